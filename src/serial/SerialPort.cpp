/*
 * Turns the chosen entry of the port list into an open, configured line, or into one warning to
 * the user and a null result. The settings are first adapted to the device type, then the port
 * index is checked, then TermiosLine opens the device and its failure kind picks the text. A
 * caller that gets null has nothing left to report.
 */
#include "SerialPort.h"

#include "PortSettings.h"
#include "TermiosLine.h"

#include "model/LinkSettings.h"
#include "model/Prompter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tk880::serial {

const char* const kNoPortMessage = "没有可用的串口";

namespace {

const char* const kOpenFailed = "端口%s打开失败!";
const char* const kReadSettingsFailed = "读取串口参数出错!";
const char* const kApplySettingsFailed = "串口设置出错!";
const char* const kGroupHint = "请将当前用户加入串口用户组(dialout)，重新登录后再试。";

}  // namespace

std::string openFailureMessage(const std::string& device, int error)
{
    char head[512];
    std::snprintf(head, sizeof head, kOpenFailed, device.c_str());
    std::string message = head;
    message += '\n';
    message += std::strerror(error);
    // A port locked by another program arrives as EBUSY and gets no hint, since group membership
    // would not help there.
    if (error == EACCES || error == EPERM) {
        message += '\n';
        message += kGroupHint;
    }
    return message;
}

std::unique_ptr<SerialLine> openConfiguredPort(LinkSettings& settings, int deviceType, Prompter& prompter)
{
    followDeviceType(settings, deviceType);
    if (settings.portIndex < 0)
        settings.portIndex = 0;
    // An empty list ends here too: index 0 is not below size 0.
    if (static_cast<size_t>(settings.portIndex) >= settings.comPorts.size()) {
        prompter.inform(kNoPortMessage, {}, PromptIcon::Warning);
        return nullptr;
    }
    const std::string& device = settings.comPorts[static_cast<size_t>(settings.portIndex)].device;
    TermiosLine::Opened opened = TermiosLine::open(device, lineSettings(settings));
    switch (opened.failure) {
    // Ownership of the open line passes to the caller.
    case TermiosLine::Failure::None: return std::move(opened.line);
    case TermiosLine::Failure::Open:
        prompter.inform(openFailureMessage(device, opened.error), {}, PromptIcon::Warning);
        break;
    case TermiosLine::Failure::ReadSettings:
        prompter.inform(kReadSettingsFailed, {}, PromptIcon::Warning);
        break;
    case TermiosLine::Failure::ApplySettings:
        prompter.inform(kApplySettingsFailed, {}, PromptIcon::Warning);
        break;
    }
    return nullptr;
}

}  // namespace tk880::serial
