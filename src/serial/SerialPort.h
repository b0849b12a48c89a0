#pragma once
// Opening the port the settings name, with the messages the download and upload dialogs show
// when it cannot be opened.

#include "SerialLine.h"

#include <memory>
#include <string>

namespace tk880 {
class Prompter;
struct LinkSettings;
}  // namespace tk880

namespace tk880::serial {

// Shown when there is no port to open.
extern const char* const kNoPortMessage;

// The message for a failed open of `device` with `error` (errno): "端口…打开失败!", the
// system's reason, and the serial-port group hint when access was denied.
std::string openFailureMessage(const std::string& device, int error);

// Opens ComPortList[PortIndex] (a negative index counts as 0) with the line settings of
// `deviceType`. On failure the message has been shown and nothing is returned.
std::unique_ptr<SerialLine> openConfiguredPort(LinkSettings& settings, int deviceType, Prompter& prompter);

}  // namespace tk880::serial
