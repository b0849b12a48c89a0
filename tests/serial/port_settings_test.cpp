// The serial settings: port list from the system's folders, its refills, the first-dialog
// defaults, the line settings, and opening the real line on a pseudo-terminal.

#include "SerialFixtures.h"
#include "support/FakeSerialLine.h"
#include "support/ScratchDir.h"

#include "serial/PortSettings.h"
#include "serial/SerialPort.h"
#include "serial/TermiosLine.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace tk880::serial {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Serial port settings are tested from the port list to an opened line. A FakeSystem of plain
// files stands in for the system folders, so findComPorts() can be checked without hardware, and
// the rules for choice and baud are checked on LinkSettings alone. Failed opens are read from the
// messages a scripted prompter collects. Finally one typed suite runs the same steps on the fake
// line and on a TermiosLine whose other end is a pseudo-terminal held by the test.
void touch(const fs::path& p, const std::string& content = {})
{
    // The folders come first, because an ofstream creates a missing file but not a missing folder,
    // and its failure would go unnoticed here.
    fs::create_directories(p.parent_path());
    std::ofstream(p) << content;
}

// A /dev, /sys/class/tty and /dev/serial/by-id of our own.
struct FakeSystem {
    test::ScratchDir dir{"tk880-ports"};
    // Built from dir, so it has to stay declared after it: members are initialised in the order of
    // their declaration.
    PortFolders folders{dir.at("dev"), dir.at("sys"), dir.at("by-id")};

    void port(const std::string& name, const char* uartType = nullptr)
    {
        touch(fs::path(folders.dev) / name);
        // Creating this file also creates the device folder above it, which the entry for a
        // console or a port without a node lacks or has without its counterpart in dev.
        touch(fs::path(folders.sysTty) / name / "device" / "driver");
        // Without a type text no type file is written, as for the USB and ACM ports in the test
        // below.
        if (uartType)
            touch(fs::path(folders.sysTty) / name / "type", uartType);
    }
};

TEST(ComPortList, ListsAdaptersAndRealUartsInNameOrderWithTheirByIdNames)
{
    FakeSystem sys;
    sys.port("ttyUSB1");
    sys.port("ttyUSB0");
    sys.port("ttyS10", "4");
    sys.port("ttyS2", "4");
    sys.port("ttyS3", "0");  // no UART behind it
    sys.port("ttyACM0");
    touch(fs::path(sys.folders.sysTty) / "tty1" / "device" / "x");     // a console, not a port
    touch(fs::path(sys.folders.sysTty) / "ttyUSB7" / "device" / "x");  // no device node
    fs::create_directories(sys.folders.byId);
    fs::create_symlink(fs::path(sys.folders.dev) / "ttyUSB1",
                       fs::path(sys.folders.byId) / "usb-Maker_Cable_A1-if00-port0");

    const std::vector<ComPort> ports = findComPorts(sys.folders);
    std::vector<std::string> labels;
    // Each label is the device name, followed by the by-id name if there is one, so a single
    // comparison covers order, selection and links. Numbers sort by value: ttyS2 comes before
    // ttyS10.
    for (const ComPort& p : ports)
        labels.push_back(fs::path(p.device).filename().string() +
                         (p.byId.empty() ? "" : " " + fs::path(p.byId).filename().string()));
    EXPECT_EQ(labels, (std::vector<std::string>{"ttyACM0", "ttyS2", "ttyS10", "ttyUSB0",
                                                "ttyUSB1 usb-Maker_Cable_A1-if00-port0"}));
}

TEST(ComPortList, MissingFoldersGiveAnEmptyList)
{
    EXPECT_TRUE(findComPorts({"/nonexistent/dev", "/nonexistent/sys", "/nonexistent/by-id"}).empty());
}

TEST(LinkSettingsRules, RefillsAndFirstDialogSetTheBaudByDeviceType)
{
    // Type 2 gets index 7, the other three get 6.
    for (const auto& [type, baud] : {std::pair{0, 6}, {1, 6}, {2, 7}, {3, 6}}) {
        LinkSettings s;
        refillPortList(s, type, {{"/dev/ttyUSB0", {}}});
        EXPECT_EQ(s.baudIndex, baud);
        EXPECT_EQ(s.comPorts.size(), 1u);
        LinkSettings first;
        first.baudIndex = 0;
        applyFirstDialogDefaults(first, type);
        EXPECT_EQ(first.baudIndex, baud);
        EXPECT_FALSE(first.firstDialogPending);
        // Set to 0 again so that a second application would be visible; with the pending flag
        // cleared the index has to stay.
        first.baudIndex = 0;
        applyFirstDialogDefaults(first, type);
        EXPECT_EQ(first.baudIndex, 0) << "only once per run";
    }
    // Type 4 is outside the four types above, and its baud index is left as it was.
    LinkSettings ethernet;
    ethernet.baudIndex = 2;
    applyFirstDialogDefaults(ethernet, 4);
    EXPECT_EQ(ethernet.baudIndex, 2);

    LinkSettings s;
    // Indexes turn into values here: 7 is 115200 baud, parity 2 is even and stop bit index 1 means
    // two stop bits. The eight data bits follow from no index set in this test.
    s.baudIndex = 7;
    s.parityIndex = 2;
    s.stopBitsIndex = 1;
    const LineSettings line = lineSettings(s);
    EXPECT_EQ(line.baud, 115200);
    EXPECT_EQ(line.parity, Parity::Even);
    EXPECT_EQ(line.dataBits, 8);
    EXPECT_EQ(line.stopBits, 2);
}

TEST(LinkSettingsRules, ReadingThePortsAgainKeepsTheChoiceAndTypedPaths)
{
    LinkSettings s;
    s.comPorts = {{"/dev/ttyUSB0", "/dev/serial/by-id/a"}, {"/dev/ttyUSB1", {}}};
    // The path is new, so it is appended behind the two known ports and its index 2 is returned.
    s.portIndex = addTypedPort(s, "/dev/pts/7");
    EXPECT_EQ(s.portIndex, 2);
    EXPECT_EQ(addTypedPort(s, "/dev/serial/by-id/a"), 0) << "a by-id name finds its port";

    // An adapter plugged in later appears; the typed path stays chosen.
    refreshPortList(s, {{"/dev/ttyACM0", {}}, {"/dev/ttyUSB0", "/dev/serial/by-id/a"}, {"/dev/ttyUSB1", {}}});
    // Three ports found plus the typed path. The choice is followed by its device path, since the
    // new adapter at the front shifts the positions of the others.
    ASSERT_EQ(s.comPorts.size(), 4u);
    EXPECT_EQ(s.comPorts[static_cast<size_t>(s.portIndex)].device, "/dev/pts/7");

    // The chosen adapter is unplugged: the choice falls back to the first port.
    s.portIndex = 0;
    refreshPortList(s, {{"/dev/ttyUSB1", {}}});
    EXPECT_EQ(s.comPorts.front().device, "/dev/ttyUSB1");
    EXPECT_EQ(s.portIndex, 0);
}

TEST(OpenConfiguredPort, ReportsEachFailureWithItsMessage)
{
    test::ScriptedPrompter prompter(test::Unscripted::AnswerNo);
    LinkSettings s;
    EXPECT_EQ(openConfiguredPort(s, 0, prompter), nullptr);
    s.comPorts = {{"/nonexistent/ttyUSB9", {}}};
    // An index outside the list does not stop the attempt: the first port is taken, and the index
    // is corrected to 0.
    s.portIndex = -1;
    EXPECT_EQ(openConfiguredPort(s, 0, prompter), nullptr);
    EXPECT_EQ(s.portIndex, 0);
    test::ScratchDir dir("tk880-open");
    // A regular file can be opened but has no terminal settings to read, so this attempt gets past
    // the open and fails with the other message.
    touch(dir.path() / "not-a-tty");
    s.comPorts = {{dir.at("not-a-tty"), {}}};
    EXPECT_EQ(openConfiguredPort(s, 0, prompter), nullptr);
    ASSERT_EQ(prompter.shown.size(), 3u);
    EXPECT_EQ(prompter.shown[0], kNoPortMessage);
    EXPECT_EQ(prompter.shown[1], std::string("端口/nonexistent/ttyUSB9打开失败!\n") + std::strerror(ENOENT));
    EXPECT_EQ(prompter.shown[2], "读取串口参数出错!");

    // Only a refused permission adds the hint about the dialout group. The first line stays the
    // same, and a busy port gets no hint.
    const std::string denied = openFailureMessage("/dev/ttyUSB0", EACCES);
    EXPECT_EQ(denied.substr(0, denied.find('\n')), "端口/dev/ttyUSB0打开失败!");
    EXPECT_NE(denied.find("dialout"), std::string::npos);
    EXPECT_EQ(openFailureMessage("/dev/ttyUSB0", EBUSY).find("dialout"), std::string::npos);
}

TEST(OpenConfiguredPort, TheBaudFollowsTheDeviceTypeInForce)
{
    for (const auto& [type, baud] : {std::pair{2, 7}, {0, 6}, {3, 6}, {2, 7}}) {
        test::ScriptedPrompter prompter(test::Unscripted::AnswerNo);
        LinkSettings s;
        // The index starts at the other of the two values, so the check passes only if the call
        // really changes it.
        s.baudIndex = baud == 7 ? 6 : 7;
        s.comPorts = {{"/nonexistent/tty", {}}};
        // The open fails because the path does not exist, but the baud index must have been set
        // all the same.
        openConfiguredPort(s, type, prompter);
        EXPECT_EQ(s.baudIndex, baud) << "DeviceType " << type;
    }
    LinkSettings s;
    s.baudIndex = 3;
    followDeviceType(s, 5);
    EXPECT_EQ(s.baudIndex, 3);
}

// --- One suite for both lines: the fake and the real one on a pseudo-terminal.

struct PtyPeer {
    int master = -1;
    std::string path;
    PtyPeer()
    {
        // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
        // process.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            ADD_FAILURE() << "no pseudo-terminal";
        // Copied into a string at once, because ptsname() returns a buffer that a later call may
        // overwrite.
        path = ptsname(master);
        termios t{};
        tcgetattr(master, &t);
        // Raw mode turns off echo and the translation of line ends and control characters, which
        // would change binary frames on their way.
        cfmakeraw(&t);
        tcsetattr(master, TCSANOW, &t);
    }
    ~PtyPeer() { ::close(master); }
    void send(const Bytes& b)
    {
        ASSERT_EQ(::write(master, b.data(), b.size()), static_cast<ssize_t>(b.size()));
    }
    Bytes receive(size_t n)
    {
        Bytes b;
        // Up to 100 waits of 20 ms, about two seconds in all. The result may be shorter than n,
        // and the caller's comparison then fails instead of hanging.
        for (int tries = 0; tries < 100 && b.size() < n; ++tries) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                uint8_t buf[64];
                const ssize_t got = ::read(master, buf, sizeof buf);
                if (got > 0)
                    b.insert(b.end(), buf, buf + got);
            }
        }
        return b;
    }
};

struct RealLine {
    // Declared before the line, so that the line is destroyed first and closes its end while the
    // master is still open.
    PtyPeer peer;
    std::unique_ptr<TermiosLine> line;
    RealLine()
    {
        TermiosLine::Opened o = TermiosLine::open(peer.path, {});
        EXPECT_EQ(o.failure, TermiosLine::Failure::None) << std::strerror(o.error);
        line = std::move(o.line);
    }
    SerialLine& get() { return *line; }
    Bytes written(size_t n) { return peer.receive(n); }
    void answer(const Bytes& b)
    {
        peer.send(b);
        // The bytes need a moment to cross the terminal.
        for (int i = 0; i < 100 && line->queued() < b.size(); ++i)
            ::usleep(1000);
    }
};

struct FakeLine {
    FakeClock clock;
    test::FakeSerialLine line{clock};
    SerialLine& get() { return line; }
    // The fake keeps each write as a whole, so the size is not needed: the last write is returned,
    // or nothing if there was none.
    Bytes written(size_t) { return line.written.empty() ? Bytes{} : line.written.back(); }
    void answer(const Bytes& b) { line.queueNow(b); }
};

template <typename T> class SerialLines : public ::testing::Test {};
using LineKinds = ::testing::Types<FakeLine, RealLine>;
TYPED_TEST_SUITE(SerialLines, LineKinds);

TYPED_TEST(SerialLines, WriteQueuedAndReadBehaveAlike)
{
    TypeParam fixture;
    SerialLine& line = fixture.get();
    EXPECT_EQ(line.queued(), 0u);
    const Bytes request = test::hex("14 03 00 55 aa 16");
    line.clearErrors();
    ASSERT_TRUE(line.write(request.data(), request.size()));
    EXPECT_EQ(fixture.written(request.size()), request);

    // Five bytes are read in pieces of three: 90 02 03, then 00 95, then nothing. The second read
    // fills only the first two places of the buffer, so only those are checked.
    fixture.answer(test::hex("90 02 03 00 95"));
    EXPECT_EQ(line.queued(), 5u);
    uint8_t buffer[3];
    EXPECT_EQ(line.read(buffer, sizeof buffer), 3u) << "never more than asked";
    EXPECT_EQ(line.queued(), 2u);
    EXPECT_EQ(line.read(buffer, sizeof buffer), 2u);
    EXPECT_EQ(buffer[0], 0x00);
    EXPECT_EQ(buffer[1], 0x95);
    EXPECT_EQ(line.read(buffer, sizeof buffer), 0u) << "an empty queue does not wait";
}

TEST(TermiosLine, SecondOpenOfTheSameLineIsRefused)
{
    PtyPeer peer;
    TermiosLine::Opened first = TermiosLine::open(peer.path, {});
    ASSERT_TRUE(first.line);
    TermiosLine::Opened second = TermiosLine::open(peer.path, {});
    EXPECT_FALSE(second.line);
    EXPECT_EQ(second.failure, TermiosLine::Failure::Open);
    // Destroying the first line has to release the port; otherwise the next open would be refused
    // like the second one.
    first.line.reset();
    EXPECT_TRUE(TermiosLine::open(peer.path, {}).line) << "free again once closed";
}

}  // namespace
}  // namespace tk880::serial
