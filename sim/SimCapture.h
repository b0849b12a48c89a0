#pragma once
// The simulator's own capture of what it sees (--capture FILE.pcapng), in the program's capture
// format, written frame by frame and flushed, so a run ended by a signal leaves a whole file.
// The frames are written as the program's side names them (what the gateway received, the
// program sent), so both ends' captures read alike in Wireshark and in `tk880-cli log`.

#include "link/FrameLog.h"
#include "link/Pcapng.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace tk880::sim {

class SimCapture {
public:
    ~SimCapture()
    {
        if (file_)
            std::fclose(file_);
    }

    bool open(const std::string& path, const std::string& serialDevice)
    {
        using namespace std::chrono;
        file_ = std::fopen(path.c_str(), "wb");
        if (!file_)
            return false;
        link::CaptureOptions o;
        o.epochOffsetUs = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() -
                          link::steadyMicroseconds();
        stream_ = std::make_unique<link::PcapngStream>(o);
        return put(stream_->header(serialDevice));
    }
    bool isOpen() const { return file_ != nullptr; }

    // One frame the gateway received (from the program) or sent.
    void add(link::LinkKind link, bool gatewayReceived, link::Peer program, link::Peer gateway,
             const uint8_t* data, size_t size)
    {
        if (!file_)
            return;
        link::FrameEntry e;
        e.us = link::steadyMicroseconds();
        e.link = link;
        e.direction = gatewayReceived ? link::Direction::Sent : link::Direction::Received;
        e.peer = gateway;
        e.local = program;
        e.bytes.assign(data, data + size);
        put(stream_->frame(e));
    }

private:
    bool put(const std::vector<uint8_t>& bytes)
    {
        if (bytes.empty())
            return true;
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
        std::fflush(file_);
        return ok;
    }

    std::FILE* file_ = nullptr;
    std::unique_ptr<link::PcapngStream> stream_;
};

}  // namespace tk880::sim
