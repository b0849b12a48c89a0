// tk880-sim on the wire, spoken to with raw sockets and frames written here byte by byte: the
// virtual gateway reuses the program's encoders, so these literal offsets are the oracle.

#include "support/EthernetSimProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Takes port and address in host order and swaps both to network order, so 0x7F000001 means
// 127.0.0.1.
sockaddr_in at(uint16_t port, uint32_t address = 0x7F000001)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(address);
    return a;
}

bool readable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) == 1;
}

// Sends one datagram and returns the first answer. An empty result means nothing came within 3 s,
// so a check that expects silence always waits the full 3 s.
Bytes udpExchange(uint16_t port, const Bytes& request, uint32_t to = 0x7F000001)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    sockaddr_in a = at(port, to);
    sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // Far larger than the 68-byte search answer, so surplus bytes show up in the size instead of
    // being cut off unseen.
    Bytes answer(600);
    ssize_t n = -1;
    if (readable(fd, 3000))
        n = recv(fd, answer.data(), answer.size(), 0);
    ::close(fd);
    answer.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return answer;
}

// Reads until `size` bytes came or 3 s passed.
Bytes receiveAll(int fd, size_t size)
{
    Bytes got;
    uint8_t buf[4096];
    // The 3 s start anew for each piece, so a slow trickle may take longer in total.
    while (got.size() < size && readable(fd, 3000)) {
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        // 0 is a closed peer, a negative value an error. What came so far is returned, and the
        // caller's comparison then fails on the length.
        if (n <= 0)
            break;
        // A piece may carry more than `size` asks for; the surplus is kept, so an answer that is
        // too long fails the comparison as well.
        got.insert(got.end(), buf, buf + n);
    }
    return got;
}

int connectTo(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = at(port);
    // Records the failure and goes on, so the caller gets a descriptor in either case and has to
    // close it.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        ADD_FAILURE() << "connect";
    return fd;
}

TEST(SimGateway, SearchAnswerCarriesEveryFieldAtItsOffset)
{
    tk880::test::EthernetSimProcess sim(TK880_SIM_PATH,
                                        {"--model", "KVS-600EN", "--firmware", "3.12", "--mac",
                                         "0a-0b-0c-0d-0e-0f", "--address", "127.0.0.5"});
    const Bytes a = udpExchange(sim.port(), {0, 0, 0, 3, 0, 0, 0, 0}, 0x7FFFFFFF);
    ASSERT_EQ(a.size(), 68u);
    EXPECT_EQ(Bytes(a.begin(), a.begin() + 4), (Bytes{0, 0, 0, 3}));
    EXPECT_EQ(Bytes(a.begin() + 8, a.begin() + 12), (Bytes{0x00, 0x00, 0xEA, 0x62}));  // 60002
    // "3.12" travels as two 16-bit numbers with the high byte first, 3 and 12, not as text.
    EXPECT_EQ(Bytes(a.begin() + 24, a.begin() + 28), (Bytes{0, 3, 0, 12}));
    EXPECT_EQ(Bytes(a.begin() + 28, a.begin() + 34), (Bytes{0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f}));
    EXPECT_EQ(Bytes(a.begin() + 36, a.begin() + 40), (Bytes{127, 0, 0, 5}));
    EXPECT_EQ(Bytes(a.begin() + 64, a.end()), (Bytes{0, 0, 0, 1}));
    // Anything but a search request gets no answer.
    EXPECT_TRUE(udpExchange(sim.port(), {0, 0, 0, 4, 0, 0, 0, 0}, 0x7F000005).empty());
}

TEST(SimGateway, KeepsTheWrittenImageAndAnswersReadsAndTheRestartWithIt)
{
    tk880::test::EthernetSimProcess sim(TK880_SIM_PATH,
                                        {"--model", "KVS-600EN", "--restart-signature", "OPENSAYS"});
    // 88 bytes are the 8-byte header and 80 of body: byte 3 is the low byte of the write code 6,
    // byte 7 that of the body length.
    Bytes image(88, 0);
    image[3] = 6;
    image[7] = 80;
    image[19] = 2;   // BOOTP
    image[47] = 99;  // a marker the read must give back
    int fd = connectTo(sim.port());
    send(fd, image.data(), 40, 0);  // in two pieces, as a stream may carry it
    send(fd, image.data() + 40, image.size() - 40, 0);
    const Bytes written = receiveAll(fd, 16);
    // The answer repeats code 6 and announces 8 body bytes, all zero.
    EXPECT_EQ(written, (Bytes{0, 0, 0, 6, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Code 10 with 8 body bytes, which must equal the signature given on the command line.
    const Bytes restart = {0, 0, 0, 10, 0, 0, 0, 8, 'O', 'P', 'E', 'N', 'S', 'A', 'Y', 'S'};
    send(fd, restart.data(), restart.size(), 0);
    ::close(fd);
    EXPECT_TRUE(sim.waitFor("restart accepted signature=OPENSAYS"));

    // A second connection, opened after the restart: the image has to outlive the connection it
    // was written on.
    fd = connectTo(sim.port());
    const Bytes read = {0, 0, 0, 5, 0, 0, 0, 0};
    send(fd, read.data(), read.size(), 0);
    Bytes expected = image;
    // Only the code differs between what was written and what is read back, 6 becoming 5; the
    // marker and the other bytes must match.
    expected[3] = 5;
    EXPECT_EQ(receiveAll(fd, 88), expected);
    ::close(fd);
}

TEST(SimGateway, MonitorStreamsDatagramsWithTheirCountsUntilTheStopFrame)
{
    tk880::test::EthernetSimProcess sim(TK880_SIM_PATH,
                                        {"--monitor-interval-ms", "50", "--count1", "5", "--count2", "2"});
    // Never bound by hand: the first sendto gives the socket its port, and the monitor datagrams
    // come back to that port.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = at(sim.monitorPort());
    // Start and stop share code 0x0E and length 8; the first four body bytes tell them apart, 0xEA
    // here and 0xF0 in the stop frame.
    const Bytes start = {0, 0, 0, 0x0E, 0, 0, 0, 8, 0xEA, 0xEA, 0xEA, 0xEA, 0, 0, 0, 0};
    sendto(fd, start.data(), start.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    Bytes d(600);
    ASSERT_TRUE(readable(fd, 3000));
    const ssize_t n = recv(fd, d.data(), d.size(), 0);
    ASSERT_EQ(n, 20);  // header, counts, 5 bytes padded to 8, then 2 bytes at 10 + 8
    EXPECT_EQ(Bytes(d.begin() + 8, d.begin() + 12), (Bytes{0, 5, 0, 2}));
    EXPECT_EQ(d[18], 0x80);
    EXPECT_EQ(d[19], 0x81);
    const Bytes stop = {0, 0, 0, 0x0E, 0, 0, 0, 8, 0xF0, 0xF0, 0xF0, 0xF0, 0, 0, 0, 0};
    // Goes out of the same socket as the start frame and so carries the same source port.
    sendto(fd, stop.data(), stop.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    EXPECT_TRUE(sim.waitFor("monitor stop"));
    ::close(fd);
}

}  // namespace
