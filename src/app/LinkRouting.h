#pragma once
// The Tools commands of the two configuration links. Download and upload go to the serial link
// for DeviceType 0..3 and to the Ethernet link (search first) for DeviceType 4 and 5; each link's
// side of the routing, its settings dialog and the I/O monitor live in the link's own file.

#include "model/UploadLimits.h"
#include "rules/DownloadChecks.h"

#include <functional>
#include <string>

class QSettings;

namespace tk880 {

class CHalyardApp;
namespace link {
class FrameLog;
}
struct ConfigSnapshot;

// Hears what a comparison upload read: the gateway's configuration in a scratch snapshot and the
// link it came over. The document is never touched.
using GatewayRead = std::function<void(const ConfigSnapshot& gateway, LinkKind link)>;

// The byte counts a download rewrites, as one undo step of the program's editor.
ByteCountStep byteCountUndoStep(CHalyardApp& app);

void routeDownload(CHalyardApp& app);
void routeUpload(CHalyardApp& app);

// The read-back after a download (setting Download/ReadBack, on by default).
bool readBackAfterDownload(QSettings& settings);
// The application's frame log, its recording switched by Diagnostics/RecordFrames (on by default)
// as it is handed to a link dialog.
link::FrameLog& linkFrameLog(CHalyardApp& app);
// "通信日志": the frame log's window over the main window.
void showLinkLog(CHalyardApp& app);

// What the gateway holds against the document: "下载校验通过", or the failure line with the
// differences put into the main window's list (CompareWiring.cpp).
std::string readBackVerdict(CHalyardApp& app, const ConfigSnapshot& gateway, LinkKind link);

// Ethernet side, DeviceType 4 and 5 (EthernetRouting.cpp).
void ethernetDownload(CHalyardApp& app);
void ethernetUpload(CHalyardApp& app);
void ethernetSettings(CHalyardApp& app);
// The search mode and direct address that "以太网配置" kept from an earlier run.
void restoreEthernetChoice(CHalyardApp& app);
void ioMonitor(CHalyardApp& app);
// The upload routing of the document's link into a scratch configuration.
void ethernetRead(CHalyardApp& app, const GatewayRead& read);

// Serial side, DeviceType 0..3 (SerialRouting.cpp).
void serialDownload(CHalyardApp& app);
void serialUpload(CHalyardApp& app);
void serialSettings(CHalyardApp& app);
void serialRead(CHalyardApp& app, const GatewayRead& read);
// The first view update of a new document whose store was not filled: the port list is read
// again and the baud follows the device type.
void serialFirstViewUpdate(CHalyardApp& app);

}  // namespace tk880
