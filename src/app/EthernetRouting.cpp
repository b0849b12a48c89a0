#include "LinkRouting.h"

// The Ethernet link's commands are not built yet: they do nothing.
namespace tk880 {

void ethernetDownload(CHalyardApp&) {}
void ethernetUpload(CHalyardApp&) {}
void ethernetSettings(CHalyardApp&) {}
void ioMonitor(CHalyardApp&) {}

}  // namespace tk880
