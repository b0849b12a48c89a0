/*
 * Maps slot numbers to field names and back through one table in which a name's position is its
 * slot number. slotName indexes the table and slotFromName searches it from the start, so the two
 * are inverse to each other as long as no name occurs twice.
 */
#include "Slot.h"

namespace tk880 {

namespace {
// Entry i must name the Slot whose value is i: "MasterBaud" stands at position 2 because
// Slot::MasterBaud is 2. Too many names do not compile, but too few do, and they leave empty names
// at the end.
constexpr std::array<std::string_view, kSlotCount> kSlotNames = {
    "Protocol",
    "Reserved1",
    "MasterBaud",
    "MasterDataBits",
    "MasterParity",
    "MasterStopBits",
    "MasterTransferMode",
    "MasterResponseTimeout",
    "MasterPollDelay",
    "MasterOutputMode",
    "MasterPulseTime",
    "MasterScanRatio",
    "MasterInterface",
    "SlaveBaud",
    "SlaveDataBits",
    "SlaveParity",
    "SlaveStopBits",
    "SlaveAddress",
    "SlaveTransferMode",
    "Reserved19",
    "CustomBaud",
    "CustomDataBits",
    "CustomParity",
    "CustomStopBits",
    "GeneralBaud",
    "GeneralDataBits",
    "GeneralParity",
    "GeneralStopBits",
    "GeneralFrameEnd",
    "GeneralFrameTimeout",
    "GeneralFrameLength",
    "GeneralOption1",
    "GeneralOption1Value",
    "GeneralOption2",
    "GeneralInterface",
    "GeneralInterfaceOther",
    "FieldbusExtraOption",
    "TcpMasterIpMode",
    "TcpMasterIp",
    "TcpMasterMask",
    "TcpMasterGateway",
    "TcpMasterDns1",
    "TcpMasterDns2",
    "TcpMasterCheckUnitId",
    "TcpMasterUnitId",
    "TcpMasterResponseTimeout",
    "TcpMasterPollDelay",
    "TcpMasterOutputMode",
    "TcpMasterScanRatio",
    "TcpSlaveIpMode",
    "TcpSlaveIp",
    "TcpSlaveMask",
    "TcpSlaveGateway",
    "TcpSlaveDns1",
    "TcpSlaveDns2",
    "TcpSlaveCheckUnitId",
    "TcpSlaveUnitId",
    "TcpSlaveResponseTimeout",
    "TcpSlavePollDelay",
    "TcpSlaveOutputMode",
    "TcpSlaveScanRatio",
    "TcpSlaveNetStatus",
    "ReadFunctionCode",
    "ReadOnlyStart",
    "ReadWriteStart",
    "EipIpMode",
    "EipIp",
    "EipMask",
    "EipGateway",
    "EipDns1",
    "EipDns2",
    "EipInput102",
    "EipOutput101",
    "EipInput112",
    "EipOutput111",
    "EipInput122",
    "EipOutput121",
    "EipNetStatus",
    "EipByteSwap",
};
}  // namespace

std::string_view slotName(int slot)
{
    // Must come before the cast below, which would turn -1 into a huge index.
    if (slot < 0 || slot >= kSlotCount)
        return {};
    // The view points into a string literal, so it stays valid for the whole run.
    return kSlotNames[static_cast<size_t>(slot)];
}

std::optional<Slot> slotFromName(std::string_view name)
{
    // The match is exact and case-sensitive, and the reserved slots are found too.
    for (int i = 0; i < kSlotCount; ++i)
        if (kSlotNames[static_cast<size_t>(i)] == name)
            return static_cast<Slot>(i);
    return std::nullopt;
}

}  // namespace tk880
