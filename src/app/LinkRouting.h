#pragma once
// The Tools commands of the two configuration links. Download and upload go to the serial link
// for DeviceType 0..3 and to the Ethernet link (search first) for DeviceType 4 and 5; each link's
// side of the routing, its settings dialog and the I/O monitor live in the link's own file.

#include "rules/DownloadChecks.h"

namespace tk880 {

class CHalyardApp;

// The byte counts a download rewrites, as one undo step of the program's editor.
ByteCountStep byteCountUndoStep(CHalyardApp& app);

void routeDownload(CHalyardApp& app);
void routeUpload(CHalyardApp& app);

// Ethernet side, DeviceType 4 and 5 (EthernetRouting.cpp).
void ethernetDownload(CHalyardApp& app);
void ethernetUpload(CHalyardApp& app);
void ethernetSettings(CHalyardApp& app);
// The search mode and direct address that "以太网配置" kept from an earlier run.
void restoreEthernetChoice(CHalyardApp& app);
void ioMonitor(CHalyardApp& app);

// Serial side, DeviceType 0..3 (SerialRouting.cpp).
void serialDownload(CHalyardApp& app);
void serialUpload(CHalyardApp& app);
void serialSettings(CHalyardApp& app);
// The first view update of a new document whose store was not filled: the port list is read
// again and the baud follows the device type.
void serialFirstViewUpdate(CHalyardApp& app);

}  // namespace tk880
