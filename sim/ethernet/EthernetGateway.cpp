// The Ethernet side of tk880-sim: one or more virtual gateways on loopback addresses that answer
// searches, take and keep a downloaded image, answer uploads with it, take the restart frame and
// stream monitor data, with faults on demand. One thread, one poll loop.

#include "GatewaySim.h"

#include "ethernet/Transport.h"

#include "sim/SimMain.h"
#include "sim/SimSupport.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tk880::sim {

namespace {

// Printed to stdout for --help and to stderr after the message about a bad command line. The chain
// of option names in runEthernetGateway() is written out separately, so an option added there has
// to be added here by hand.
constexpr const char* kUsage =
    "usage: tk880-sim [--address 127.0.0.N]... [--port P] [--monitor-port M]\n"
    "         [--broadcast 127.255.255.255] [--model KV-610QT|KVS-600QT|KVS-600EN]\n"
    "         [--firmware X.Y] [--mac aa-bb-cc-dd-ee-ff] [--forbid-remote] [--answer FILE]\n"
    "         [--answer-ip A.B.C.D (the address written inside search answers)]\n"
    "         [--restart-signature XXXXXXXX] [--fault silent|wrong-code|short|split|late|closed|lost|\n"
    "         store-other]\n"
    "         [--fault-on search|download|upload|restart|monitor|all] [--late-ms N]\n"
    "         [--monitor-interval-ms N] [--count1 N] [--count2 N] [--seconds N]\n"
    "         [--capture FILE.pcapng (every frame the gateway takes and sends)]\n"
    "Ports 0 pick free ones; the line \"ready port=P monitor=M\" names them.\n"
    "Addresses other than 127.x.x.x (and --broadcast 255.255.255.255) are taken only in a\n"
    "network namespace other than the machine's that has no default route.\n";

}  // namespace

// Returns 0 after --help or a finished run, 1 when setup() fails and 2 for a command line it
// cannot read. Only numbers and --answer-ip are checked here; texts such as the model, the
// addresses and the signature are passed on and judged by setup().
int runEthernetGateway(int argc, char** argv)
{
    SimOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        // Steps over the value so that the loop does not take it for an option. With "--port 5000"
        // at i = 1, v is already argv[2], i becomes 2 and the loop goes on at 3. Whatever follows
        // is the value, even a text that starts with dashes.
        auto needValue = [&]() {
            if (!v) {
                std::fprintf(stderr, "tk880-sim: %s needs a value\n%s", a.c_str(), kUsage);
                return false;
            }
            ++i;
            return true;
        };
        long n = 0;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--forbid-remote") {
            o.remoteAllowed = false;
        } else if (a == "--address" || a == "--port" || a == "--monitor-port" || a == "--broadcast" ||
                   a == "--model" || a == "--firmware" || a == "--mac" || a == "--answer" ||
                   a == "--answer-ip" || a == "--restart-signature" || a == "--fault" || a == "--fault-on" ||
                   a == "--late-ms" || a == "--monitor-interval-ms" || a == "--count1" || a == "--count2" ||
                   a == "--seconds" || a == "--capture") {
            if (!needValue())
                return 2;
            // Stays true for options that take plain text. A number that fails to parse sets it to
            // false inside the condition; the rest of the chain then compares the name in vain,
            // and the check below reports the value.
            bool ok = true;
            if (a == "--address")
                o.addresses.push_back(v);
            else if (a == "--port" && (ok = parseNumber(v, 0, 65535, n)))
                o.port = static_cast<uint16_t>(n);
            else if (a == "--monitor-port" && (ok = parseNumber(v, 0, 65535, n)))
                o.monitorPort = static_cast<uint16_t>(n);
            else if (a == "--broadcast")
                o.broadcast = v;
            else if (a == "--model")
                o.model = v;
            else if (a == "--firmware")
                o.firmware = v;
            else if (a == "--mac")
                o.mac = v;
            else if (a == "--answer")
                o.answerFile = v;
            else if (a == "--answer-ip")
                ok = (o.answerIp = parseIpv4(v)).has_value();
            else if (a == "--restart-signature")
                o.restartSignature = v;
            else if (a == "--fault")
                o.fault = v;
            else if (a == "--capture")
                o.capture = v;
            else if (a == "--fault-on")
                o.faultOn = v;
            else if (a == "--late-ms" && (ok = parseNumber(v, 0, 600000, n)))
                o.lateMs = n;
            else if (a == "--monitor-interval-ms" && (ok = parseNumber(v, 0, 600000, n)))
                o.monitorIntervalMs = n;
            else if (a == "--count1" && (ok = parseNumber(v, 0, 65535, n)))
                o.count1 = static_cast<uint16_t>(n);
            else if (a == "--count2" && (ok = parseNumber(v, 0, 65535, n)))
                o.count2 = static_cast<uint16_t>(n);
            else if (a == "--seconds" && (ok = parseNumber(v, 0, 86400, n)))
                o.seconds = n;
            if (!ok) {
                std::fprintf(stderr, "tk880-sim: bad value \"%s\" for %s\n%s", v, a.c_str(), kUsage);
                return 2;
            }
        } else {
            std::fprintf(stderr, "tk880-sim: unknown option \"%s\"\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    // Filled in after the loop, so that a given --address replaces the default instead of joining
    // it.
    if (o.addresses.empty())
        o.addresses.push_back("127.0.0.1");

    // Installed before setup(), so a signal that comes while the sockets are being bound is seen
    // at the first check in run().
    stopOnSignals();
    // Writing to a pipe or socket whose reader has gone then returns an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    GatewaySim sim(o);
    std::string error;
    if (!sim.setup(error)) {
        std::fprintf(stderr, "tk880-sim: %s\n", error.c_str());
        return 1;
    }
    // Comes only after every socket is bound, so a script may connect once it has read the line.
    // The flush is needed because stdout is buffered in blocks when it is a pipe.
    std::printf("ready port=%u monitor=%u\n", sim.port(), sim.monitorPort());
    std::fflush(stdout);
    // The function is asked once in each pass of the loop, so the run ends between passes, not in
    // the middle of an answer.
    sim.run(stopRequested);
    return 0;
}

}  // namespace tk880::sim
