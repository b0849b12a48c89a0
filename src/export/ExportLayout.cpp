#include "ExportLayout.h"

#include "model/StoreTexts.h"

#include "model/State.h"

#include <algorithm>
#include <initializer_list>

namespace tk880 {

namespace {

// Literals the workbook holds where the gateway fixes the value.
constexpr std::string_view kProfibus = "Profibus";
constexpr std::string_view kAdaptiveBaud = "自适应";
constexpr std::string_view kSetByMaster = "通过Profibus主站的组态软件设置";
constexpr std::string_view kIgnored = "忽略";

// Collects the cells of one sheet in writing order.
class SheetCells {
public:
    SheetCells(std::vector<ExportCell>& out, std::string_view sheet) : out_(out), sheet_(sheet) {}

    void put(int row, int column, std::string_view text)
    {
        out_.push_back({sheet_, row, column, std::string(text)});
    }

    // Consecutive cells of one row from `firstColumn` on.
    void putRow(int row, int firstColumn, const CONFIG& port, std::initializer_list<Slot> slots)
    {
        int column = firstColumn;
        for (Slot s : slots)
            put(row, column++, port[s]);
    }

private:
    std::vector<ExportCell>& out_;
    std::string_view sheet_;
};

int nodesInUse(const CONFIG& port)
{
    return std::clamp(port.nodeCount, 0, kMaxNodes);
}

int commandsInUse(const CONFIG& port)
{
    return std::clamp(port.commandCount, 0, kMaxCommands);
}

void putIpSettings(SheetCells& sheet, const CONFIG& port, bool master)
{
    if (master)
        sheet.putRow(kValueRow, 2, port,
                     {Slot::TcpMasterIpMode, Slot::TcpMasterIp, Slot::TcpMasterMask, Slot::TcpMasterGateway,
                      Slot::TcpMasterDns1, Slot::TcpMasterDns2});
    else
        sheet.putRow(kValueRow, 2, port,
                     {Slot::TcpSlaveIpMode, Slot::TcpSlaveIp, Slot::TcpSlaveMask, Slot::TcpSlaveGateway,
                      Slot::TcpSlaveDns1, Slot::TcpSlaveDns2});
}

// Fieldbus sheet of the two Modbus TCP layouts.
void putModbusFieldbus(std::vector<ExportCell>& out, const ConfigStore& store)
{
    SheetCells sheet(out, kSheetFieldbus);
    sheet.put(kValueRow, 1, kProfibus);
    sheet.put(kValueRow, 3, kAdaptiveBaud);
    sheet.put(kValueRow, 4, kSetByMaster);
    sheet.put(kValueRow, 5, kSetByMaster);
    sheet.put(kValueRow, 6, store.fieldbus[FieldbusField::DoubleErrorClear]);
}

// Node rows of the Ethernet sheet: number, Address, ServerIp, StatusEnabled and, when the status
// bit is on, its address and bit.
void putNetworkNodes(SheetCells& sheet, const CONFIG& port)
{
    for (int i = 0; i < nodesInUse(port); ++i) {
        const NodeEntry& n = port.nodes[static_cast<size_t>(i)];
        const int row = kFirstNodeRow + i;
        sheet.put(row, 1, std::to_string(i + 1));
        sheet.put(row, 2, n.address);
        sheet.put(row, 3, n.serverIp);
        sheet.put(row, 4, n.statusEnabled);
        if (n.statusEnabled == text::kOn) {
            sheet.put(row, 5, n.statusAddress);
            sheet.put(row, 6, n.statusBit);
        }
    }
}

// "以太网命令列表": the commands of port 0. The KV-610QT shows MapAddress as the grid does, with
// the letter H.
void putEthernetCommands(std::vector<ExportCell>& out, const CONFIG& port, bool mapAddressWithH)
{
    SheetCells sheet(out, kSheetEthernetCommands);
    for (int j = 0; j < commandsInUse(port); ++j) {
        const CommandEntry& c = port.commands[static_cast<size_t>(j)];
        const int row = kFirstCommandRow + j;
        sheet.put(row, 1, std::to_string(j + 1));
        sheet.put(row, 2, c.nodeAddress);
        sheet.put(row, 3, c.nodeIp);
        sheet.put(row, 4, c.functionCode);
        sheet.put(row, 5, c.registerStart);
        sheet.put(row, 6, c.dataCount);
        sheet.put(row, 7, c.byteCount);
        sheet.put(row, 8, mapAddressWithH ? c.mapAddress + "H" : c.mapAddress);
        sheet.put(row, 9, c.mapBit);
        sheet.put(row, 10, c.byteSwap);
        sheet.put(row, 11, c.scanMode);
    }
}

void kvs600enCells(std::vector<ExportCell>& out, const ConfigStore& store)
{
    SheetCells fieldbus(out, kSheetFieldbus);
    fieldbus.put(kValueRow, 1, kProfibus);
    fieldbus.put(kValueRow, 2, kSetByMaster);
    fieldbus.put(kValueRow, 3, kSetByMaster);

    SheetCells ethernet(out, kSheetEthernet);
    ethernet.put(kValueRow, 1, text::kEipSlave);
    ethernet.putRow(kValueRow, 2, store.ports[0],
                    {Slot::EipIpMode, Slot::EipIp, Slot::EipMask, Slot::EipGateway, Slot::EipDns1,
                     Slot::EipDns2, Slot::EipInput102, Slot::EipOutput101, Slot::EipInput112,
                     Slot::EipOutput111, Slot::EipInput122, Slot::EipOutput121, Slot::EipNetStatus,
                     Slot::EipByteSwap});
}

void kv610qtCells(std::vector<ExportCell>& out, const State& state)
{
    const ConfigStore& store = state.store();
    const CONFIG& port = store.ports[0];
    const std::string& protocol = port[Slot::Protocol];
    const bool slave = protocol == text::kTcpSlave;

    putModbusFieldbus(out, store);

    SheetCells ethernet(out, kSheetEthernet);
    ethernet.put(kValueRow, 1, protocol);
    putIpSettings(ethernet, port, !slave);
    if (state.model.modelFlag == 1) {
        if (slave) {
            ethernet.putRow(kValueRow, 8, port,
                            {Slot::TcpSlaveCheckUnitId, Slot::TcpSlaveUnitId, Slot::TcpSlaveResponseTimeout,
                             Slot::TcpSlavePollDelay, Slot::TcpSlaveOutputMode, Slot::TcpSlaveScanRatio,
                             Slot::TcpSlaveNetStatus, Slot::ReadFunctionCode, Slot::ReadOnlyStart,
                             Slot::ReadWriteStart});
        } else {
            ethernet.put(kValueRow, 8, text::kOff);
            ethernet.putRow(kValueRow, 9, port,
                            {Slot::TcpMasterUnitId, Slot::TcpMasterResponseTimeout, Slot::TcpMasterPollDelay,
                             Slot::TcpMasterOutputMode, Slot::TcpMasterScanRatio});
            for (int column = 14; column <= 17; ++column)
                ethernet.put(kValueRow, column, kIgnored);
        }
    } else {
        // A KV-610QT project opened in a KVS-600QT run.
        ethernet.put(kValueRow, 8, port[Slot::TcpMasterUnitId]);
        ethernet.put(kValueRow, 9, text::kOff);
        ethernet.putRow(kValueRow, 10, port,
                        {Slot::TcpMasterResponseTimeout, Slot::TcpMasterPollDelay, Slot::TcpMasterOutputMode,
                         Slot::TcpMasterScanRatio});
        ethernet.put(kValueRow, 14, slave ? std::string_view(port[Slot::TcpSlaveNetStatus]) : kIgnored);
    }
    putNetworkNodes(ethernet, port);

    putEthernetCommands(out, port, true);
}

void kvs600qtCells(std::vector<ExportCell>& out, const ConfigStore& store)
{
    const CONFIG& port = store.ports[0];
    const std::string& protocol = port[Slot::Protocol];
    const bool master = protocol == text::kTcpMaster;

    putModbusFieldbus(out, store);

    SheetCells ethernet(out, kSheetEthernet);
    ethernet.put(kValueRow, 1, protocol);
    putIpSettings(ethernet, port, master);
    if (master) {
        ethernet.put(kValueRow, 8,
                     port[Slot::TcpMasterCheckUnitId] == text::kOff ? kIgnored
                                                                     : std::string_view(port[Slot::TcpMasterUnitId]));
        ethernet.put(kValueRow, 9, text::kOff);
        ethernet.putRow(kValueRow, 10, port,
                        {Slot::TcpMasterResponseTimeout, Slot::TcpMasterPollDelay, Slot::TcpMasterOutputMode,
                         Slot::TcpMasterScanRatio});
    } else {
        const bool slave = protocol == text::kTcpSlave;
        ethernet.put(kValueRow, 8, port[Slot::TcpSlaveCheckUnitId]);
        ethernet.put(kValueRow, 9,
                     port[Slot::TcpSlaveCheckUnitId] == text::kOff ? kIgnored
                                                                    : std::string_view(port[Slot::TcpSlaveUnitId]));
        if (slave)
            for (int column = 10; column <= 12; ++column)
                ethernet.put(kValueRow, column, kIgnored);
        ethernet.put(kValueRow, 13, port[Slot::TcpSlaveScanRatio]);
        if (slave)
            ethernet.put(kValueRow, 14, port[Slot::TcpSlaveNetStatus]);
    }
    putNetworkNodes(ethernet, port);

    putEthernetCommands(out, port, false);

    const CONFIG& serialPort = store.ports[1];
    SheetCells serial(out, kSheetSerial);
    serial.putRow(kValueRow, 1, serialPort,
                  {Slot::Protocol, Slot::MasterBaud, Slot::MasterDataBits, Slot::MasterParity,
                   Slot::MasterStopBits});
    serial.putRow(kValueRow, 7, serialPort,
                  {Slot::MasterTransferMode, Slot::MasterResponseTimeout, Slot::MasterPollDelay,
                   Slot::MasterOutputMode});
    serial.putRow(kValueRow, 12, serialPort, {Slot::MasterScanRatio, Slot::MasterInterface});
    for (int i = 0; i < nodesInUse(serialPort); ++i) {
        const NodeEntry& n = serialPort.nodes[static_cast<size_t>(i)];
        const int row = kFirstNodeRow + i;
        serial.put(row, 1, std::to_string(i + 1));
        serial.put(row, 2, n.address);
        serial.put(row, 3, n.statusEnabled);
        if (n.statusEnabled == text::kOn) {
            serial.put(row, 4, n.statusAddress);
            serial.put(row, 5, n.statusBit);
        }
    }

    SheetCells serialCommands(out, kSheetSerialCommands);
    for (int j = 0; j < commandsInUse(serialPort); ++j) {
        const CommandEntry& c = serialPort.commands[static_cast<size_t>(j)];
        const int row = kFirstCommandRow + j;
        serialCommands.put(row, 1, std::to_string(j + 1));
        serialCommands.put(row, 2, c.nodeAddress);
        serialCommands.put(row, 3, c.functionCode);
        serialCommands.put(row, 4, c.registerStart);
        serialCommands.put(row, 5, c.dataCount);
        serialCommands.put(row, 6, c.byteCount);
        serialCommands.put(row, 7, c.mapAddress);
        serialCommands.put(row, 8, c.mapBit);
        serialCommands.put(row, 9, c.byteSwap);
        serialCommands.put(row, 10, c.checkType);
        serialCommands.put(row, 11, c.scanMode);
    }
}

}  // namespace

ExportLayout exportLayoutOf(const ModelState& model)
{
    if (model.deviceType == 5)
        return ExportLayout::Kvs600en;
    if (model.deviceType == 4 && model.modelVariant == 0)
        return ExportLayout::Kv610qt;
    return ExportLayout::Kvs600qt;
}

std::string_view templateFileName(ExportLayout layout)
{
    switch (layout) {
    case ExportLayout::Kvs600en: return "KVS-600EN.xlsx";
    case ExportLayout::Kv610qt: return "KV-610QT.xlsx";
    case ExportLayout::Kvs600qt: break;
    }
    return "KVS-600QT.xlsx";
}

std::vector<std::string_view> layoutSheets(ExportLayout layout)
{
    switch (layout) {
    case ExportLayout::Kvs600en: return {kSheetFieldbus, kSheetEthernet};
    case ExportLayout::Kv610qt: return {kSheetFieldbus, kSheetEthernet, kSheetEthernetCommands};
    case ExportLayout::Kvs600qt: break;
    }
    return {kSheetFieldbus, kSheetEthernet, kSheetEthernetCommands, kSheetSerial, kSheetSerialCommands};
}

std::vector<ExportCell> exportCells(const State& state)
{
    std::vector<ExportCell> out;
    switch (exportLayoutOf(state.model)) {
    case ExportLayout::Kvs600en:
        kvs600enCells(out, state.store());
        break;
    case ExportLayout::Kv610qt:
        kv610qtCells(out, state);
        break;
    case ExportLayout::Kvs600qt:
        kvs600qtCells(out, state.store());
        break;
    }
    return out;
}

}  // namespace tk880
