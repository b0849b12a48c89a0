#include "TransferSessions.h"

#include "FrameHeader.h"
#include "ImageEncoder.h"
#include "ReadAnswer.h"

#include "model/Prompter.h"
#include "model/State.h"

#include <algorithm>

namespace tk880 {

namespace {
uint32_t be32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
}  // namespace

std::vector<uint8_t> readConfigRequest()
{
    const auto h = FrameHeader{kCodeReadConfig, 0}.encode();
    return {h.begin(), h.end()};
}

std::vector<uint8_t> restartFrame(const std::string& signature)
{
    const auto h = FrameHeader{kCodeRestart, 8}.encode();
    std::vector<uint8_t> frame(h.begin(), h.end());
    frame.resize(kRestartFrameSize, 0);
    std::copy_n(signature.begin(), std::min<size_t>(8, signature.size()), frame.begin() + 8);
    return frame;
}

std::unique_ptr<StreamSocket> connectToGateway(Network& net, const EthernetSettings& settings,
                                               const std::string& address, Clock::Ms timeouts,
                                               Prompter& prompter)
{
    auto s = net.openStream();
    if (!s)
        return nullptr;
    if (!s->setReceiveTimeout(timeouts) || !s->setSendTimeout(timeouts))
        return nullptr;
    const auto ip = parseIpv4(address);
    if (!ip || !s->connect({*ip, settings.gatewayPort}, settings.connectWait)) {
        prompter.inform(kConnectFailedText);
        return nullptr;
    }
    return s;
}

DownloadSession::DownloadSession(Network& net, Clock& clock, EthernetSettings settings,
                                 Prompter& prompter, StatusObserver* observer)
    : net_(net), clock_(clock), settings_(std::move(settings)), prompter_(prompter), observer_(observer)
{
}

bool DownloadSession::download(const ConfigSnapshot& state, const EthernetTarget& target)
{
    socket_ = connectToGateway(net_, settings_, target.targetAddress, kDownloadTimeout, prompter_);
    if (!socket_)
        return false;
    const DownloadImage image = buildDownloadImage(state, target.firmwareText, prompter_);
    if (!image.go || clock_.cancelled()) {
        socket_.reset();
        return false;
    }
    if (!socket_->send(image.bytes.data(), image.bytes.size())) {
        if (!clock_.cancelled())
            prompter_.inform(kWriteFailedText);
        socket_.reset();
        return false;
    }
    uint8_t answer[kWriteAnswerSize] = {};
    const Received r = socket_->receive(answer, sizeof answer);
    if (clock_.cancelled()) {
        socket_.reset();
        return false;
    }
    if (r.status != IoStatus::Ok) {
        prompter_.inform(kWriteFailedText);
        socket_.reset();
        return false;
    }
    if (be32(answer) != kCodeWriteConfig) {
        prompter_.inform(kWriteRefusedText);
        socket_.reset();
        return false;
    }
    if (observer_)
        observer_->status("");
    if (!clock_.sleepFor(kStatusBlank))
        return false;
    if (observer_)
        observer_->status(kDownloadDoneText);
    // The gateway has the image: the restart offer follows even if the pause is cut short.
    downloaded_ = true;
    clock_.sleepFor(kStatusShown);
    return true;
}

bool DownloadSession::sendRestart()
{
    if (!socket_)
        return false;
    const std::vector<uint8_t> frame = restartFrame(settings_.restartSignature);
    if (!socket_->send(frame.data(), frame.size())) {
        socket_.reset();
        return false;
    }
    return true;
}

UploadSession::UploadSession(Network& net, Clock& clock, EthernetSettings settings,
                             Prompter& prompter, StatusObserver* observer)
    : net_(net), clock_(clock), settings_(std::move(settings)), prompter_(prompter), observer_(observer)
{
}

UploadResult UploadSession::upload(const EthernetTarget& target)
{
    UploadResult result;
    auto socket = connectToGateway(net_, settings_, target.targetAddress, kUploadTimeout, prompter_);
    if (!socket)
        return result;
    const std::vector<uint8_t> request = readConfigRequest();
    if (!socket->send(request.data(), request.size()))
        return result;
    if (!clock_.sleepFor(kUploadPause)) {
        result.cancelled = true;
        return result;
    }

    // Read until the announced length is in, within the one receive timeout: an answer that a
    // gateway sends in pieces is then taken whole, and one that a single receive accepts is
    // taken exactly as that receive would.
    std::vector<uint8_t> buffer(kImageBufferSize, 0);
    size_t size = 0;
    const Clock::Ms deadline = clock_.now() + kUploadTimeout;
    bool failed = false;
    for (;;) {
        const Received r = socket->receive(buffer.data() + size, buffer.size() - size);
        if (clock_.cancelled()) {
            result.cancelled = true;
            return result;
        }
        if (r.status != IoStatus::Ok) {
            failed = size == 0;
            break;
        }
        size += r.size;
        if (size < kFrameHeaderSize) {
            // Fewer bytes than a header: wait for the rest.
        } else {
            const size_t announced = kFrameHeaderSize + ((size_t{buffer[6]} << 8) | buffer[7]);
            if (size >= announced || size == buffer.size())
                break;
        }
        const Clock::Ms now = clock_.now();
        if (now >= deadline || !socket->setReceiveTimeout(deadline - now))
            break;
    }
    if (failed) {
        prompter_.inform(kReadFailedText);
        return result;
    }
    if (auto message = checkReadAnswer(buffer.data(), size)) {
        prompter_.inform(*message);
        return result;
    }
    socket.reset();
    buffer.resize(size);
    if (observer_)
        observer_->status("");
    if (!clock_.sleepFor(kStatusBlank)) {
        result.cancelled = true;
        return result;
    }
    if (observer_)
        observer_->status(kUploadDoneText);
    if (!clock_.sleepFor(kStatusShown)) {
        result.cancelled = true;
        return result;
    }
    result.ok = true;
    result.answer = std::move(buffer);
    return result;
}

}  // namespace tk880
