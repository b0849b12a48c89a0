/*
 * Turns a difference or a finding into the tree item and grid row that show it. Both public
 * functions build the item with the same helper; a difference already carries its row, while a
 * finding names a field that is looked up in the table behind the grid concerned.
 */
#include "ItemPlaces.h"

#include "editor/ItemNames.h"
#include "editor/RowTables.h"
#include "editor/TreeLabels.h"
#include "model/ConfigStore.h"
#include "model/ModelState.h"

namespace tk880 {

namespace {

ItemRef itemOf(const ModelState& model, int port, int node, int command, bool fieldbus)
{
    ItemRef ref;
    // The fieldbus flag or a negative port wins over any node and command number.
    if (fieldbus || port < 0) {
        ref.kind = ItemKind::Fieldbus;
        ref.rootLabel = std::string(kRootFieldbus);
        return ref;
    }
    ref.port = port;
    ref.rootLabel = portName(model, port);
    // Command is tested before node because both numbers can be set: node 3 with command 2 gives
    // command 2, and the node number is dropped.
    if (command > 0) {
        ref.kind = ItemKind::Command;
        ref.number = command;
    } else if (node > 0) {
        ref.kind = ItemKind::Node;
        ref.number = node;
    } else {
        ref.kind = ItemKind::Port;
    }
    return ref;
}

// The grid row of a node's field: the node tables list their rows by field.
int nodeRow(const ModelState& model, int port, std::string_view field)
{
    static constexpr std::pair<std::string_view, NodeField> kFields[] = {
        {"Address", NodeField::Address},      {"ServerIp", NodeField::ServerIp},
        {"StatusEnabled", NodeField::Status}, {"StatusAddress", NodeField::StatusAddress},
        {"StatusBit", NodeField::StatusBit},
    };
    // The two kinds of port have node tables of their own, so the row must come from the right
    // one; a field it does not list gives -1.
    const std::vector<NodeRow>& rows =
        portName(model, port) == kRootSerial ? serialNodeTable() : networkNodeTable();
    for (const auto& [name, f] : kFields)
        if (name == field)
            for (size_t r = 0; r < rows.size(); ++r)
                if (rows[r].field == f)
                    return static_cast<int>(r);
    return -1;
}

// The command table's rows are in the order of the command's text fields.
int commandRowOf(std::string_view field)
{
    const std::vector<CommandRow>& rows = commandTable();
    for (size_t r = 0; r < rows.size(); ++r)
        if (CommandEntry::fieldName(static_cast<int>(rows[r].field)) == field)
            return static_cast<int>(r);
    return -1;
}

// The fieldbus grid shows the rows its model shows, in table order.
int fieldbusRowOf(const ModelState& model, std::string_view field)
{
    int row = 0;
    for (const FieldbusRow& r : fieldbusTable()) {
        // Hidden rows are skipped without being counted: with the second table entry hidden, the
        // third is row 1.
        if (!appliesTo(r.shown, model))
            continue;
        if (fieldbusFieldName(static_cast<int>(r.field)) == field)
            return row;
        ++row;
    }
    return -1;
}

}  // namespace

ItemPlace placeOfDifference(const ModelState& model, const Difference& d)
{
    ItemPlace place;
    if (d.kind == DifferenceKind::Model)
        return place;
    place.item = itemOf(model, d.port, d.node, d.command, d.fieldbus);
    place.row = d.row;
    return place;
}

ItemPlace placeOfFinding(const ModelState& model, int port, int node, int command, std::string_view field)
{
    ItemPlace place;
    place.item = itemOf(model, port, node, command, false);
    // A finding on a port itself matches no branch and keeps row -1, which selects the port alone.
    if (port < 0)
        place.row = fieldbusRowOf(model, field);
    else if (command > 0)
        place.row = commandRowOf(field);
    else if (node > 0)
        place.row = nodeRow(model, port, field);
    return place;
}

}  // namespace tk880
