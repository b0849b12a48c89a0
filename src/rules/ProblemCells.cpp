/*
 * Places the findings of findConfigProblems on the grid rows of the selected item. problemCells
 * keeps the findings whose port, node and command fit the selection, hands the field name to the
 * row finder for that kind of item, and gathers the messages by row. The finders search the
 * editor's own tables and layouts, so no row number is fixed here, and they answer -1 for a field
 * without a row, which drops the finding. The state is only read.
 */
#include "ProblemCells.h"

#include "ConfigProblems.h"

#include "editor/CellRules.h"
#include "editor/PropertyRows.h"
#include "editor/RowTables.h"
#include "model/ConfigStore.h"
#include "model/Slot.h"
#include "model/State.h"

#include "model/StoreTexts.h"

#include <map>

namespace tk880 {

using namespace text;

namespace {

// Goes from the field name to a CommandField and from there to its index in commandTable(), so
// reordering the table needs no change here. A field name missing from the map gets no mark.
int commandRowOf(const std::string& field)
{
    static const std::map<std::string, CommandField> fields = {
        {"NodeAddress", CommandField::NodeAddress},     {"FunctionCode", CommandField::FunctionCode},
        {"RegisterStart", CommandField::RegisterStart}, {"DataCount", CommandField::DataCount},
        {"MapAddress", CommandField::MapAddress},       {"MapBit", CommandField::MapBit},
        {"ByteCount", CommandField::ByteCount},         {"ByteSwap", CommandField::ByteSwap},
        {"CheckType", CommandField::CheckType},         {"ScanMode", CommandField::ScanMode}};
    const auto it = fields.find(field);
    if (it == fields.end())
        return -1;
    const std::vector<CommandRow>& rows = commandTable();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].field == it->second)
            return static_cast<int>(i);
    return -1;
}

int nodeRowOf(const std::string& field, const GridSelection& selection)
{
    const NodeRowLayout layout = nodeRowLayout(CellTarget{
        ItemKind::Node, selection.port, selection.nodeNumber, selection.kind == GridKind::SerialNode});
    // A finding about the address and the server IP together is marked on the address row only.
    if (field == "Address" || field == "Address+ServerIp")
        return layout.address;
    if (field == "ServerIp")
        return layout.serverIp;
    if (field == "StatusAddress")
        return layout.statusAddress;
    if (field == "StatusBit")
        return layout.statusBit;
    return -1;
}

int fieldbusRowOf(const std::string& field)
{
    const std::vector<FieldbusRow>& rows = fieldbusTable();
    // The names come from fieldbusFieldName for each row, so they are compared with the finding's
    // text without a second list to maintain.
    for (size_t i = 0; i < rows.size(); ++i)
        if (fieldbusFieldName(static_cast<int>(rows[i].field)) == field)
            return static_cast<int>(i);
    return -1;
}

// The row showing `slot` on the port, as the port's layout places it.
int portRowOf(const State& state, int port, const std::string& field)
{
    const ModelState& model = state.model;
    // The port is used as an index without a check, so it has to be one that exists.
    const CONFIG& c = state.store().ports[static_cast<size_t>(port)];
    // A row without a slot never matches, whatever the field name is.
    const auto is = [&](const std::optional<Slot>& slot) {
        return slot && slotName(static_cast<int>(*slot)) == field;
    };
    // The order of the branches matters: a serial gateway uses its protocol's layout for every
    // port, while the next two models have a table of their own for port 0 only and share the last
    // branch for their other ports.
    if (model.isSerialGateway()) {
        const std::vector<SerialRow>& rows = serialLayout(model, c[Slot::Protocol]).rows;
        for (size_t i = 0; i < rows.size(); ++i)
            if (is(rows[i].slot))
                return static_cast<int>(i);
    } else if (model.isKvs600en() && port == 0) {
        const std::vector<EipPortRow>& rows = eipPortRows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (is(rows[i].slot))
                return static_cast<int>(i);
    } else if (model.isModbusTcpGateway() && port == 0) {
        const std::vector<TcpPortRow>& rows = tcpPortRows();
        // One row can stand for two slots. With Protocol equal to kTcpMaster the master slot is
        // compared, with any other value the slave slot.
        for (size_t i = 0; i < rows.size(); ++i)
            if (is(c[Slot::Protocol] == kTcpMaster ? rows[i].masterSlot : rows[i].slaveSlot))
                return static_cast<int>(i);
    } else {
        const std::vector<GatewaySerialRow>& rows = gatewaySerialRows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (is(rows[i].slot))
                return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

std::vector<ProblemCell> problemCells(const State& state, const GridSelection& selection)
{
    // Keyed by row, so several findings on one row merge and the result comes out in row order.
    std::map<int, std::string> byRow;
    if (selection.kind == GridKind::None)
        return {};
    // A row the item's layout leaves empty shows no value to mark.
    const GridContent shown = propertyRows(state, selection);
    for (const ConfigProblem& p : findConfigProblems(state)) {
        int row = -1;
        switch (selection.kind) {
        case GridKind::Fieldbus:
            // Port -1 marks a finding that belongs to the fieldbus side and not to a port.
            if (p.port == -1)
                row = fieldbusRowOf(p.field);
            break;
        case GridKind::EthernetPort:
        case GridKind::SerialPort:
            // Node 0 and command 0 mean the port itself; without this test a node's or command's
            // finding could land on a port row.
            if (p.port == selection.port && p.node == 0 && p.command == 0)
                row = portRowOf(state, p.port, p.field);
            break;
        case GridKind::NetworkNode:
        case GridKind::SerialNode:
            if (p.port == selection.port && p.node == selection.nodeNumber && p.command == 0)
                row = nodeRowOf(p.field, selection);
            break;
        case GridKind::Command:
            // Port and command number are enough to pick the command here; the finding's node is
            // not compared.
            if (p.port == selection.port && p.command == selection.commandNumber)
                row = commandRowOf(p.field);
            break;
        case GridKind::None: break;
        }
        // The range is tested first, so caption and value are only asked for rows inside the grid.
        if (row < 0 || row >= kGridRows || (shown.caption(row).empty() && shown.value(row).empty()))
            continue;
        std::string& text = byRow[row];
        // A message already contained in the row's text is not added again: A, B, A gives the two
        // lines A and B.
        if (text.find(p.message) == std::string::npos)
            text += (text.empty() ? "" : "\n") + p.message;
    }
    std::vector<ProblemCell> out;
    for (auto& [row, message] : byRow)
        out.push_back({row, std::move(message)});
    return out;
}

}  // namespace tk880
