#include "LinkRouting.h"

// The serial link's commands are not built yet: they do nothing.
namespace tk880 {

void serialDownload(CHalyardApp&) {}
void serialUpload(CHalyardApp&) {}
void serialSettings(CHalyardApp&) {}

}  // namespace tk880
