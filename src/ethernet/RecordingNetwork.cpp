#include "RecordingNetwork.h"

#include "FrameHeader.h"
#include "MonitorSession.h"
#include "protocol/EthernetProtocol.h"

#include "link/FrameDecoder.h"

#include <algorithm>

namespace tk880 {

namespace {

using link::Direction;
using link::FrameEntry;
using link::LinkKind;
using link::Verdict;

link::Peer peerOf(Endpoint e)
{
    return {e.address, e.port};
}

int msOf(int64_t us)
{
    return static_cast<int>(us / 1000);
}

// What a socket knows about the request it sent last: the answer is judged against it.
struct Pending {
    int64_t sentUs = -1;
    std::vector<uint8_t> bytes;
    std::optional<uint32_t> code;
    bool armed = false;  // the first receive timeout after a send is that answer's wait
    int limitMs = 0;
    bool answered = false;
    bool silenceRecorded = false;

    bool retryOf(const uint8_t* data, size_t size) const
    {
        return sentUs >= 0 && bytes.size() == size && std::equal(bytes.begin(), bytes.end(), data);
    }
};

class RecordingDatagram : public DatagramSocket {
public:
    RecordingDatagram(std::unique_ptr<DatagramSocket> inner, link::FrameLog& log,
                      std::shared_ptr<link::SessionLog> session, uint16_t monitorPort)
        : inner_(std::move(inner)), log_(log), session_(std::move(session)), monitorPort_(monitorPort)
    {}

    bool setBroadcast(bool on) override
    {
        const bool ok = inner_->setBroadcast(on);
        broadcast_ = on && ok;
        return ok;
    }
    bool setReceiveTimeout(Clock::Ms timeout) override
    {
        const bool ok = inner_->setReceiveTimeout(timeout);
        timeoutMs_ = static_cast<int>(timeout.count());
        if (pending_.armed) {
            pending_.limitMs = timeoutMs_;
            pending_.armed = false;
        }
        return ok;
    }
    BindResult bind(uint16_t localPort) override { return inner_->bind(localPort); }
    uint16_t localPort() const override { return inner_->localPort(); }

    bool sendTo(const uint8_t* data, size_t size, Endpoint to) override
    {
        const bool ok = inner_->sendTo(data, size, to);
        recordSend(data, size, to);
        return ok;
    }
    bool sendVia(const uint8_t* data, size_t size, Endpoint to, unsigned interfaceIndex) override
    {
        const bool ok = inner_->sendVia(data, size, to, interfaceIndex);
        recordSend(data, size, to);
        return ok;
    }

    void recordSend(const uint8_t* data, size_t size, Endpoint to)
    {
        const int64_t now = log_.now();
        link_ = to.port == monitorPort_ ? LinkKind::Monitor : LinkKind::Search;
        const bool retry = to == dest_ && pending_.retryOf(data, size);
        FrameEntry e = entry(Direction::Sent, now, to, data, size);
        log_.record(*session_, std::move(e), retry);
        dest_ = to;
        pending_.sentUs = now;
        pending_.bytes.assign(data, data + size);
        pending_.code = link::frameCode(link_, data, size);
        pending_.armed = true;
        pending_.limitMs = timeoutMs_;
        pending_.answered = false;
        pending_.silenceRecorded = false;
        lastActivityUs_ = now;
    }

    Received receive(uint8_t* buffer, size_t capacity) override
    {
        const Received r = inner_->receive(buffer, capacity);
        const int64_t now = log_.now();
        if (r.status == IoStatus::Ok) {
            const LinkKind link = r.from.port == monitorPort_ ? LinkKind::Monitor : link_;
            FrameEntry e = entry(Direction::Received, now, r.from, buffer, r.size);
            e.link = link;
            e.verdict = judge(e, link, now);
            int64_t roundTrip = -1;
            if (!pending_.answered && pending_.sentUs >= 0 && e.verdict != Verdict::UnexpectedPeer) {
                roundTrip = now - pending_.sentUs;
                pending_.answered = true;
            }
            log_.record(*session_, std::move(e), false, roundTrip);
            lastActivityUs_ = now;
            pending_.silenceRecorded = false;
        } else if (r.status == IoStatus::Timeout && link_ == LinkKind::Monitor) {
            // The monitor waits in short slices; silence counts once a whole poll passed with no
            // datagram, once per silent stretch.
            const int64_t pollUs = int64_t{kMonitorPoll.count()} * 1000;
            if (!pending_.silenceRecorded && now - lastActivityUs_ >= pollUs) {
                FrameEntry e = entry(Direction::Event, now, dest_, nullptr, 0);
                e.verdict = Verdict::Timeout;
                e.limitMs = static_cast<int>(kMonitorPoll.count());
                pending_.silenceRecorded = true;
                log_.record(*session_, std::move(e));
            }
        } else if (r.status == IoStatus::Timeout && !pending_.answered && !pending_.silenceRecorded) {
            // One event per silence: the wait after a request that passed with no answer.
            FrameEntry e = entry(Direction::Event, now, dest_, nullptr, 0);
            e.verdict = Verdict::Timeout;
            e.limitMs = pending_.sentUs >= 0 ? std::max(pending_.limitMs, timeoutMs_) : timeoutMs_;
            pending_.silenceRecorded = true;
            log_.record(*session_, std::move(e));
        }
        return r;
    }

private:
    FrameEntry entry(Direction d, int64_t now, Endpoint peer, const uint8_t* data, size_t size) const
    {
        FrameEntry e;
        e.us = now;
        e.link = link_;
        e.direction = d;
        e.peer = peerOf(peer);
        e.local = {0, inner_->localPort()};
        if (data)
            e.bytes.assign(data, data + size);
        return e;
    }

    Verdict judge(FrameEntry& e, LinkKind link, int64_t now) const
    {
        // The answer must come from the port asked, and from the address asked unless the
        // request was a broadcast.
        if (pending_.sentUs >= 0 &&
            (e.peer.port != dest_.port ||
             (!broadcast_ && dest_.address != kLimitedBroadcast && e.peer.address != dest_.address)))
            return Verdict::UnexpectedPeer;
        const Verdict shape = link::judgeBytes(link, e.bytes.data(), e.bytes.size());
        if (shape != Verdict::Ok)
            return shape;
        if (link == LinkKind::Search) {
            const auto code = link::frameCode(link, e.bytes.data(), e.bytes.size());
            if (pending_.code && code != pending_.code)
                return Verdict::WrongCode;
            // A search answer belongs to the wait after its request; one after it is late.
            const int waited = msOf(now - pending_.sentUs);
            if (pending_.sentUs >= 0 && pending_.limitMs > 0 && waited > pending_.limitMs) {
                e.limitMs = pending_.limitMs;
                e.lateMs = waited - pending_.limitMs;
                return Verdict::Late;
            }
        }
        return Verdict::Ok;
    }

    std::unique_ptr<DatagramSocket> inner_;
    link::FrameLog& log_;
    std::shared_ptr<link::SessionLog> session_;
    uint16_t monitorPort_;
    LinkKind link_ = LinkKind::Search;
    bool broadcast_ = false;
    int timeoutMs_ = 0;
    Endpoint dest_{};
    Pending pending_;
    int64_t lastActivityUs_ = 0;
};

class RecordingStream : public StreamSocket {
public:
    RecordingStream(std::unique_ptr<StreamSocket> inner, link::FrameLog& log,
                    std::shared_ptr<link::SessionLog> session)
        : inner_(std::move(inner)), log_(log), session_(std::move(session))
    {}

    bool setReceiveTimeout(Clock::Ms timeout) override
    {
        const bool ok = inner_->setReceiveTimeout(timeout);
        timeoutMs_ = static_cast<int>(timeout.count());
        if (pending_.armed) {
            pending_.limitMs = timeoutMs_;
            pending_.armed = false;
        }
        return ok;
    }
    bool setSendTimeout(Clock::Ms timeout) override { return inner_->setSendTimeout(timeout); }

    bool connect(Endpoint to, Clock::Ms wait) override
    {
        const int64_t start = log_.now();
        const bool ok = inner_->connect(to, wait);
        peer_ = to;
        local_ = inner_->localEndpoint();
        if (!ok) {
            // A refusal comes back at once; a connect that used up its wait timed out.
            const int64_t took = log_.now() - start;
            FrameEntry e = entry(Direction::Event, nullptr, 0);
            e.verdict = took >= wait.count() * 1000 * 9 / 10 ? Verdict::Timeout : Verdict::Closed;
            e.limitMs = static_cast<int>(wait.count());
            log_.record(*session_, std::move(e));
        }
        return ok;
    }

    bool send(const uint8_t* data, size_t size) override
    {
        const bool ok = inner_->send(data, size);
        const bool retry = pending_.retryOf(data, size);
        FrameEntry e = entry(Direction::Sent, data, size);
        const int64_t now = e.us;
        log_.record(*session_, std::move(e), retry);
        pending_ = Pending{};
        pending_.sentUs = now;
        pending_.bytes.assign(data, data + size);
        pending_.code = link::frameCode(LinkKind::Config, data, size);
        pending_.armed = true;
        answerBytes_ = 0;
        answerExpected_ = 0;
        return ok;
    }

    Received receive(uint8_t* buffer, size_t capacity) override
    {
        const Received r = inner_->receive(buffer, capacity);
        if (r.status == IoStatus::Ok && r.size > 0) {
            FrameEntry e = entry(Direction::Received, buffer, r.size);
            int64_t roundTrip = -1;
            if (answerBytes_ == 0) {
                e.verdict = link::judgeBytes(LinkKind::Config, buffer, r.size);
                const auto code = link::frameCode(LinkKind::Config, buffer, r.size);
                if (e.verdict == Verdict::Ok && pending_.code && code != pending_.code)
                    e.verdict = Verdict::WrongCode;
                if (r.size >= kFrameHeaderSize) {
                    // The read answer counts its length in the low 16 bits.
                    const uint32_t length = code == kCodeReadConfig
                                                ? (uint32_t{buffer[6]} << 8 | buffer[7])
                                                : FrameHeader::parse(buffer, r.size)->bodyLength;
                    answerExpected_ = kFrameHeaderSize + length;
                }
                if (pending_.sentUs >= 0)
                    roundTrip = e.us - pending_.sentUs;
            }
            answerBytes_ += r.size;
            log_.record(*session_, std::move(e), false, roundTrip);
        } else if (r.status != IoStatus::Error) {
            FrameEntry e = entry(Direction::Event, nullptr, 0);
            if (answerBytes_ > 0 && answerBytes_ < answerExpected_) {
                e.verdict = Verdict::Short;  // the answer stopped before the length it declared
            } else if (r.status == IoStatus::Timeout) {
                e.verdict = Verdict::Timeout;
                e.limitMs = pending_.limitMs > 0 ? pending_.limitMs : timeoutMs_;
            } else {
                e.verdict = Verdict::Closed;
            }
            log_.record(*session_, std::move(e));
        }
        return r;
    }

    bool waitSent(Clock::Ms limit) override
    {
        const bool ok = inner_->waitSent(limit);
        if (!ok) {
            FrameEntry e = entry(Direction::Event, nullptr, 0);
            e.verdict = Verdict::Timeout;
            e.limitMs = static_cast<int>(limit.count());
            log_.record(*session_, std::move(e));
        }
        return ok;
    }

private:
    FrameEntry entry(Direction d, const uint8_t* data, size_t size) const
    {
        FrameEntry e;
        e.us = log_.now();
        e.link = LinkKind::Config;
        e.direction = d;
        e.peer = peerOf(peer_);
        e.local = peerOf(local_);
        if (data)
            e.bytes.assign(data, data + size);
        return e;
    }

    std::unique_ptr<StreamSocket> inner_;
    link::FrameLog& log_;
    std::shared_ptr<link::SessionLog> session_;
    Endpoint peer_{};
    Endpoint local_{};
    int timeoutMs_ = 0;
    Pending pending_;
    size_t answerBytes_ = 0;
    size_t answerExpected_ = 0;
};

}  // namespace

RecordingNetwork::RecordingNetwork(Network& inner, link::FrameLog& log,
                                   std::shared_ptr<link::SessionLog> session, uint16_t monitorPort)
    : inner_(inner), log_(log), session_(std::move(session)), monitorPort_(monitorPort)
{}

std::unique_ptr<DatagramSocket> RecordingNetwork::openDatagram()
{
    auto s = inner_.openDatagram();
    if (!s || !session_)
        return s;
    return std::make_unique<RecordingDatagram>(std::move(s), log_, session_, monitorPort_);
}

std::unique_ptr<StreamSocket> RecordingNetwork::openStream()
{
    auto s = inner_.openStream();
    if (!s || !session_)
        return s;
    return std::make_unique<RecordingStream>(std::move(s), log_, session_);
}

}  // namespace tk880
