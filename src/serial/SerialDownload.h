#pragma once
// The serial download's frame sequence, which needs only a copy of the mode and the store and may
// run on a worker. The checks before it are rules (rules/DownloadChecks.h).

#include "SerialExchange.h"
#include "SerialJudge.h"
#include "SerialProgress.h"

#include "model/ConfigSnapshot.h"

#include <atomic>
#include <optional>
#include <string>

namespace tk880 {
class Clock;
}  // namespace tk880

namespace tk880::serial {

// The closing status of a download the gateway took.
extern const char* const kDownloadComplete;

class SerialLine;

class SerialDownload {
public:
    // Keeps its own copy of the configuration it sends. `stop` (optional) ends the sequence
    // between two exchanges.
    SerialDownload(const ConfigSnapshot& config, SerialLine& line, Clock& clock, SerialProgress& progress,
                   const std::atomic<bool>* stop = nullptr);
    // Its views below refer to its own snapshot.
    SerialDownload(const SerialDownload&) = delete;
    SerialDownload& operator=(const SerialDownload&) = delete;

    // The default reads replies on the gateways' own polling grid.
    void setPace(const ExchangePace& pace) { pace_ = pace; }

    SerialOutcome run();

private:
    // The reply's judged code, or nothing when the step ended (timeout, stop): then outcome_
    // says how.
    std::optional<uint8_t> talk(const Bytes& request, const char* timeoutText,
                                ExchangeVariant variant = ExchangeVariant::Poll);
    SerialOutcome fail(std::string message);
    // The refusal of the first command whose record a field does not fit, if any.
    std::optional<std::string> unfitCommand() const;
    SerialOutcome oneSubnet();
    SerialOutcome fourSubnets();

    ConfigSnapshot config_;
    const ModelState& model_ = config_.model;
    const ConfigStore& store_ = config_.store();
    SerialLine& line_;
    Clock& clock_;
    SerialProgress& progress_;
    const std::atomic<bool>* stop_;
    ExchangePace pace_;
    DownloadReplies kept_;
    Bytes reply_;
    uint8_t expected_ = 0;  // the code of the request reply_ answers
    SerialOutcome outcome_;
};

}  // namespace tk880::serial
