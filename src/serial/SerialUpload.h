#pragma once
// The serial upload: the read sequence into the upload tables (which needs no state and may run
// on a worker), and the decoding of the tables into the store.

#include "SerialExchange.h"
#include "SerialJudge.h"
#include "SerialProgress.h"

#include <atomic>
#include <optional>
#include <string>

namespace tk880 {
class Clock;
class ConfigStore;
struct ModelState;
struct State;
}  // namespace tk880

namespace tk880::serial {

class SerialLine;

// Status B once the upload has been applied.
extern const char* const kUploadComplete;

// Commands per packet the upload assumes for the DeviceType in force.
int commandsPerPacket(int deviceTypeInForce);
// How many packets are asked for a count: none for 0, and never more than the packets that can
// hold command indexes 0..127, so a faulty count cannot keep the line busy for minutes.
int packetsFor(int count, int perPacket);

class SerialUpload {
public:
    // `deviceTypeInForce` is the mode before the upload: it decides the judges' forms and the
    // packet size. `stop` (optional) ends the sequence between two exchanges.
    SerialUpload(int deviceTypeInForce, SerialLine& line, Clock& clock, SerialProgress& progress,
                 const std::atomic<bool>* stop = nullptr);

    // The default reads replies on the gateways' own polling grid.
    void setPace(const ExchangePace& pace) { pace_ = pace; }

    SerialOutcome run();
    // Filled by a successful run.
    const UploadTables& tables() const { return tables_; }

private:
    std::optional<uint8_t> talk(const Bytes& request, const std::string& timeoutText, Ms limit,
                                size_t capacity, ExchangeVariant variant = ExchangeVariant::TakeQueued);
    SerialOutcome refuse(std::string message, bool subnets);
    SerialOutcome oneSubnet(int d0);
    SerialOutcome fourSubnets();
    bool readCommands(int port, int perPacket, const std::string& refusedPattern, bool subnets);

    int typeInForce_;
    SerialLine& line_;
    Clock& clock_;
    SerialProgress& progress_;
    const std::atomic<bool>* stop_;
    ExchangePace pace_;
    UploadTables tables_;
    SerialOutcome outcome_;
    Bytes reply_;           // the last reply judged
    uint8_t expected_ = 0;  // the code of the request it answers
};

// Decodes a successful upload into the store: DeviceType becomes the gateway's, the store is
// reset and filled from the tables. Flags, the document and the tree are the caller's.
void decodeUpload(const UploadTables& tables, State& state);

}  // namespace tk880::serial
