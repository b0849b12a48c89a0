#pragma once
// The virtual gateways of tk880-sim.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tk880::sim {

struct SimOptions {
    std::vector<std::string> addresses;  // loopback only
    uint16_t port = 18801;
    uint16_t monitorPort = 18802;
    std::string broadcast = "127.255.255.255";
    std::string model = "KV-610QT";
    std::string firmware = "2.0";
    std::string mac;  // derived from the address when empty
    bool remoteAllowed = true;
    std::string answerFile;            // the first upload answer; the default image otherwise
    std::optional<uint32_t> answerIp;  // written inside search answers; the own address otherwise
    std::string restartSignature = "TK880RST";
    std::string fault;  // empty: none
    std::string faultOn = "all";
    long lateMs = 2000;
    long monitorIntervalMs = 1000;
    uint16_t count1 = 2;
    uint16_t count2 = 2;
    long seconds = 0;     // 0: until a signal
    bool log = true;      // one line on stdout per frame taken
    std::string capture;  // a pcapng file of every datagram and stream chunk
};

class GatewaySim {
public:
    explicit GatewaySim(SimOptions options);
    ~GatewaySim();
    GatewaySim(const GatewaySim&) = delete;
    GatewaySim& operator=(const GatewaySim&) = delete;

    bool setup(std::string& error);
    uint16_t port() const;
    uint16_t monitorPort() const;
    // Serves until `stop` says so (or the run's seconds are over).
    void run(const std::function<bool()>& stop);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tk880::sim
