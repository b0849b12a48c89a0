// A download into the simulated gateway, read back by an upload: what the store sends is what
// the upload decodes, for each serially configured DeviceType.

#include "SerialLinkTest.h"

#include "serial/SerialDownload.h"
#include "serial/SerialFrame.h"
#include "serial/SerialJudge.h"
#include "serial/SerialUpload.h"
#include "sim/serial/SerialGatewayCore.h"

#include <functional>

namespace tk880::serial {
namespace {

// A fake line whose far end is the simulated gateway. Each request goes straight to the gateway,
// and its answer arrives after the delay the gateway gives, measured on the fake clock.
class GatewayLine : public test::FakeSerialLine {
public:
    // The gateway is held by reference, so it must outlive the line; the tests declare it first.
    // Its contents last between requests, which lets an upload read what a download wrote.
    GatewayLine(const Clock& clock, sim::SerialGatewayCore& gateway)
        : FakeSerialLine(clock, [&gateway](const Bytes& q) {
              std::vector<Arrival> arrivals;
              // No answer from the gateway becomes an empty list of arrivals, which the host sees
              // as silence and then as a timeout.
              if (auto r = gateway.handle(q))
                  arrivals.push_back({r->delay, r->bytes});
              return arrivals;
          })
    {}
};

struct RoundTripCase {
    int type;
    std::function<void(State&)> build;
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Download and upload share one gateway and one line, so the values read can come only from what
// the gateway stored. Fields are compared one by one, limited to those that apply to the type and
// to each port's protocol.
TEST_P(RoundTrip, UploadReadsBackWhatTheDownloadWrote)
{
    const RoundTripCase& c = GetParam();
    State sent;
    c.build(sent);
    sim::SerialGatewayCore gateway(c.type);
    FakeClock clock;
    GatewayLine line(clock, gateway);
    NoProgress progress;
    // A failed download stops the test here, since comparing an upload with a half-written gateway
    // would tell nothing.
    ASSERT_TRUE(SerialDownload(sent.snapshot(), line, clock, progress).run().done());

    SerialUpload upload(c.type, line, clock, progress);
    const SerialOutcome o = upload.run();
    ASSERT_TRUE(o.done()) << o.message;
    State read;
    // The target starts as a different DeviceType, 1 for type 0 and 0 for the others. The type
    // check below therefore passes only if decoding the upload sets the type.
    test::resetTo(read, c.type == 0 ? 1 : 0);
    decodeUpload(upload.tables(), read);

    EXPECT_EQ(read.model.deviceType, c.type);
    const ConfigStore& a = sent.store();
    const ConfigStore& b = read.store();
    if (c.type != 2) {
        for (FieldbusField f : {FieldbusField::InputBytes, FieldbusField::OutputBytes})
            EXPECT_EQ(b.fieldbus[f], a.fieldbus[f]);
    }
    // Type 2 has a full set of ports to compare; for the other types only the first port is looked
    // at.
    const int ports = c.type == 2 ? kPortCount : 1;
    for (int p = 0; p < ports; ++p) {
        const CONFIG& x = a.ports[static_cast<size_t>(p)];
        const CONFIG& y = b.ports[static_cast<size_t>(p)];
        EXPECT_EQ(y[Slot::Protocol], x[Slot::Protocol]) << "port " << p;
        const bool master = x[Slot::Protocol] == "Modbus主站";
        // A port that is not a Modbus master must read back with no commands, even if the sent
        // project still holds some for it.
        EXPECT_EQ(y.commandCount, master ? x.commandCount : 0) << "port " << p;
        for (int j = 0; master && j < x.commandCount; ++j) {
            const CommandEntry& s = x.commands[static_cast<size_t>(j)];
            const CommandEntry& r = y.commands[static_cast<size_t>(j)];
            EXPECT_EQ(r.nodeAddress, s.nodeAddress);
            EXPECT_EQ(r.functionCode, s.functionCode);
            EXPECT_EQ(r.registerStart, s.registerStart);
            EXPECT_EQ(r.dataCount, s.dataCount);
            EXPECT_EQ(r.mapAddress, s.mapAddress);
            EXPECT_EQ(r.scanMode, s.scanMode);
            EXPECT_EQ(r.byteSwap, s.byteSwap);
        }
        // The master's serial settings are compared only where the port runs as master, for the
        // same reason as its commands.
        if (master) {
            for (Slot s : {Slot::MasterBaud, Slot::MasterParity, Slot::MasterResponseTimeout,
                           Slot::MasterPollDelay, Slot::MasterOutputMode, Slot::MasterScanRatio})
                EXPECT_EQ(y[s], x[s]) << "port " << p << " " << slotName(static_cast<int>(s));
        }
    }
    // The general-frame settings and the extra fieldbus option are compared for type 3 alone, on
    // its single port.
    if (c.type == 3) {
        for (Slot s : {Slot::GeneralFrameEnd, Slot::GeneralFrameTimeout, Slot::GeneralFrameLength,
                       Slot::GeneralOption1Value, Slot::GeneralInterface, Slot::FieldbusExtraOption})
            EXPECT_EQ(b.ports[0][s], a.ports[0][s]) << slotName(static_cast<int>(s));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryDeviceType, RoundTrip,
                         ::testing::Values(RoundTripCase{0, test::deviceType0},
                                           RoundTripCase{1, test::deviceType1},
                                           RoundTripCase{2, test::deviceType2},
                                           RoundTripCase{3, test::deviceType3}));

TEST(SimulatedGateway, FaultsShowAsTheUploadsMessages)
{
    using Kind = sim::GatewayFault::Kind;
    // The step's message, then a line telling what came back: nothing (a timeout), a broken
    // frame, a frame of the wrong form, or an error reply with the gateway's codes.
    const std::tuple<Kind, int, const char*> cases[] = {
        {Kind::Silent, kReadDeviceInfo, "读网关设备类型超时，请检查串口设置等"},
        {Kind::Checksum, kReadModbusParams,
         "读Modbus配置出错\n网关应答的校验和或长度错误(收到17字节)，请检查串口参数和接线"},
        {Kind::Truncated, kReadCommandCount,
         "读Modbus命令数出错\n网关应答的校验和或长度错误(收到3字节)，请检查串口参数和接线"},
        {Kind::WrongForm, -1, "读Modbus配置出错\n网关应答的数据格式与当前设备类型不符(26字节)"},
        {Kind::Error, kReadDeviceNetParams,
         "读DeviceNet/Profibus配置出错\n网关返回错误应答：错误代码 E1=2AH E2=00H"},
        {Kind::Late, kReadCommandPacket, ""},  // 350 ms is still inside the packets' 1000 ms
    };
    // Clock, gateway and line are new for each case, so neither a fault nor elapsed time carries
    // over to the next.
    for (const auto& [kind, code, message] : cases) {
        State sent;
        test::deviceType0(sent);
        sim::SerialGatewayCore gateway(0);
        // The configuration is put in directly, without a download, so the fault is met first by
        // the upload.
        gateway.load(sent);
        // The 350 is the delay the Late case relies on, and 2A is the E1 code that the Error case
        // finds in its message.
        gateway.setFault({kind, code, 350, 0x2A});
        FakeClock clock;
        GatewayLine line(clock, gateway);
        NoProgress progress;
        const SerialOutcome o = SerialUpload(0, line, clock, progress).run();
        // The whole message is compared. An empty one means success, which is what the late packet
        // must give.
        EXPECT_EQ(o.message, message) << static_cast<int>(kind);
    }
}

}  // namespace
}  // namespace tk880::serial

namespace tk880::serial {
namespace {

// The Profibus block as each type's gateway answers it: DeviceType 3 keeps L = 2 and sends the
// extra option as a third data byte.
TEST(SimulatedGateway, AnswersTheProfibusReadInItsTypesFrame)
{
    // The write for type 3 has length 3, yet its read reply says 2 and still carries three data
    // bytes. The sum covers the third byte all the same: 31 + 02 + 01 + 02 + 01 gives 37 hex,
    // against 36 for type 1.
    const std::tuple<int, const char*, const char*> cases[] = {
        {1, "30 02 01 02 35", "31 02 01 02 36"},
        {3, "30 03 01 02 01 37", "31 02 01 02 01 37"},
    };
    for (const auto& [type, write, read] : cases) {
        sim::SerialGatewayCore gateway(type);
        // The write must be answered before the read is tried, because the read returns the values
        // it stored.
        ASSERT_TRUE(gateway.handle(test::hex(write))) << type;
        const auto reply = gateway.handle(readProfibusParamsRequest());
        ASSERT_TRUE(reply) << type;
        EXPECT_EQ(reply->bytes, test::hex(read)) << type;
        UploadTables kept;
        // The upload's own judge must accept the frame for this type; it returns the code of the
        // read and puts the data into the tables.
        EXPECT_EQ(judgeUploadReply(reply->bytes.data(), reply->bytes.size(), type, kept),
                  kReadProfibusParams);
        // The third entry is the extra option. Type 1's frame has no such byte, so the entry stays
        // 0.
        EXPECT_EQ(kept.profibus[2], type == 3 ? 1 : 0);
    }
}

}  // namespace
}  // namespace tk880::serial
