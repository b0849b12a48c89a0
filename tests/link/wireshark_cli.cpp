// The dissector against the program's own decoder: captures written by tk880-cli against
// tk880-sim, read by tshark with dist/wireshark/tk880.lua, must give every frame the name and
// fields the frame log gives it.

#include "link/FrameDecoder.h"
#include "link/Pcapng.h"

#include "support/CliRunner.h"
#include "support/EthernetSimProcess.h"
#include "support/ScratchDir.h"
#include "support/SimProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>

namespace tk880::link {
namespace {

using test::CliResult;
using Strings = std::vector<std::string>;

// One absolute path serves both the check in SetUp() and the run in compare(), so the binary
// checked is the one that runs, whatever PATH says.
constexpr const char* kTshark = "/usr/bin/tshark";

// A field the dissector shows under the decoder's key; numbers compare by value, MACs by bytes.
struct Field {
    // Names the value on both sides: tshark gets it as "<proto>.<key>", the decoder through
    // DecodedFrame::field(). Only "name" is read from DecodedFrame::name instead.
    std::string key;
    // Makes normal() reduce the text to decimal before comparing, so "0x10" and "16" count as
    // equal.
    bool number = false;
};

// The order here is the column order of tshark's output: compare() adds one -e option per entry
// and reads cell i back as field i.
const std::vector<Field> kEthernetFields = {{"name"},
                                            {"code", true},
                                            {"length", true},
                                            {"model"},
                                            {"firmware"},
                                            {"mac"},
                                            {"ip"},
                                            {"remote", true},
                                            {"inputBytes", true},
                                            {"outputBytes", true},
                                            {"commands", true},
                                            {"signature"},
                                            {"action"},
                                            {"count1", true},
                                            {"count2", true}};
// The checksum verdict is not listed, because it is compared as a boolean; compare() asks for it
// as one more column after these.
const std::vector<Field> kSerialFields = {{"name"},          {"code", true},        {"length", true},
                                          {"port", true},    {"index", true},       {"count", true},
                                          {"entries", true}, {"deviceType", true},  {"E1", true},
                                          {"E2", true},      {"NodeAddress", true}, {"MapAddress", true}};

// Brings one value to a form both sides share. `hexInDecoder` marks values written in hex without
// a "0x" prefix, which could not be told from decimal by their text.
std::string normal(const Field& f, std::string v, bool hexInDecoder)
{
    // Has to come before the number branch, since std::stol throws on empty text. A field absent
    // on one side therefore matches only a field absent on the other.
    if (v.empty())
        return v;
    // Dashes become colons and letters go to lower case: "00-1A-2B" gives "00:1a:2b".
    if (f.key == "mac") {
        for (char& c : v)
            c = c == '-' ? ':' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return v;
    }
    // Base 16 also accepts the "0x" prefix, so "0x1a" gives "26", and so does a bare "1a" when
    // `hexInDecoder` is set. Text that starts with no number throws.
    if (f.number)
        return std::to_string(std::stol(v, nullptr, hexInDecoder || v.rfind("0x", 0) == 0 ? 16 : 10));
    return v;
}

class Wireshark : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp() keeps the test body from running, so a machine without tshark reports
        // skipped tests, not failed ones.
        if (::access(kTshark, X_OK) != 0)
            GTEST_SKIP()
                << "tshark is not installed (scripts/setup.sh installs it): the dissector is not checked";
    }

    // Runs tshark over `capture` and compares each frame it dissects with the decoder's view.
    void compare(const std::string& capture, uint16_t gatewayPort, uint16_t monitorPort, bool serial)
    {
        std::string bytes = test::readFile(capture);
        const CaptureRead read = readPcapng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        // A failed ASSERT here leaves only compare(); the calling test goes on, for instance to
        // its next capture.
        ASSERT_EQ(read.error, "");
        const std::vector<Field>& fields = serial ? kSerialFields : kEthernetFields;
        const std::string proto = serial ? "tk880s" : "tk880";
        // The ports go in as dissector preferences because the Ethernet simulator's are known only
        // at run time. The -Y filter keeps rows of the chosen protocol alone, and "occurrence=f"
        // keeps one value per cell when a field repeats in a packet.
        Strings args = {"-X", "lua_script:" + std::string(TK880_DISSECTOR),
                        "-o", "tk880.port:" + std::to_string(gatewayPort),
                        "-o", "tk880.monitor_port:" + std::to_string(monitorPort),
                        "-r", capture,
                        "-Y", proto,
                        "-T", "fields",
                        "-E", "separator=/t",
                        "-E", "occurrence=f"};
        for (const Field& f : fields)
            args.insert(args.end(), {"-e", proto + "." + f.key});
        if (serial)
            args.insert(args.end(), {"-e", "tk880s.checksum_ok"});
        const CliResult r = test::runCli(kTshark, args, dir.path());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::istringstream rows(r.out);
        size_t checked = 0;
        // Rows and captured frames are walked in step, with no frame number to tie them. The
        // filter below must therefore pick the same frames as tshark's -Y option, or later
        // comparisons would pair different frames.
        for (const CapturedFrame& c : read.frames) {
            const FrameEntry& e = c.entry;
            if (e.direction == Direction::Event || (e.link == LinkKind::Serial) != serial)
                continue;
            std::string row;
            ASSERT_TRUE(std::getline(rows, row)) << "tshark shows fewer frames than " << capture << " holds";
            std::vector<std::string> cells;
            std::istringstream cs(row);
            // std::getline yields no cell after a final tab: "a\tb\t" gives two cells, not three.
            for (std::string cell; std::getline(cs, cell, '\t');)
                cells.push_back(cell);
            // Pads the row to one cell per field plus the checksum's, so the indexing below stays
            // in range when trailing fields are empty. Ethernet rows get 15 + 1 cells, serial rows
            // 12 + 1.
            cells.resize(fields.size() + 1);
            const DecodedFrame d = decodeFrame(e.link, e.direction, e.bytes.data(), e.bytes.size());
            for (size_t i = 0; i < fields.size(); ++i) {
                const std::string ours = fields[i].key == "name" ? d.name : d.field(fields[i].key);
                // On the serial link the decoder writes these two in bare hex, so its "10" equals
                // tshark's "16" or "0x10". tshark's own cells are normalized without the flag and
                // count as hex only with the prefix.
                const bool hex = serial && (fields[i].key == "code" || fields[i].key == "MapAddress");
                EXPECT_EQ(normal(fields[i], cells[i], false), normal(fields[i], ours, hex))
                    << capture << " frame " << checked << " (" << d.summary() << "): " << fields[i].key;
            }
            // Compared only when the decoder reached a verdict. "1" and "True" both count as true;
            // other text, an empty cell included, counts as false.
            if (serial && d.checksumOk) {
                EXPECT_EQ(cells[fields.size()] == "1" || cells[fields.size()] == "True", *d.checksumOk)
                    << d.summary();
            }
            ++checked;
        }
        // Without this, a capture holding no frame of the wanted link would pass with nothing
        // compared.
        EXPECT_GT(checked, 0u);
        std::string extra;
        // A row left over means the dissector claimed a packet that the capture reader does not
        // count as a frame of this link.
        EXPECT_FALSE(std::getline(rows, extra)) << "tshark shows more frames: " << extra;
    }

    // GoogleTest builds a new fixture object for each test, so the two tests do not share captures
    // or project files.
    test::ScratchDir dir{"tk880-wireshark"};
};

TEST_F(Wireshark, TheDissectorDecodesEthernetCapturesAsTheProgramDoes)
{
    test::EthernetSimProcess sim(TK880_SIM, {"--model", "KVS-600QT"});
    // Adds the simulator's ports to each command that talks to it; "new" below only writes a file
    // and is run without them.
    const auto cli = [&](Strings args) {
        args.insert(args.end(), {"--gateway-port", std::to_string(sim.port()), "--monitor-port",
                                 std::to_string(sim.monitorPort()), "--local-port", "0"});
        return test::runCli(TK880_CLI, args, dir.path());
    };
    // The download reads this project file, so it must exist first, and it is made for the same
    // model the simulator plays.
    ASSERT_EQ(
        test::runCli(TK880_CLI, {"new", "--model", "KVS-600QT", "-o", dir.at("p.chg")}, dir.path()).exitCode,
        0);
    const CliResult down = cli({"download", dir.at("p.chg"), "--ip", "127.0.0.1", "--yes", "--restart",
                                "--capture", dir.at("down.pcapng")});
    ASSERT_EQ(down.exitCode, 0) << down.err;
    const CliResult up =
        cli({"upload", "--ip", "127.0.0.1", "-o", dir.at("b.chg"), "--capture", dir.at("up.pcapng")});
    ASSERT_EQ(up.exitCode, 0) << up.err;
    const CliResult mon =
        cli({"monitor", "--ip", "127.0.0.1", "--seconds", "2", "--capture", dir.at("mon.pcapng")});
    ASSERT_EQ(mon.exitCode, 0) << mon.err;
    for (const char* f : {"down.pcapng", "up.pcapng", "mon.pcapng"})
        compare(dir.at(f), sim.port(), sim.monitorPort(), false);
}

TEST_F(Wireshark, TheDissectorDecodesSerialCapturesAndVerifiesTheirChecksums)
{
    test::SimProcess sim(TK880_SIM, {"--serial", "--device-type", "0"});
    ASSERT_EQ(sim.error(), "");
    // The first line the simulator prints is the serial port name the upload opens.
    const CliResult up = test::runCli(
        TK880_CLI,
        {"serial-upload", "--port", sim.firstLine(), "-o", dir.at("u.chg"), "--capture", dir.at("up.pcapng")},
        dir.path());
    ASSERT_EQ(up.exitCode, 0) << up.err;
    // A serial capture involves neither port; the two numbers only fill the preferences compare()
    // passes on each run.
    compare(dir.at("up.pcapng"), 18801, 18802, true);

    test::SimProcess broken(TK880_SIM, {"--serial", "--device-type", "0", "--fault", "checksum"});
    const CliResult bad = test::runCli(TK880_CLI,
                                       {"serial-upload", "--port", broken.firstLine(), "-o", dir.at("v.chg"),
                                        "--capture", dir.at("bad.pcapng")},
                                       dir.path());
    // The upload is meant to fail here, yet its capture must still be readable and hold serial
    // frames, over which both sides have to agree on the checksums.
    EXPECT_EQ(bad.exitCode, 1);
    compare(dir.at("bad.pcapng"), 18801, 18802, true);
}

}  // namespace
}  // namespace tk880::link
