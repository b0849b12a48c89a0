#pragma once
// The serial line as the exchanges use it: write a whole request, learn how many received bytes
// are queued, read at most that many, and clear the line's error state. The real line is
// TermiosLine; tests use a scripted fake.

#include <cstddef>
#include <cstdint>

namespace tk880::serial {

class SerialLine {
public:
    virtual ~SerialLine() = default;
    virtual void clearErrors() = 0;
    // False when the line refused the bytes (the adapter was unplugged, ...).
    virtual bool write(const uint8_t* data, size_t size) = 0;
    // Received bytes waiting to be read.
    virtual size_t queued() = 0;
    // Reads up to `size` queued bytes; returns how many it read. Never waits.
    virtual size_t read(uint8_t* data, size_t size) = 0;
};

}  // namespace tk880::serial
