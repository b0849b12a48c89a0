/*
 * Turns the configuration held in a State into a flat list of workbook cells, and gives the sheet
 * names, template name and column captions that belong with them. exportCells chooses the layout
 * from the model and passes one output vector to that layout's builder, which appends through a
 * SheetCells per sheet, so the order of the calls is the writing order. Nearly all column
 * positions follow the grid's row tables, which means that a row added or moved there also moves
 * cells here. Cells copied from the configuration record the port, index and field they came from,
 * while fixed texts keep the defaults.
 */
#include "ExportLayout.h"

#include "editor/RowTables.h"
#include "model/State.h"
#include "model/StoreTexts.h"

#include <optional>

namespace tk880 {

using namespace text;

namespace {

// Literals the workbook holds where the gateway fixes the value.
constexpr std::string_view kAdaptiveBaud = "自适应";
constexpr std::string_view kIgnored = "忽略";

// Collects the cells of one sheet in writing order.
class SheetCells {
public:
    // Keeps a reference to the list and a view of the sheet name, so both must outlive the object.
    // Several objects may append to the same list, and a copy goes on appending to it too.
    SheetCells(std::vector<ExportCell>& out, std::string_view sheet) : out_(out), sheet_(sheet) {}

    // For fixed texts: source stays Literal, and port, index and field stay -1.
    void put(int row, int column, std::string_view text)
    {
        out_.push_back({sheet_, row, column, std::string(text)});
    }
    void put(int row, int column, std::string_view text, CellSource source, int port, int index, int field,
             bool hexSuffix = false)
    {
        out_.push_back({sheet_, row, column, std::string(text), source, port, index, field, hexSuffix});
    }
    // The index is -1 because a port value belongs to no node or command.
    void putSlot(int row, int column, const CONFIG& port, int portIndex, Slot slot)
    {
        put(row, column, port[slot], CellSource::PortSlot, portIndex, -1, static_cast<int>(slot));
    }
    void putFieldbus(int column, const ConfigStore& store, FieldbusField f)
    {
        put(kValueRow, column, store.fieldbus[f], CellSource::Fieldbus, -1, -1, static_cast<int>(f));
    }

private:
    std::vector<ExportCell>& out_;
    std::string_view sheet_;
};

// The value row of the Ethernet sheet: column c holds grid row c - 1 of the Ethernet port.
Slot tcpSlot(int column, bool master)
{
    // Neither the row nor the slot is checked before it is dereferenced: the column must name an
    // existing grid row with a slot in the chosen group. Column 9, for example, reads grid row 8.
    const TcpPortRow& r = *tcpPortRow(column - 1);
    return master ? *r.masterSlot : *r.slaveSlot;
}

// Consecutive columns, each with the slot of its grid row in the master's or the slave's group.
void putTcpColumns(SheetCells& sheet, const CONFIG& port, bool master, int first, int last)
{
    // `last` is included, and the port index is fixed at 0 because the Ethernet port is ports[0].
    for (int column = first; column <= last; ++column)
        sheet.putSlot(kValueRow, column, port, 0, tcpSlot(column, master));
}

// The unit identifier of the group, or "忽略" while its check is off.
void putUnitIdOrIgnored(SheetCells& sheet, int column, const CONFIG& port, bool master)
{
    // The check sits in grid row 7 and the identifier in the row after it, whatever `column` is.
    // The two differ for the master, whose identifier is read as column 9 but written to column 8.
    constexpr int kCheckColumn = 8;
    if (port[tcpSlot(kCheckColumn, master)] == kOff)
        sheet.put(kValueRow, column, kIgnored);
    else
        sheet.putSlot(kValueRow, column, port, 0, tcpSlot(kCheckColumn + 1, master));
}

// A command sheet's columns after the number: the grid's command rows, and on the Ethernet sheet
// the server address the command copies from its node.
struct CommandColumn {
    std::optional<CommandField> field;  // none: NodeIp
};

// An entry at position i describes sheet column i + 2. Both lists have ten entries: the Ethernet
// one has the server address second, the serial one has CheckType before ScanMode instead.
// Captions, fields and cells all read these lists, so a change here reaches them together, but the
// template must follow.
const std::vector<CommandColumn>& commandColumns(bool serialSheet)
{
    using F = CommandField;
    static const std::vector<CommandColumn> ethernet = {
        {F::NodeAddress}, {std::nullopt},  {F::FunctionCode}, {F::RegisterStart}, {F::DataCount},
        {F::ByteCount},   {F::MapAddress}, {F::MapBit},       {F::ByteSwap},      {F::ScanMode}};
    static const std::vector<CommandColumn> serial = {
        {F::NodeAddress}, {F::FunctionCode}, {F::RegisterStart}, {F::DataCount}, {F::ByteCount},
        {F::MapAddress},  {F::MapBit},       {F::ByteSwap},      {F::CheckType}, {F::ScanMode}};
    return serialSheet ? serial : ethernet;
}

const std::vector<NodeRow>& nodeColumns(bool serialSheet)
{
    return serialSheet ? serialNodeTable() : networkNodeTable();
}

// The serial sheet's value row: column c holds grid row c - 1 of the serial port as a Modbus
// master of the KVS-600QT, without the pulse time.
const SerialLayout& serialColumns()
{
    // The model is a constant and not the state's, so the columns do not shift with the project
    // that is open.
    return serialLayout(ModelState{4, 1, 0}, kModbusMaster);
}

// Node rows: the number, then the grid's node rows; the status address and bit only while the
// status is on.
void putNodes(SheetCells& sheet, const CONFIG& port, int portIndex, bool serialSheet)
{
    const std::vector<NodeRow>& columns = nodeColumns(serialSheet);
    for (int i = 0; i < port.nodesInUse(); ++i) {
        const NodeEntry& n = port.nodes[static_cast<size_t>(i)];
        // Node 0 goes to row 7, node 3 to row 10.
        const int row = kFirstNodeRow + i;
        sheet.put(row, 1, std::to_string(i + 1), CellSource::Number, portIndex, i, -1);
        int column = 2;
        for (const NodeRow& r : columns) {
            if (!statusMappingField(r.field) || statusMappingOn(n))
                sheet.put(row, column, nodeFieldText(n, r.field), CellSource::NodeField, portIndex, i,
                          static_cast<int>(r.field));
            // Counted for skipped fields too, otherwise the fields after a switched-off status
            // address and bit would slide into their columns.
            ++column;
        }
    }
}

// Command rows: the number, then the columns. The KV-610QT shows MapAddress as the grid does,
// with the letter H.
void putCommands(std::vector<ExportCell>& out, std::string_view sheetName, const CONFIG& port, int portIndex,
                 bool serialSheet, bool mapAddressWithH)
{
    SheetCells sheet(out, sheetName);
    const std::vector<CommandColumn>& columns = commandColumns(serialSheet);
    for (int j = 0; j < port.commandsInUse(); ++j) {
        const CommandEntry& c = port.commands[static_cast<size_t>(j)];
        // Command 0 goes to row 2, right below the captions.
        const int row = kFirstCommandRow + j;
        sheet.put(row, 1, std::to_string(j + 1), CellSource::Number, portIndex, j, -1);
        int column = 2;
        for (const CommandColumn& col : columns) {
            // The server address has no CommandField, so it is recorded as -1 and told apart by
            // its source CommandNodeIp.
            const int field = col.field ? static_cast<int>(*col.field) : -1;
            if (!col.field)
                sheet.put(row, column, c.nodeIp, CellSource::CommandNodeIp, portIndex, j, -1);
            else if (*col.field == CommandField::MapAddress && mapAddressWithH)
                sheet.put(row, column, withHexSuffix(c.mapAddress), CellSource::CommandField, portIndex, j,
                          field, true);
            else
                sheet.put(row, column, commandFieldText(c, *col.field), CellSource::CommandField, portIndex,
                          j, field);
            ++column;
        }
    }
}

// Fieldbus sheet of the two Modbus TCP layouts.
void putModbusFieldbus(std::vector<ExportCell>& out, const ConfigStore& store)
{
    SheetCells sheet(out, kSheetFieldbus);
    // No cell is made for column 2, the bus address, so the template's own content stays there.
    sheet.put(kValueRow, 1, kProfibus);
    sheet.put(kValueRow, 3, kAdaptiveBaud);
    sheet.put(kValueRow, 4, kSetByProfibusMaster);
    sheet.put(kValueRow, 5, kSetByProfibusMaster);
    sheet.putFieldbus(6, store, FieldbusField::DoubleErrorClear);
}

void kvs600enCells(std::vector<ExportCell>& out, const ConfigStore& store)
{
    SheetCells fieldbus(out, kSheetFieldbus);
    fieldbus.put(kValueRow, 1, kProfibus);
    fieldbus.put(kValueRow, 2, kSetByProfibusMaster);
    fieldbus.put(kValueRow, 3, kSetByProfibusMaster);

    // Column c holds grid row c - 1 of the EtherNet/IP port.
    SheetCells ethernet(out, kSheetEthernet);
    ethernet.put(kValueRow, 1, kEipSlave);
    const std::vector<EipPortRow>& rows = eipPortRows();
    // Starts at row 1 because column 1 already holds the fixed protocol text; row 1 then lands in
    // column 2.
    for (size_t row = 1; row < rows.size(); ++row)
        ethernet.putSlot(kValueRow, static_cast<int>(row) + 1, store.ports[0], 0, rows[row].slot);
}

// The fieldbus sheet and the Ethernet sheet's protocol and address columns, alike in both Modbus
// TCP layouts.
SheetCells startModbusSheets(std::vector<ExportCell>& out, const ConfigStore& store, bool master)
{
    // The fieldbus cells must be appended before any Ethernet cell to keep the sheet order of
    // layoutSheets.
    putModbusFieldbus(out, store);
    SheetCells ethernet(out, kSheetEthernet);
    const CONFIG& port = store.ports[0];
    ethernet.putSlot(kValueRow, 1, port, 0, Slot::Protocol);
    putTcpColumns(ethernet, port, master, 2, 7);
    return ethernet;
}

// Needs the whole State because the columns from 8 on depend on the model as well as on the port.
// The layout is chosen by exportLayoutOf, whose test differs from isKv610qt(), hence the two
// branches below.
void kv610qtCells(std::vector<ExportCell>& out, const State& state)
{
    const ConfigStore& store = state.store();
    const CONFIG& port = store.ports[0];
    // Any protocol other than the slave's is written with the master's slots here; kvs600qtCells
    // divides the other way, taking the slave's slots for whatever is not the master.
    const bool slave = port[Slot::Protocol] == kTcpSlave;

    SheetCells ethernet = startModbusSheets(out, store, !slave);
    if (state.model.isKv610qt()) {
        if (slave) {
            // All ten columns come from the slave's group, grid rows 7 to 16. The master fills the
            // same ten with one fixed "off", five slots and four "忽略".
            putTcpColumns(ethernet, port, false, 8, 17);
        } else {
            ethernet.put(kValueRow, 8, kOff);
            putTcpColumns(ethernet, port, true, 9, 13);
            for (int column = 14; column <= 17; ++column)
                ethernet.put(kValueRow, column, kIgnored);
        }
    } else {
        // A KV-610QT project opened in a KVS-600QT run: the master's unit identifier one column
        // to the left, whatever the protocol.
        ethernet.putSlot(kValueRow, 8, port, 0, tcpSlot(9, true));
        // Column 9 gets the fixed text because the identifier that would stand there has moved to
        // column 8.
        ethernet.put(kValueRow, 9, kOff);
        putTcpColumns(ethernet, port, true, 10, 13);
        if (slave)
            ethernet.putSlot(kValueRow, 14, port, 0, tcpSlot(14, false));
        else
            ethernet.put(kValueRow, 14, kIgnored);
    }
    // Nodes share the Ethernet sheet with the value row, so they go through the same SheetCells
    // and must come after it.
    putNodes(ethernet, port, 0, false);

    putCommands(out, kSheetEthernetCommands, port, 0, false, true);
}

void kvs600qtCells(std::vector<ExportCell>& out, const ConfigStore& store)
{
    const CONFIG& port = store.ports[0];
    const std::string& protocol = port[Slot::Protocol];
    const bool master = protocol == kTcpMaster;

    SheetCells ethernet = startModbusSheets(out, store, master);
    if (master) {
        // The master's identifier goes one column to the left of its grid row, and column 9 then
        // takes a fixed "off".
        putUnitIdOrIgnored(ethernet, 8, port, true);
        ethernet.put(kValueRow, 9, kOff);
        putTcpColumns(ethernet, port, true, 10, 13);
    } else {
        // A protocol that is neither master nor slave still gets the slave's slots in columns 8, 9
        // and 13, but no cell at all in columns 10 to 12 and 14.
        const bool slave = protocol == kTcpSlave;
        putTcpColumns(ethernet, port, false, 8, 8);
        putUnitIdOrIgnored(ethernet, 9, port, false);
        if (slave)
            for (int column = 10; column <= 12; ++column)
                ethernet.put(kValueRow, column, kIgnored);
        putTcpColumns(ethernet, port, false, 13, 13);
        if (slave)
            putTcpColumns(ethernet, port, false, 14, 14);
    }
    putNodes(ethernet, port, 0, false);

    putCommands(out, kSheetEthernetCommands, port, 0, false, false);

    // The serial port is ports[1], and the index 1 passed along with it is what the cells record
    // as their port.
    const CONFIG& serialPort = store.ports[1];
    SheetCells serial(out, kSheetSerial);
    const SerialLayout& layout = serialColumns();
    for (size_t row = 0; row < layout.rows.size(); ++row) {
        const std::optional<Slot> slot = layout.rows[row].slot;
        // The column comes from the row's position, so a row without a slot, or the pulse time,
        // leaves its own column unwritten and does not pull later ones to the left.
        if (slot && *slot != Slot::MasterPulseTime)
            serial.putSlot(kValueRow, static_cast<int>(row) + 1, serialPort, 1, *slot);
    }
    putNodes(serial, serialPort, 1, true);

    putCommands(out, kSheetSerialCommands, serialPort, 1, true, false);
}

}  // namespace

std::vector<std::string_view> ethernetColumnCaptions(ExportLayout layout)
{
    std::vector<std::string_view> out;
    if (layout == ExportLayout::Kvs600en) {
        for (const EipPortRow& r : eipPortRows())
            out.push_back(r.caption);
        return out;
    }
    // The slave's rows; the KV-610QT adds its three register rows.
    for (const TcpPortRow& r : tcpPortRows())
        if (!r.kv610qtOnly || layout == ExportLayout::Kv610qt)
            out.push_back(r.caption);
    return out;
}

// Built from the same list as putCommands, so entry i is the field written to column i + 2.
std::vector<std::optional<CommandField>> commandColumnFields(bool serialSheet)
{
    std::vector<std::optional<CommandField>> out;
    for (const CommandColumn& col : commandColumns(serialSheet))
        out.push_back(col.field);
    return out;
}

std::vector<std::string_view> fieldbusColumnCaptions(ExportLayout layout)
{
    // The row is dereferenced unchecked, so it must exist in the fieldbus table.
    const auto caption = [](int row) { return fieldbusRow(row)->caption; };
    if (layout == ExportLayout::Kvs600en)
        return {caption(0), caption(1), caption(2)};
    // Six captions for columns 1 to 6: the bus address and baud rate are put between table rows 0
    // and 1, which is why row 1 ends up in column 4.
    return {caption(0), kBusAddressCaption, kBusBaudCaption, caption(1), caption(2), caption(3)};
}

std::vector<std::string_view> serialColumnCaptions()
{
    std::vector<std::string_view> out;
    for (const SerialPortRow& r : serialPortTable())
        out.push_back(r.caption);
    return out;
}

std::vector<std::string_view> nodeColumnCaptions(bool serialSheet)
{
    std::vector<std::string_view> out;
    for (const NodeRow& r : nodeColumns(serialSheet))
        out.push_back(r.caption);
    return out;
}

std::vector<std::string_view> commandColumnCaptions(bool serialSheet)
{
    // Commands have no row of their own for the server address, so its caption is borrowed from
    // the node table. If no row matches, an empty caption still holds the column.
    const auto serverIp = [] {
        for (const NodeRow& r : networkNodeTable())
            if (r.field == NodeField::ServerIp)
                return r.caption;
        return std::string_view();
    };
    std::vector<std::string_view> out;
    for (const CommandColumn& col : commandColumns(serialSheet)) {
        if (!col.field) {
            out.push_back(serverIp());
            continue;
        }
        // Each field needs exactly one row in the command table, or the captions after it no
        // longer line up with the columns.
        for (const CommandRow& r : commandTable())
            if (r.field == *col.field)
                out.push_back(r.caption);
    }
    return out;
}

ExportLayout exportLayoutOf(const ModelState& model)
{
    if (model.isKvs600en())
        return ExportLayout::Kvs600en;
    if (model.isModbusTcpGateway() && model.modelVariant == 0)
        return ExportLayout::Kv610qt;
    // Also the fallback for any model the two tests above do not match, so a layout is found for
    // every state.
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

// The order must match the order in which the builders append, and a sheet a builder writes to
// must be listed: the fill opens only these sheets and fails on a cell for another one.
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
    case ExportLayout::Kvs600en: kvs600enCells(out, state.store()); break;
    case ExportLayout::Kv610qt: kv610qtCells(out, state); break;
    case ExportLayout::Kvs600qt: kvs600qtCells(out, state.store()); break;
    }
    return out;
}

}  // namespace tk880
