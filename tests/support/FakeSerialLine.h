#pragma once
// A scripted serial line on a FakeClock: each request written is answered by `respond` with
// chunks of bytes that arrive a given time after the write, so tests place a reply at 280 ms or
// 350 ms exactly.

#include "serial/SerialLine.h"

#include "model/Clock.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace tk880::test {

using SerialBytes = std::vector<uint8_t>;

struct Arrival {
    std::chrono::milliseconds after;  // since the write
    SerialBytes bytes;
};

class FakeSerialLine : public serial::SerialLine {
public:
    using Responder = std::function<std::vector<Arrival>(const SerialBytes& request)>;

    explicit FakeSerialLine(const Clock& clock, Responder respond = {})
        : clock_(clock), respond_(std::move(respond))
    {}

    void setResponder(Responder respond) { respond_ = std::move(respond); }
    // Bytes that are already waiting before the next write (left over from an earlier reply).
    void queueNow(const SerialBytes& bytes) { inbox_.insert(inbox_.end(), bytes.begin(), bytes.end()); }

    void clearErrors() override { ++clears; }
    bool write(const uint8_t* data, size_t size) override
    {
        if (refuseWrites)
            return false;
        written.emplace_back(data, data + size);
        if (respond_)
            for (Arrival& a : respond_(written.back()))
                pending_.push_back({clock_.now() + a.after, std::move(a.bytes)});
        std::stable_sort(pending_.begin(), pending_.end(),
                         [](const Pending& x, const Pending& y) { return x.at < y.at; });
        return true;
    }
    size_t queued() override
    {
        deliver();
        return inbox_.size();
    }
    size_t read(uint8_t* data, size_t size) override
    {
        deliver();
        const size_t n = std::min(size, inbox_.size());
        std::copy(inbox_.begin(), inbox_.begin() + static_cast<std::ptrdiff_t>(n), data);
        inbox_.erase(inbox_.begin(), inbox_.begin() + static_cast<std::ptrdiff_t>(n));
        return n;
    }

    std::vector<SerialBytes> written;
    int clears = 0;
    bool refuseWrites = false;

private:
    struct Pending {
        Clock::Ms at;
        SerialBytes bytes;
    };
    void deliver()
    {
        while (!pending_.empty() && pending_.front().at <= clock_.now()) {
            inbox_.insert(inbox_.end(), pending_.front().bytes.begin(), pending_.front().bytes.end());
            pending_.pop_front();
        }
    }

    const Clock& clock_;
    Responder respond_;
    std::deque<Pending> pending_;
    std::deque<uint8_t> inbox_;
};

}  // namespace tk880::test
