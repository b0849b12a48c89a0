#pragma once
// Text slots of one port record. The numbers are fixed: the project file, the
// Ethernet and serial images address the slots by these numbers.

#include <array>
#include <optional>
#include <string_view>

namespace tk880 {

enum class Slot : int {
    Protocol = 0,
    Reserved1 = 1,
    MasterBaud = 2,
    MasterDataBits = 3,
    MasterParity = 4,
    MasterStopBits = 5,
    MasterTransferMode = 6,
    MasterResponseTimeout = 7,
    MasterPollDelay = 8,
    MasterOutputMode = 9,
    MasterPulseTime = 10,
    MasterScanRatio = 11,
    MasterInterface = 12,
    SlaveBaud = 13,
    SlaveDataBits = 14,
    SlaveParity = 15,
    SlaveStopBits = 16,
    SlaveAddress = 17,
    SlaveTransferMode = 18,
    Reserved19 = 19,
    CustomBaud = 20,
    CustomDataBits = 21,
    CustomParity = 22,
    CustomStopBits = 23,
    GeneralBaud = 24,
    GeneralDataBits = 25,
    GeneralParity = 26,
    GeneralStopBits = 27,
    GeneralFrameEnd = 28,
    GeneralFrameTimeout = 29,
    GeneralFrameLength = 30,
    GeneralOption1 = 31,
    GeneralOption1Value = 32,
    GeneralOption2 = 33,
    GeneralInterface = 34,
    GeneralInterfaceOther = 35,
    FieldbusExtraOption = 36,
    TcpMasterIpMode = 37,
    TcpMasterIp = 38,
    TcpMasterMask = 39,
    TcpMasterGateway = 40,
    TcpMasterDns1 = 41,
    TcpMasterDns2 = 42,
    TcpMasterCheckUnitId = 43,
    TcpMasterUnitId = 44,
    TcpMasterResponseTimeout = 45,
    TcpMasterPollDelay = 46,
    TcpMasterOutputMode = 47,
    TcpMasterScanRatio = 48,
    TcpSlaveIpMode = 49,
    TcpSlaveIp = 50,
    TcpSlaveMask = 51,
    TcpSlaveGateway = 52,
    TcpSlaveDns1 = 53,
    TcpSlaveDns2 = 54,
    TcpSlaveCheckUnitId = 55,
    TcpSlaveUnitId = 56,
    TcpSlaveResponseTimeout = 57,
    TcpSlavePollDelay = 58,
    TcpSlaveOutputMode = 59,
    TcpSlaveScanRatio = 60,
    TcpSlaveNetStatus = 61,
    ReadFunctionCode = 62,
    ReadOnlyStart = 63,
    ReadWriteStart = 64,
    EipIpMode = 65,
    EipIp = 66,
    EipMask = 67,
    EipGateway = 68,
    EipDns1 = 69,
    EipDns2 = 70,
    EipInput102 = 71,
    EipOutput101 = 72,
    EipInput112 = 73,
    EipOutput111 = 74,
    EipInput122 = 75,
    EipOutput121 = 76,
    EipNetStatus = 77,
    EipByteSwap = 78,
};

constexpr int kSlotCount = 79;

constexpr int slotIndex(Slot s)
{
    return static_cast<int>(s);
}

// Field name of a slot ("Protocol", "MasterBaud", ...); "Reserved1"/"Reserved19" for the
// two reserved slots. Empty for numbers outside 0..78.
std::string_view slotName(int slot);

// Inverse of slotName.
std::optional<Slot> slotFromName(std::string_view name);

// True for the two slots that are neither shown nor saved.
constexpr bool isReservedSlot(int slot)
{
    return slot == 1 || slot == 19;
}

}  // namespace tk880
