#include "MonitorSession.h"

#include "FrameHeader.h"

#include "model/FileIo.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>

namespace tk880 {

namespace {

constexpr size_t kOffCount1 = 8;
constexpr size_t kOffCount2 = 10;
constexpr size_t kOffData1 = 12;
constexpr Clock::Ms kStopCheck{50};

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

std::string dataText(const uint8_t* data, size_t begin, size_t count, size_t size)
{
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    const size_t end = std::min(size, begin + count);
    for (size_t i = begin; i < end; ++i) {
        text += kHex[data[i] >> 4];
        text += kHex[data[i] & 0x0F];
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
    const size_t count1 = at16(kOffCount1);
    const size_t count2 = at16(kOffCount2);
    const size_t offData2 = kOffCount2 + (count1 + 3) / 4 * 4;
    MonitorSample s;
    s.toProfibus = dataText(data, kOffData1, count1, size);
    s.toEthernet = dataText(data, offData2, count2, size);
    return s;
}

MonitorSession::MonitorSession(Network& net, Clock& clock, EthernetSettings settings,
                               std::function<std::string()> timeOfDay)
    : net_(net), clock_(clock), settings_(std::move(settings)), timeOfDay_(std::move(timeOfDay))
{
}

void MonitorSession::start(const std::string& targetAddress)
{
    silence_ = 0;
    target_ = {parseIpv4(targetAddress).value_or(0), settings_.monitorPort};
    auto s = net_.openDatagram();
    if (s && s->setReceiveTimeout(kMonitorReceiveTimeout) && s->bind(settings_.localPort) == BindResult::Ok)
        socket_ = std::move(s);
    if (socket_) {
        const auto f = monitorStartFrame();
        socket_->sendTo(f.data(), f.size(), target_);
    }
}

void MonitorSession::poll(MonitorObserver& observer)
{
    uint8_t buffer[kMonitorBufferSize] = {};
    Received r;
    if (socket_)
        r = socket_->receive(buffer, sizeof buffer);
    if (r.status != IoStatus::Ok || r.size == 0) {
        ++silence_;
        return;
    }
    silence_ = 0;
    MonitorSample s = parseMonitorDatagram(buffer, r.size);
    s.time = timeOfDay_ ? timeOfDay_() : std::string();
    observer.sample(s);
}

MonitorSession::End MonitorSession::run(MonitorObserver& observer, std::optional<Clock::Ms> until)
{
    Clock::Ms nextPoll = clock_.now() + kMonitorPoll;
    Clock::Ms nextKeepAlive = clock_.now() + kMonitorKeepAlive;
    for (;;) {
        const bool pollFirst = nextPoll <= nextKeepAlive;
        const Clock::Ms due = pollFirst ? nextPoll : nextKeepAlive;
        if (until && due > *until) {
            if (*until > clock_.now() && !clock_.sleepFor(*until - clock_.now()))
                return End::Cancelled;
            return End::Stopped;
        }
        // Waits in short steps, so that a stop request from the dialog is seen soon.
        while (clock_.now() < due && !stopRequested_)
            if (!clock_.sleepFor(std::min(kStopCheck, due - clock_.now())))
                return End::Cancelled;
        if (stopRequested_)
            return End::Stopped;
        if (clock_.cancelled())
            return End::Cancelled;
        // A timer that fell due during a poll runs at once, and then counts from there.
        if (pollFirst)
            nextPoll = clock_.now() + kMonitorPoll;
        else
            nextKeepAlive = clock_.now() + kMonitorKeepAlive;
        if (silence_ >= kMonitorSilentPolls) {
            stop();
            observer.interrupted();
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
    socket_.reset();
}

MonitorList::Update MonitorList::add(const MonitorSample& sample)
{
    Update u;
    if (rowCounter_ > kMonitorListLimit) {
        rowCounter_ = 0;
        u.cleared = true;
    }
    if (!paused_) {
        u.added.push_back({rowCounter_ + 1, sample.time, kToProfibus, sample.toProfibus});
        u.added.push_back({rowCounter_ + 2, sample.time, kToEthernet, sample.toEthernet});
        rowCounter_ += 2;
        // The file counts from 0: rows listed as 1 and 2 are saved as 0 and 1.
        u.fileNumber = rowCounter_ - 2;
    } else {
        // Records saved while paused continue the file's own numbering instead of repeating
        // the numbers of the last listed pair.
        u.fileNumber = std::max(nextFileNumber_, rowCounter_);
    }
    nextFileNumber_ = u.fileNumber + 2;
    return u;
}

bool MonitorList::setPaused(bool paused)
{
    const bool resumed = paused_ && !paused;
    paused_ = paused;
    if (resumed)
        rowCounter_ = 0;
    return resumed;
}

bool MonitorRecorder::open(const std::string& path, std::string& error)
{
    close();
    const int fd = openForRecords(path, error);
    if (fd < 0)
        return false;
    file_ = fdopen(fd, "w");  // "w" on a descriptor does not truncate
    if (!file_) {
        error = fileMessage("无法保存文件", path, std::strerror(errno));
        ::close(fd);
        return false;
    }
    path_ = path;
    emptied_ = false;
    return true;
}

void MonitorRecorder::close()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

std::optional<std::string> MonitorRecorder::append(int n, const MonitorSample& s)
{
    if (!file_)
        return std::nullopt;
    if (!emptied_) {
        if (!emptyForFirstWrite(fileno(file_))) {
            close();
            return std::string(kMonitorSaveFailedText);
        }
        emptied_ = true;
    }
    const int written = std::fprintf(file_,
        "序号\t%d\n时间\t%s\n数据方向\t%s\n数据/异常代码\t%s\n"
        "序号\t%d\n时间\t%s\n数据方向\t%s\n数据/异常代码\t%s\n\n",
        n, s.time.c_str(), kToProfibus, s.toProfibus.c_str(), n + 1, s.time.c_str(), kToEthernet,
        s.toEthernet.c_str());
    if (written < 0 || std::fflush(file_) != 0 || std::ferror(file_)) {
        close();
        return std::string(kMonitorSaveFailedText);
    }
    return std::nullopt;
}

}  // namespace tk880
