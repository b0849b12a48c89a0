#pragma once
// Download and upload of a configuration over one TCP connection to the target gateway.

#include "EthernetSettings.h"
#include "EthernetTarget.h"
#include "Transport.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tk880 {

class Prompter;
struct ConfigSnapshot;

constexpr Clock::Ms kDownloadTimeout{1500};
constexpr Clock::Ms kUploadTimeout{1000};
constexpr Clock::Ms kUploadPause{1000};
constexpr Clock::Ms kStatusBlank{200};
constexpr Clock::Ms kStatusShown{500};
// No exchange (the send leaving, the pause and the answer) takes longer than this in all.
constexpr Clock::Ms kExchangeLimit{10000};
constexpr size_t kWriteAnswerSize = 16;
constexpr size_t kRestartFrameSize = 16;

constexpr const char* kConnectFailedText = "连接失败,请确认IP地址和端口号是否正确!";
constexpr const char* kWriteFailedText = "写入配置失败,请确认IP地址和端口号是否正确!";
constexpr const char* kWriteRefusedText = "写入失败!";
// Added when the whole image was handed over but no answer came: it may have arrived all the same.
constexpr const char* kMayHoldImageText = "网关可能已经收到了该配置,请上载配置进行核对。";
constexpr const char* kDownloadDoneText = "下载配置已成功完成!";
constexpr const char* kReadFailedText = "读取配置失败,请确认IP地址和端口号是否正确!";
constexpr const char* kUploadDoneText = "上载配置已成功完成!";
constexpr const char* kRestartQuestion =
    "下载的配置参数须在重新启动网关后生效!\r\n是否要远程执行重新启动网关操作?";

// The status text of a transfer dialog as it changes.
class StatusObserver {
public:
    virtual ~StatusObserver() = default;
    virtual void status(const std::string& text) = 0;
};

std::vector<uint8_t> readConfigRequest();
// Code 10, body length 8, then the signature's eight characters.
std::vector<uint8_t> restartFrame(const std::string& signature);

// Connects to the target's configuration port with both timeouts set; nothing (and, for a
// failed connect, the message shown) when it cannot.
std::unique_ptr<StreamSocket> connectToGateway(Network& net, const EthernetSettings& settings,
                                               const std::string& address, Clock::Ms timeouts,
                                               Prompter& prompter);

class DownloadSession {
public:
    DownloadSession(Network& net, Clock& clock, EthernetSettings settings, Prompter& prompter,
                    StatusObserver* observer = nullptr);

    // After the download checks passed: connect, build the image for the target's firmware,
    // send it and check the answer. True once the gateway accepted the image; the connection
    // then stays open for the restart offer. `state` is read only.
    bool download(const ConfigSnapshot& state, const EthernetTarget& target);
    // The same in two steps, for a caller that builds the image itself once connected (and so
    // shows the layout's notices and refusals itself): connect, then send the image and check the
    // answer. A send without a connection fails.
    bool connect(const EthernetTarget& target);
    bool send(const std::vector<uint8_t>& image);
    bool downloaded() const { return downloaded_; }
    // Sends the restart frame on the open connection; false (and the connection closed) when
    // that fails or there is no connection.
    bool sendRestart();
    void close() { socket_.reset(); }
    bool connected() const { return socket_ != nullptr; }

private:
    // The write answer's bytes as they came (0: none), received until `deadline`.
    size_t receiveWriteAnswer(uint8_t (&answer)[kWriteAnswerSize], Clock::Ms deadline);

    Network& net_;
    Clock& clock_;
    EthernetSettings settings_;
    Prompter& prompter_;
    StatusObserver* observer_;
    std::unique_ptr<StreamSocket> socket_;
    bool downloaded_ = false;
};

struct UploadResult {
    bool ok = false;
    bool cancelled = false;
    std::vector<uint8_t> answer;  // the checked read answer, header included
};

// The second line of "上载配置已成功完成!" when the gateway reported more commands than its
// layout carries and only `read` of them were taken, or nothing.
std::optional<std::string> commandLimitNote(int reported, int read);
// That note for an answer just decoded into `decoded` (a DeviceType 4 answer names its port 0
// command count at byte 64).
std::optional<std::string> uploadCommandNote(const ConfigSnapshot& decoded, const uint8_t* answer,
                                             size_t size);

class UploadSession {
public:
    UploadSession(Network& net, Clock& clock, EthernetSettings settings, Prompter& prompter,
                  StatusObserver* observer = nullptr);

    // Connect, ask, wait and receive the answer, then its checks. The answer is returned only
    // when it passed them; nothing is decoded here, so the caller changes its state only then.
    UploadResult upload(const EthernetTarget& target);

private:
    Network& net_;
    Clock& clock_;
    EthernetSettings settings_;
    Prompter& prompter_;
    StatusObserver* observer_;
};

}  // namespace tk880
