/*
 * Moves a gateway configuration over TCP in both directions: it sends a built image and judges the
 * reply, or asks for the stored one and collects the answer. Both directions start in
 * connectToGateway, and both bound their waits with deadlines taken from the clock, where
 * cancellation is also checked. A download keeps its connection as a member, so that a restart
 * frame can follow on it. An upload's connection is local and closes on every way out. Failures
 * reach the user through the prompter, progress texts through the optional observer.
 */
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
    // Each byte is widened before its shift: as a plain int, a first byte of 0x80 or more would be
    // shifted into the sign bit.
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
    // The frame must have its full size before the copy, which writes into existing bytes. A
    // signature of 5 characters leaves bytes 13 to 15 zero; one longer than 8 is cut.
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
    // An address that does not parse is never dialled and gives the same message as a refused
    // connection.
    if (!ip || !s->connect({*ip, settings.gatewayPort}, settings.connectWait)) {
        prompter.inform(kConnectFailedText);
        return nullptr;
    }
    return s;
}

DownloadSession::DownloadSession(Network& net, Clock& clock, EthernetSettings settings, Prompter& prompter,
                                 StatusObserver* observer)
    : net_(net), clock_(clock), settings_(std::move(settings)), prompter_(prompter), observer_(observer)
{}

bool DownloadSession::download(const ConfigSnapshot& state, const EthernetTarget& target)
{
    if (!connect(target))
        return false;
    // Built only once connected, so an unreachable gateway ends the download before the builder
    // can prompt for anything.
    const DownloadImage image = buildDownloadImage(state, target.firmwareText, prompter_);
    if (!image.go) {
        socket_.reset();
        return false;
    }
    return send(image.bytes);
}

bool DownloadSession::connect(const EthernetTarget& target)
{
    // The new connection is made before the old one is dropped; a failed attempt leaves none.
    socket_ = connectToGateway(net_, settings_, target.targetAddress, kDownloadTimeout, prompter_);
    return socket_ != nullptr;
}

bool DownloadSession::send(const std::vector<uint8_t>& image)
{
    if (!socket_ || clock_.cancelled()) {
        socket_.reset();
        return false;
    }
    // One limit covers both the image leaving and the answer. If the image takes 9.2 s to leave,
    // the answer gets the remaining 0.8 s, not its usual 1.5 s.
    const Clock::Ms limit = clock_.now() + kExchangeLimit;
    if (!socket_->send(image.data(), image.size())) {
        if (!clock_.cancelled())
            prompter_.inform(kWriteFailedText);
        socket_.reset();
        return false;
    }
    // The answer's wait starts once the image has left; a slow link must not eat it.
    uint8_t answer[kWriteAnswerSize] = {};
    size_t size = 0;
    if (socket_->waitSent(limit - clock_.now()))
        size = receiveWriteAnswer(answer, std::min(clock_.now() + kDownloadTimeout, limit));
    // Checked before the size: a cancelled wait can also end with no bytes, and the user who
    // cancelled should not see a failure message.
    if (clock_.cancelled()) {
        socket_.reset();
        return false;
    }
    if (size == 0) {
        // The whole image was handed over: the gateway may hold it though it never said so.
        prompter_.inform(std::string(kWriteFailedText) + "\n" + kMayHoldImageText);
        socket_.reset();
        return false;
    }
    // Only the code decides. The buffer starts zeroed, so an answer shorter than four bytes is
    // compared with zeros in the missing places.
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

size_t DownloadSession::receiveWriteAnswer(uint8_t (&answer)[kWriteAnswerSize], Clock::Ms deadline)
{
    // TCP may split the answer: read until its length (the header's, at most 16 bytes) is in or
    // the answer's wait has passed, and judge what came.
    size_t size = 0;
    for (;;) {
        // The remaining time is worked out anew for each piece, so many small pieces cannot
        // stretch the wait past the deadline.
        const Clock::Ms now = clock_.now();
        if (now >= deadline || !socket_->setReceiveTimeout(deadline - now))
            return size;
        const Received r = socket_->receive(answer + size, sizeof answer - size);
        // A receive that fails after some bytes still returns those bytes; 0 means that nothing
        // came at all.
        if (r.status != IoStatus::Ok || r.size == 0 || clock_.cancelled())
            return size;
        size += r.size;
        size_t expected = kWriteAnswerSize;
        if (size >= kFrameHeaderSize)
            expected = std::min<size_t>(kWriteAnswerSize, kFrameHeaderSize + be32(answer + 4));
        if (size >= expected)
            return size;
    }
}

// True means only that the socket took the frame: no reply is read, and the connection stays open.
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

UploadSession::UploadSession(Network& net, Clock& clock, EthernetSettings settings, Prompter& prompter,
                             StatusObserver* observer)
    : net_(net), clock_(clock), settings_(std::move(settings)), prompter_(prompter), observer_(observer)
{}

UploadResult UploadSession::upload(const EthernetTarget& target)
{
    UploadResult result;
    auto socket = connectToGateway(net_, settings_, target.targetAddress, kUploadTimeout, prompter_);
    if (!socket)
        return result;
    const Clock::Ms limit = clock_.now() + kExchangeLimit;
    const std::vector<uint8_t> request = readConfigRequest();
    if (!socket->send(request.data(), request.size()))
        return result;
    // The pause and the answer's wait count from when the request has left.
    if (!socket->waitSent(limit - clock_.now())) {
        if (clock_.cancelled())
            result.cancelled = true;
        else
            prompter_.inform(kReadFailedText);
        return result;
    }
    if (!clock_.sleepFor(kUploadPause)) {
        result.cancelled = true;
        return result;
    }

    // Read until the announced length is in, within the one receive timeout: an answer that a
    // gateway sends in pieces is then taken whole, and one that a single receive accepts is
    // taken exactly as that receive would.
    std::vector<uint8_t> buffer(kImageBufferSize, 0);
    size_t size = 0;
    const Clock::Ms deadline = std::min(clock_.now() + kUploadTimeout, limit);
    bool failed = false;
    for (;;) {
        // The first receive runs on the timeout set while connecting; later ones get what is left
        // until the deadline.
        const Received r = socket->receive(buffer.data() + size, buffer.size() - size);
        if (clock_.cancelled()) {
            result.cancelled = true;
            return result;
        }
        if (r.status != IoStatus::Ok) {
            // Only silence counts as a failed read. Bytes that came before the error go on to
            // checkReadAnswer, which judges them.
            failed = size == 0;
            break;
        }
        size += r.size;
        if (size < kFrameHeaderSize) {
            // Fewer bytes than a header: wait for the rest.
        } else {
            // The body length is taken from header bytes 6 and 7: 0x01 and 0x2C give 300, so 308
            // bytes are awaited with the header. A full buffer also ends the loop, as another
            // receive would have no room.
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
    // The gateway's connection is released before the 700 ms of status pauses.
    socket.reset();
    // Trimmed to what arrived, so the caller can take the answer's length from the vector.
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
    // Set only after the last pause: cancelling during either pause discards an answer that had
    // already passed its checks.
    result.ok = true;
    result.answer = std::move(buffer);
    return result;
}

std::optional<std::string> commandLimitNote(int reported, int read)
{
    // Equal counts give no note; 120 reported and 100 read give one.
    if (reported <= read)
        return std::nullopt;
    return "网关报告了" + std::to_string(reported) + "条命令,只读取了前" + std::to_string(read) + "条";
}

std::optional<std::string> uploadCommandNote(const ConfigSnapshot& decoded, const uint8_t* answer,
                                             size_t size)
{
    // The count's four bytes must lie wholly inside the answer before they are read.
    if (!decoded.model.isModbusTcpGateway() || size < kOffCommandCount + 4)
        return std::nullopt;
    const uint32_t reported = be32(answer + kOffCommandCount);
    const int read = decoded.store().ports[0].commandCount;
    // Capped before the cast to int: a reported 0xFFFFFFFF could otherwise become -1, compare
    // below the read count and suppress the note.
    return commandLimitNote(static_cast<int>(std::min<uint32_t>(reported, 1u << 30)), read);
}

}  // namespace tk880
