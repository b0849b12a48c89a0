#include "MonitorSession.h"

#include "FrameHeader.h"

#include "model/FileIo.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>

namespace tk880 {

namespace {

constexpr Clock::Ms kStopCheck{50};

// `length` goes into the header as given and is not derived from the body, so the two may differ,
// as they do in the keep-alive frame.
std::vector<uint8_t> frame(uint32_t code, uint32_t length, std::initializer_list<uint8_t> body)
{
    const auto h = FrameHeader{code, length}.encode();
    std::vector<uint8_t> f;
    f.reserve(h.size() + body.size());
    for (uint8_t b : h)
        f.push_back(b);
    for (uint8_t b : body)
        f.push_back(b);
    return f;
}

std::vector<uint8_t> dataBytes(const uint8_t* data, size_t begin, size_t count, size_t size)
{
    if (begin >= size)
        return {};
    return std::vector<uint8_t>(data + begin, data + std::min(size, begin + count));
}

std::string dataText(const std::vector<uint8_t>& bytes)
{
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(3 * bytes.size());
    for (uint8_t b : bytes) {
        text += kHex[b >> 4];
        text += kHex[b & 0x0F];
        text += ' ';
    }
    return text;
}

}  // namespace

std::vector<uint8_t> monitorStartFrame()
{
    return frame(kCodeMonitor, 8, {0xEA, 0xEA, 0xEA, 0xEA, 0, 0, 0, 0});
}

std::vector<uint8_t> monitorStopFrame()
{
    return frame(kCodeMonitor, 8, {0xF0, 0xF0, 0xF0, 0xF0, 0, 0, 0, 0});
}

std::vector<uint8_t> monitorKeepAliveFrame()
{
    // The length field says 8 although four bytes follow; the gateway expects exactly this.
    return frame(kCodeMonitorKeepAlive, 8, {0, 0, 0, 0xFF});
}

MonitorSample parseMonitorDatagram(const uint8_t* data, size_t size)
{
    size = std::min(size, kMonitorBufferSize);
    auto at16 = [&](size_t off) -> size_t {
        return off + 1 < size ? (size_t{data[off]} << 8) | data[off + 1] : 0;
    };
    const size_t count1 = at16(kOffMonitorCount1);
    const size_t count2 = at16(kOffMonitorCount2);
    const size_t offData2 = kOffMonitorCount2 + (count1 + 3) / 4 * 4;
    MonitorSample s;
    s.toProfibusBytes = dataBytes(data, kOffMonitorData1, count1, size);
    s.toEthernetBytes = dataBytes(data, offData2, count2, size);
    s.toProfibus = dataText(s.toProfibusBytes);
    s.toEthernet = dataText(s.toEthernetBytes);
    return s;
}

MonitorSession::MonitorSession(Network& net, Clock& clock, EthernetSettings settings,
                               std::function<std::string()> timeOfDay)
    : net_(net), clock_(clock), settings_(std::move(settings)), timeOfDay_(std::move(timeOfDay))
{}

void MonitorSession::start(const std::string& targetAddress)
{
    silence_ = 0;
    anyData_ = false;
    pending_ = {};
    target_ = {parseIpv4(targetAddress).value_or(0), settings_.monitorPort};
    auto s = net_.openDatagram();
    if (s && s->setReceiveTimeout(kMonitorReceiveTimeout) && s->bind(settings_.localPort) == BindResult::Ok) {
        socket_ = std::move(s);
        receiveTimeout_ = kMonitorReceiveTimeout;
    }
    sendStart();
}

void MonitorSession::sendStart()
{
    if (socket_) {
        const auto f = monitorStartFrame();
        socket_->sendTo(f.data(), f.size(), target_);
    }
}

bool MonitorSession::collectUntil(Clock::Ms due)
{
    while (clock_.now() < due && !stopRequested_) {
        const Clock::Ms wait = std::min(kStopCheck, due - clock_.now());
        if (!socket_) {
            if (!clock_.sleepFor(wait))
                return false;
            continue;
        }
        // Short receives, so that a stop request is seen soon and each datagram is stamped
        // when it comes.
        if (wait != receiveTimeout_ && socket_->setReceiveTimeout(wait))
            receiveTimeout_ = wait;
        uint8_t buffer[kMonitorBufferSize] = {};
        const Received r = socket_->receive(buffer, sizeof buffer);
        if (clock_.cancelled())
            return false;
        if (r.status == IoStatus::Timeout)
            continue;
        if (r.status != IoStatus::Ok) {
            // Interrupted or broken: nothing more will come; wait out the step.
            if (clock_.now() < due && !clock_.sleepFor(wait))
                return false;
            continue;
        }
        if (r.from != target_) {
            ++foreign_;
            continue;
        }
        if (r.size == 0)
            continue;
        if (pending_.samples.size() >= kMonitorMaxPerPoll) {
            ++pending_.dropped;
            continue;
        }
        MonitorSample sample = parseMonitorDatagram(buffer, r.size);
        sample.time = timeOfDay_ ? timeOfDay_() : std::string();
        sample.at = clock_.now();
        pending_.samples.push_back(std::move(sample));
    }
    return true;
}

void MonitorSession::poll(MonitorObserver& observer)
{
    if (pending_.samples.empty() && pending_.dropped == 0) {
        ++silence_;
        // A lost start frame would leave the gateway silent for ever: ask again until it talks.
        if (!anyData_)
            sendStart();
        return;
    }
    silence_ = 0;
    anyData_ = true;
    MonitorPoll taken = std::move(pending_);
    pending_ = {};
    if (!taken.samples.empty())
        observer.polled(taken);
}

MonitorSession::End MonitorSession::run(MonitorObserver& observer, std::optional<Clock::Ms> until)
{
    Clock::Ms nextPoll = clock_.now() + kMonitorPoll;
    Clock::Ms nextKeepAlive = clock_.now() + kMonitorKeepAlive;
    for (;;) {
        const bool pollFirst = nextPoll <= nextKeepAlive;
        const Clock::Ms due = pollFirst ? nextPoll : nextKeepAlive;
        if (until && due > *until) {
            if (!collectUntil(*until))
                return End::Cancelled;
            return End::Stopped;
        }
        if (!collectUntil(due))
            return End::Cancelled;
        if (stopRequested_)
            return End::Stopped;
        if (clock_.cancelled())
            return End::Cancelled;
        if (pollFirst)
            nextPoll = clock_.now() + kMonitorPoll;
        else
            nextKeepAlive = clock_.now() + kMonitorKeepAlive;
        if (silence_ >= kMonitorSilentPolls) {
            stop();
            observer.interrupted(anyData_);
            return End::Interrupted;
        }
        if (pollFirst) {
            poll(observer);
        } else if (socket_) {
            const auto f = monitorKeepAliveFrame();
            socket_->sendTo(f.data(), f.size(), target_);
        }
        if (stopRequested_)
            return End::Stopped;
    }
}

void MonitorSession::stop()
{
    if (!socket_)
        return;
    clock_.sleepFor(kMonitorStopPause);
    const auto f = monitorStopFrame();
    socket_->sendTo(f.data(), f.size(), target_);
    // Released only after the stop frame has gone out through it. With no socket left, a second
    // stop() returns at once and sends nothing.
    socket_.reset();
}

MonitorList::Update MonitorList::add(const MonitorSample& sample)
{
    Update u;
    if (rowCounter_ > kMonitorListLimit) {
        rowCounter_ = 0;
        nextFileNumber_ = 0;
        u.cleared = true;
    }
    if (!paused_) {
        u.added.push_back({rowCounter_ + 1, sample.time, kToProfibus, sample.toProfibus});
        u.added.push_back({rowCounter_ + 2, sample.time, kToEthernet, sample.toEthernet});
        rowCounter_ += 2;
        // The file counts from 0: rows listed as 1 and 2 are saved as 0 and 1, unless records
        // that were not listed have taken those numbers already.
        u.fileNumber = std::max(rowCounter_ - 2, nextFileNumber_);
    } else {
        // Records saved while paused continue the file's own numbering instead of repeating
        // the numbers of the last listed pair.
        u.fileNumber = std::max(nextFileNumber_, rowCounter_);
    }
    nextFileNumber_ = u.fileNumber + 2;
    return u;
}

MonitorList::PollUpdate MonitorList::add(const MonitorPoll& poll)
{
    PollUpdate u;
    if (poll.samples.empty())
        return u;
    // A full list is cleared before the poll, so its records restart the numbers with it.
    const bool cleared = rowCounter_ > kMonitorListLimit;
    if (cleared) {
        rowCounter_ = 0;
        nextFileNumber_ = 0;
    }
    for (size_t i = 0; i + 1 < poll.samples.size(); ++i) {
        const int n = std::max(nextFileNumber_, rowCounter_);
        u.fileNumbers.push_back(n);
        nextFileNumber_ = n + 2;
    }
    u.listed = add(poll.samples.back());
    u.listed.cleared = u.listed.cleared || cleared;
    u.fileNumbers.push_back(u.listed.fileNumber);
    return u;
}

bool MonitorList::setPaused(bool paused)
{
    const bool resumed = paused_ && !paused;
    paused_ = paused;
    if (resumed) {
        rowCounter_ = 0;
        nextFileNumber_ = 0;
    }
    return resumed;
}

bool MonitorRecorder::open(const std::string& path, std::string& error)
{
    return file_.open(path, error);
}

void MonitorRecorder::close()
{
    file_.close();
}

std::optional<std::string> MonitorRecorder::append(int n, const MonitorSample& s)
{
    if (!file_.isOpen())
        return std::nullopt;
    const auto record = [&s](int number, const char* direction, const std::string& data) {
        return "序号\t" + std::to_string(number) + "\n时间\t" + s.time + "\n数据方向\t" + direction +
               "\n数据/异常代码\t" + data + "\n";
    };
    if (!file_.write(record(n, kToProfibus, s.toProfibus) + record(n + 1, kToEthernet, s.toEthernet) + "\n"))
        return std::string(kMonitorSaveFailedText);
    return std::nullopt;
}

}  // namespace tk880
