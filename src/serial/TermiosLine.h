#pragma once
// The real serial line: a tty device opened for exclusive use, raw 8-bit transfer at the chosen
// line settings, the queued byte count from the driver (works for adapters and pseudo-terminals
// alike).

#include "PortSettings.h"
#include "SerialLine.h"

#include <memory>
#include <string>

namespace tk880::serial {

class TermiosLine : public SerialLine {
public:
    // Where an open failed, for the message the user sees.
    enum class Failure { None, Open, ReadSettings, ApplySettings };

    struct Opened {
        std::unique_ptr<TermiosLine> line;
        Failure failure = Failure::None;
        int error = 0;  // errno of the failing call
    };

    static Opened open(const std::string& device, const LineSettings& settings);
    ~TermiosLine() override;
    TermiosLine(const TermiosLine&) = delete;
    TermiosLine& operator=(const TermiosLine&) = delete;

    void clearErrors() override;
    bool write(const uint8_t* data, size_t size) override;
    size_t queued() override;
    size_t read(uint8_t* data, size_t size) override;

private:
    explicit TermiosLine(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace tk880::serial
