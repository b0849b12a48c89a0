/*
 * Finds the differences between two configurations and words each as a place with its text before
 * and after. A Comparer walks the model, the fieldbus settings and then the slots, nodes and
 * commands port by port, comparing most values as a link reads them rather than as they are
 * spelled. Each entry gets a key made of its path, such as p0|n5|c2. compareConfigurations walks
 * the full configurations, then copies reduced to what each link carries, and uses the keys to
 * tell which entries concern the project alone. compareWithGateway walks just the reduced copies
 * for one link.
 */
#include "ConfigCompare.h"

#include "editor/GridSelection.h"
#include "editor/ItemNames.h"
#include "editor/PropertyRows.h"
#include "editor/RowTables.h"
#include "editor/TreeLabels.h"
#include "model/CommandRecord.h"
#include "model/MapAddress.h"
#include "model/State.h"
#include "model/StoreTexts.h"
#include "model/TextNumber.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <optional>
#include <unordered_set>

namespace tk880 {

namespace {

constexpr std::string_view kArrow = " → ";
constexpr std::string_view kEmptyValue = "（空）";

// An empty text does not count as digits, which keeps it from passing as a number and makes an
// address with an empty octet, such as "1..2.3", fail.
bool allDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The last digit stays, so "000" becomes "0" and not an empty text, which would compare equal to a
// value that is not set.
std::string withoutLeadingZeros(std::string_view digits)
{
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    return std::string(digits);
}

// The cast is needed because isxdigit is undefined for negative values, which the bytes of Chinese
// text have where char is signed.
bool isHexDigit(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// A text as the link reads it: numbers without their leading zeros, dotted addresses octet by
// octet, "-1" as not set, a grid's "14H" as the hexadecimal number it shows.
std::string gatewayValue(std::string_view text)
{
    const std::string_view s = trimmed(text);
    // Unset and empty both give an empty text, so a change from one to the other is no difference.
    if (s == text::kUnsetAddress)
        return {};
    // "007" and "7" both give "7". The number stays text, so a long run of digits cannot overflow.
    if (allDigits(s))
        return withoutLeadingZeros(s);
    // A lone "H" is too short and stays plain text. For "14H" the digits "14" go through the map
    // address parser, and the leading "h" keeps the result apart from the decimal text "14".
    if (s.size() > 1 && (s.back() == 'H' || s.back() == 'h')) {
        const std::string_view digits = s.substr(0, s.size() - 1);
        if (std::all_of(digits.begin(), digits.end(), isHexDigit))
            return "h" + MapAddress::textOf(MapAddress::lenient(digits));
    }
    if (std::count(s.begin(), s.end(), '.') == 3) {
        std::string out;
        size_t start = 0;
        bool quad = true;
        for (int part = 0; part < 4 && quad; ++part) {
            const size_t end = part < 3 ? s.find('.', start) : s.size();
            const std::string_view octet = s.substr(start, end - start);
            // A part that is not all digits ends the loop, and the half-built text is dropped in
            // favour of the trimmed original. The size of an octet is not checked, so "999" passes
            // as digits.
            quad = allDigits(octet);
            if (part)
                out += '.';
            out += withoutLeadingZeros(octet);
            start = end + 1;
        }
        if (quad)
            return out;
    }
    return std::string(s);
}

// Gives bare digits to the map address parser too, where gatewayValue would keep them as a decimal
// number. It is for fields known to hold map addresses.
std::string mappingValue(std::string_view text)
{
    return "h" + MapAddress::textOf(MapAddress::lenient(trimmed(text)));
}

// A command value as its record carries it: the number the link reads from the text, so an empty
// register start is the 0 it is sent as. Texts no record field holds compare as they are read.
std::string commandValue(CommandField field, std::string_view text)
{
    // The switch gives the name under which the record table lists the field; that table then
    // decides how the text is read. A field without a case here is compared by gatewayValue.
    std::string_view name;
    switch (field) {
    case CommandField::FunctionCode: name = "FunctionCode"; break;
    case CommandField::RegisterStart: name = "RegisterStart"; break;
    case CommandField::DataCount: name = "DataCount"; break;
    case CommandField::MapAddress: name = "MapAddress"; break;
    case CommandField::MapBit: name = "MapBit"; break;
    case CommandField::ScanMode: name = "ScanMode"; break;
    default: return gatewayValue(text);
    }
    for (const RecordField& f : kCommandRecordFields) {
        if (f.name != name)
            continue;
        if (f.value == RecordValue::Hexadecimal)
            return mappingValue(text);
        if (f.value == RecordValue::Decimal)
            return std::to_string(leadingDecimal(trimmed(text)));
        // Exactly the fast scan text gives 0; anything else, an empty text included, gives 1. Two
        // different texts that are both not the fast one therefore compare equal.
        if (f.value == RecordValue::ScanMode)
            return text == text::kFastScan ? "0" : "1";
    }
    // Reached when the table has no field of that name, or lists it with another kind of value
    // than the three above.
    return gatewayValue(text);
}

// The marker keeps both sides of an arrow visible when a value was empty. It is for display and
// must not go into a comparison.
std::string shown(std::string_view text)
{
    return text.empty() ? std::string(kEmptyValue) : std::string(text);
}

std::string copyMappingShown(std::string_view stored)
{
    return shown(mapAddressDisplay(stored));
}

bool portShown(const ModelState& model, int port)
{
    return portName(model, port) != "端口" + std::to_string(port + 1);
}

bool isEthernetRoot(const ModelState& model, int port)
{
    return portName(model, port) == kRootEthernet;
}

// A difference with the key that finds it again in the comparison of what the links carry.
// A hidden one is of a value no grid row shows: it is reported only where a link carries it.
struct Entry {
    Difference d;
    // The path of the item joined with '|', for example p0|n5|c2|caption. compareConfigurations
    // cuts it at each '|' to find the enclosing items, so a new kind of entry must extend its
    // parent's key in the same way.
    std::string key;
    bool hidden = false;
};

// The fieldbus grid row of a field, -1 where the model's grid has none.
int fieldbusGridRow(const ModelState& model, FieldbusField field)
{
    // The result is an index into the whole table, counting rows that do not apply to this model.
    // fieldbusValueShown relies on that when it indexes the table with it.
    const std::vector<FieldbusRow>& rows = fieldbusTable();
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r].field == field && appliesTo(rows[r].shown, model))
            return static_cast<int>(r);
    return -1;
}

// Whether the model's fieldbus grid shows the field's own text (not a fixed one).
bool fieldbusValueShown(const ModelState& model, FieldbusField field)
{
    const int row = fieldbusGridRow(model, field);
    return row >= 0 && fieldbusTable()[static_cast<size_t>(row)].fixedText.empty();
}

// The slots whose text a port's grid shows on a captioned row, as compareGrids reads them.
std::array<bool, kSlotCount> shownSlots(const ModelState& model, const CONFIG& c, int port)
{
    // Starts with no slot shown. An Ethernet port whose protocol is none of the three below keeps
    // it so, and its slot differences are then reported as hidden ones.
    std::array<bool, kSlotCount> shownSlot{};
    const auto mark = [&](Slot s) { shownSlot[static_cast<size_t>(s)] = true; };
    const std::string& protocol = c[Slot::Protocol];
    if (isEthernetRoot(model, port)) {
        if (protocol == text::kTcpMaster || protocol == text::kTcpSlave) {
            for (const TcpPortRow& r : tcpPortRows()) {
                // Master and slave can show different slots on the same row, or none, so the
                // protocol picks which of the two is marked.
                const std::optional<Slot> slot = protocol == text::kTcpMaster ? r.masterSlot : r.slaveSlot;
                if (slot && (!r.kv610qtOnly || model.isKv610qt()))
                    mark(*slot);
            }
        } else if (protocol == text::kEipSlave) {
            for (const EipPortRow& r : eipPortRows())
                mark(r.slot);
        }
        return shownSlot;
    }
    // The layout depends on the protocol, so the two sides of a comparison can show different
    // slots of the same port.
    const std::vector<SerialRow>& rows = serialLayout(model, protocol).rows;
    // The index ties the layout row to its caption. A row without a caption is not marked, because
    // compareGrids skips rows with an empty caption and the difference would otherwise be lost.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].slot && rows[i].show != SerialShow::OtherInterface && serialPortRow(static_cast<int>(i)))
            mark(*rows[i].slot);
    return shownSlot;
}

// The caption a slot no row of the port's grid shows now is named by: a row that shows it under
// another protocol, or the name the checks give it.
std::string slotCaption(const ModelState& model, int port, Slot slot)
{
    // The first row that names the slot wins. An Ethernet port with no match goes on to the serial
    // layouts and at last to the slot's own name, so there is a fallback in each case.
    if (isEthernetRoot(model, port)) {
        for (const TcpPortRow& r : tcpPortRows())
            if (r.masterSlot == slot || r.slaveSlot == slot)
                return std::string(r.caption);
        for (const EipPortRow& r : eipPortRows())
            if (r.slot == slot)
                return std::string(r.caption);
    }
    for (std::string_view protocol : text::kSerialProtocols) {
        const std::vector<SerialRow>& rows = serialLayout(model, protocol).rows;
        for (size_t i = 0; i < rows.size(); ++i) {
            const SerialPortRow* caption = serialPortRow(static_cast<int>(i));
            if (caption && rows[i].slot == slot && rows[i].show != SerialShow::OtherInterface)
                return std::string(caption->caption);
        }
    }
    return std::string(slotName(static_cast<int>(slot)));
}

// The commands of one node, in table order, matched by the node's key.
struct NodeGroup {
    // Unique among the groups of one port, which lets compareNodes match the two sides by this
    // text alone.
    std::string key;
    int number = 0;  // in the node table; 0 for commands whose node is not in the table
    std::string label;
    std::string address;  // as the link names the node: its address, and its server on Ethernet
    std::string serverIp;
    std::vector<int> commands;  // 1-based command numbers
};

std::string nodeKey(const ModelState& model, int port, std::string_view address, std::string_view ip)
{
    std::string key = gatewayValue(address);
    if (isEthernetRoot(model, port))
        key += "@" + gatewayValue(ip);
    return key;
}

std::vector<NodeGroup> nodeGroups(const ConfigSnapshot& state, int port)
{
    const CONFIG& c = state.store().ports[static_cast<size_t>(port)];
    std::vector<NodeGroup> groups;
    // The pointer is good until the next push_back, which may move the groups.
    const auto find = [&](const std::string& key) -> NodeGroup* {
        for (NodeGroup& g : groups)
            if (g.key == key)
                return &g;
        return nullptr;
    };
    for (int i = 0; i < c.nodesInUse(); ++i) {
        const NodeEntry& n = c.nodes[static_cast<size_t>(i)];
        std::string key = nodeKey(state.model, port, n.address, n.serverIp);
        // A second node of the same address stays an item of its own.
        for (int copy = 2; find(key); ++copy)
            key = nodeKey(state.model, port, n.address, n.serverIp) + "#" + std::to_string(copy);
        groups.push_back({key,
                          i + 1,
                          nodeName(c, i + 1),
                          n.address,
                          isEthernetRoot(state.model, port) ? n.serverIp : std::string(),
                          {}});
    }
    // Nodes are grouped before commands, so a command finds its table entry if there is one. Going
    // through the table in order keeps each group's commands in order too, which compareNode needs
    // to pair them by position.
    for (int j = 0; j < c.commandsInUse(); ++j) {
        const CommandEntry& command = c.commands[static_cast<size_t>(j)];
        const std::string key = nodeKey(state.model, port, command.nodeAddress, command.nodeIp);
        NodeGroup* g = find(key);
        // The first command of an unknown node creates a group with number 0, and later commands
        // with the same key join it.
        if (!g) {
            const std::string ip = isEthernetRoot(state.model, port) ? command.nodeIp : std::string();
            groups.push_back({key, 0, nodeLabel(command.nodeAddress, ip), command.nodeAddress, ip, {}});
            g = &groups.back();
        }
        g->commands.push_back(j + 1);
    }
    return groups;
}

// Walks two configurations once and collects the entries. It keeps references to the snapshots,
// which must outlive it and stay unchanged during the run. An object is meant for a single run,
// because run hands its list away, while valueKeys can still be read afterwards.
class Comparer {
public:
    // `names` (the first side as the user keeps it) names the nodes where `a` is a copy reduced to
    // what a link carries.
    Comparer(const ConfigSnapshot& a, const ConfigSnapshot& b, const ConfigSnapshot* names = nullptr)
        : a_(a), b_(b), names_(names)
    {}

    std::vector<Entry> run()
    {
        compareModel();
        compareFieldbus();
        for (int p = 0; p < kPortCount; ++p)
            comparePort(p);
        // The list is a member, so without the move it would be copied.
        return std::move(out_);
    }

    // The fieldbus fields and port slots found different, shown or not: where a link's copies
    // differ in one, the link carries it, whatever row shows it there.
    const std::unordered_set<std::string>& valueKeys() const { return valueKeys_; }

private:
    void add(Difference d, std::string key, bool hidden = false)
    {
        // While a port that the tree does not show is compared, whatever is added becomes hidden,
        // so the comparing methods need not know about it.
        out_.push_back({std::move(d), std::move(key), hidden || hiddenPort_});
    }

    void compareModel()
    {
        const ModelState& ma = a_.model;
        const ModelState& mb = b_.model;
        Difference d;
        d.kind = DifferenceKind::Model;
        // Different numbers can share one title. Then the title would show no change, so the
        // second branch prints the three numbers instead.
        if (modelTitle(ma) != modelTitle(mb)) {
            d.field = "型号";
            d.before = modelTitle(ma);
            d.after = modelTitle(mb);
        } else if (ma.deviceType != mb.deviceType || ma.modelVariant != mb.modelVariant ||
                   ma.modelFlag != mb.modelFlag) {
            const auto mode = [](const ModelState& m) {
                return "设备类型" + std::to_string(m.deviceType) + " 变体" + std::to_string(m.modelVariant) +
                       " 标志" + std::to_string(m.modelFlag);
            };
            d.field = "模式";
            d.before = mode(ma);
            d.after = mode(mb);
        } else {
            return;
        }
        // Both branches use the same key, so at most one entry tells of the model. The comparison
        // goes on with the rest either way.
        add(std::move(d), "model");
    }

    // Rows of two grids, matched by caption (the same row where the layouts agree).
    void compareGrids(const GridContent& ga, const GridContent& gb, int port, bool fieldbus,
                      const std::string& place, const std::string& keyPrefix)
    {
        // Marks the rows of gb that already have a partner, so a caption that occurs twice is
        // paired one to one.
        std::array<bool, kGridRows> used{};
        const auto emit = [&](int row, const std::string& caption, const std::string& before,
                              const std::string& after) {
            Difference d;
            d.port = port;
            d.fieldbus = fieldbus;
            d.row = row;
            d.place = place;
            d.field = caption;
            d.before = shown(before);
            d.after = shown(after);
            // The key holds the caption and not the row, so a setting is found again even if it
            // sits on another row in the reduced copies.
            add(std::move(d), keyPrefix + "|" + caption);
        };
        for (int r = 0; r < kGridRows; ++r) {
            const std::string& caption = ga.caption(r);
            if (caption.empty())
                continue;
            // The same row is tried first, then the first free row with that caption. A caption on
            // row 3 of ga and row 5 of gb fails the first test and is found by the scan at 5.
            int match = -1;
            if (gb.caption(r) == caption && !used[static_cast<size_t>(r)])
                match = r;
            for (int s = 0; s < kGridRows && match < 0; ++s)
                if (!used[static_cast<size_t>(s)] && gb.caption(s) == caption)
                    match = s;
            if (match < 0) {
                emit(r, caption, ga.value(r), {});
                continue;
            }
            used[static_cast<size_t>(match)] = true;
            // The values are compared in their normalised form but printed as stored, so "05"
            // against "5" gives no entry.
            if (gatewayValue(ga.value(r)) != gatewayValue(gb.value(match)))
                emit(r, caption, ga.value(r), gb.value(match));
        }
        // Rows of gb left without a partner are reported last, with an empty text before and with
        // their row in gb.
        for (int s = 0; s < kGridRows; ++s)
            if (!used[static_cast<size_t>(s)] && !gb.caption(s).empty())
                emit(s, gb.caption(s), {}, gb.value(s));
    }

    void compareFieldbus()
    {
        // Equal settings are not enough to stop here, because the model decides which rows the
        // grid has.
        if (a_.store().fieldbus == b_.store().fieldbus && sameModel())
            return;
        compareGrids(fieldbusRows(gridState(a_, gridA_)), fieldbusRows(gridState(b_, gridB_)), -1, true,
                     std::string(kRootFieldbus), "fieldbus");
        // A value the grid shows as a fixed text, or not at all, still travels on a link.
        const FIELDBUS& fa = a_.store().fieldbus;
        const FIELDBUS& fb = b_.store().fieldbus;
        for (int i = 0; i < kFieldbusFieldCount; ++i) {
            const auto f = static_cast<FieldbusField>(i);
            if (gatewayValue(fa[f]) == gatewayValue(fb[f]))
                continue;
            const std::string key = "fieldbus|" + std::string(fieldbusFieldName(i));
            // Recorded before the test for shown rows. A field hidden in the full comparison has
            // this key there, while the reduced copies may show it in a grid under a caption key;
            // this record still lets the two be matched.
            valueKeys_.insert(key);
            // If either grid shows the field, compareGrids has already dealt with it and a second
            // entry would repeat it.
            if (fieldbusValueShown(a_.model, f) || fieldbusValueShown(b_.model, f))
                continue;
            Difference d;
            d.fieldbus = true;
            // This is -1 when the first side's grid has no row for the field.
            d.row = fieldbusGridRow(a_.model, f);
            d.place = std::string(kRootFieldbus);
            d.field = std::string(fieldbusCaption(f));
            d.before = shown(fa[f]);
            d.after = shown(fb[f]);
            add(std::move(d), key, true);
        }
    }

    // The port's slots that neither grid shows, compared as the link reads them.
    void compareHiddenSlots(int port, const std::string& place, const std::string& pk)
    {
        const CONFIG& ca = a_.store().ports[static_cast<size_t>(port)];
        const CONFIG& cb = b_.store().ports[static_cast<size_t>(port)];
        std::array<bool, kSlotCount> shownA{};
        std::array<bool, kSlotCount> shownB{};
        // For a hidden port both arrays stay false, so each slot that differs is reported.
        if (!hiddenPort_) {
            shownA = shownSlots(a_.model, ca, port);
            shownB = shownSlots(b_.model, cb, port);
        }
        for (int i = 0; i < kSlotCount; ++i) {
            const auto k = static_cast<size_t>(i);
            if (gatewayValue(ca.slots[k]) == gatewayValue(cb.slots[k]))
                continue;
            const std::string key = pk + "|" + std::string(slotName(i));
            // Recorded even if a grid shows the slot, for the same reason as with the fieldbus
            // fields.
            valueKeys_.insert(key);
            if (shownA[k] || shownB[k])
                continue;
            Difference d;
            d.port = port;
            d.place = place;
            d.field = slotCaption(a_.model, port, static_cast<Slot>(i));
            d.before = shown(unsetAsEmpty(ca.slots[k]));
            d.after = shown(unsetAsEmpty(cb.slots[k]));
            add(std::move(d), key, true);
        }
    }

    // Compares the three numbers and not the title, since two models with one title can still lay
    // out their grids differently.
    bool sameModel() const
    {
        return a_.model.deviceType == b_.model.deviceType && a_.model.modelVariant == b_.model.modelVariant &&
               a_.model.modelFlag == b_.model.modelFlag;
    }

    // The grid's rows are read from a run's state: a scratch one holding the configuration, made
    // only when a grid is compared.
    static const State& gridState(const ConfigSnapshot& s, std::unique_ptr<State>& scratch)
    {
        // Made at the first request and used again for the fieldbus and each later port. It would
        // not follow a later change of the snapshot.
        if (!scratch) {
            scratch = std::make_unique<State>();
            scratch->restore(s);
        }
        return *scratch;
    }

    GridContent portRows(const State& s, int port) const
    {
        GridSelection sel;
        sel.kind = isEthernetRoot(s.model, port) ? GridKind::EthernetPort : GridKind::SerialPort;
        sel.port = port;
        return propertyRows(s, sel);
    }

    void comparePort(int port)
    {
        // Each side is judged by its own model, so a change of model can make a port appear or
        // vanish.
        const bool inA = portShown(a_.model, port);
        const bool inB = portShown(b_.model, port);
        const std::string pk = "p" + std::to_string(port);
        if (!inA && !inB) {
            // A port the tree does not show can still travel in an image (the KV-610QT's second
            // port in the fixed one): what differs there is reported where a link carries it.
            if (a_.store().ports[static_cast<size_t>(port)] == b_.store().ports[static_cast<size_t>(port)])
                return;
            // Must be cleared again before returning, or the entries of the ports after this one
            // would be marked hidden as well.
            hiddenPort_ = true;
            const std::string place = portName(a_.model, port);
            compareHiddenSlots(port, place, pk);
            compareNodes(port, place, pk);
            hiddenPort_ = false;
            return;
        }
        if (inA != inB) {
            // A port that one side lacks is a single entry with the bare port key. Its slots and
            // nodes are not listed, and isCarried counts anything below that key as carried with
            // it.
            Difference d;
            d.kind = inA ? DifferenceKind::Removed : DifferenceKind::Added;
            d.port = port;
            d.place = portName(inA ? a_.model : b_.model, port);
            add(std::move(d), pk);
            return;
        }
        const CONFIG& ca = a_.store().ports[static_cast<size_t>(port)];
        const CONFIG& cb = b_.store().ports[static_cast<size_t>(port)];
        const std::string place = portName(a_.model, port);
        if (ca == cb && sameModel())
            return;
        // When just nodes or commands differ, the grids are skipped, which can also save building
        // the scratch states.
        if (!(ca.slots == cb.slots && sameModel())) {
            compareGrids(portRows(gridState(a_, gridA_), port), portRows(gridState(b_, gridB_), port), port,
                         false, place, pk);
            compareHiddenSlots(port, place, pk);
        }
        compareNodes(port, place, pk);
    }

    void compareNodes(int port, const std::string& place, const std::string& pk)
    {
        std::vector<NodeGroup> ga = nodeGroups(a_, port);
        std::vector<NodeGroup> gb = nodeGroups(b_, port);
        // The labels are replaced on both sides. A group whose key is in the project takes the
        // project's label; another keeps the one made from its address and server.
        if (names_) {
            const std::vector<NodeGroup> named = nodeGroups(*names_, port);
            // A node the project does not have is named as an upload names it.
            for (std::vector<NodeGroup>* side : {&ga, &gb})
                for (NodeGroup& g : *side) {
                    g.label = nodeLabel(g.address, g.serverIp);
                    for (const NodeGroup& n : named)
                        if (n.key == g.key)
                            g.label = n.label;
                }
        }
        // Removed and changed nodes come in the order of the first side, then the nodes that only
        // the second side has. An address that changed gives a new key, so it appears as one node
        // removed and one added.
        std::vector<bool> matched(gb.size(), false);
        for (const NodeGroup& na : ga) {
            const auto it =
                std::find_if(gb.begin(), gb.end(), [&](const NodeGroup& g) { return g.key == na.key; });
            if (it == gb.end()) {
                wholeNode(DifferenceKind::Removed, port, place, pk, na);
                continue;
            }
            matched[static_cast<size_t>(it - gb.begin())] = true;
            compareNode(port, place, pk, na, *it);
        }
        for (size_t i = 0; i < gb.size(); ++i)
            if (!matched[i])
                wholeNode(DifferenceKind::Added, port, place, pk, gb[i]);
    }

    void wholeNode(DifferenceKind kind, int port, const std::string& place, const std::string& pk,
                   const NodeGroup& g)
    {
        Difference d;
        d.kind = kind;
        d.port = port;
        d.node = g.number;
        d.place = place + " / " + g.label;
        // The commands of the node are only counted, not listed. Without commands the field stays
        // empty and line() ends after the verb.
        if (!g.commands.empty())
            d.field = "（" + std::to_string(g.commands.size()) + "条命令）";
        add(std::move(d), pk + "|n" + g.key);
    }

    void compareNode(int port, const std::string& place, const std::string& pk, const NodeGroup& na,
                     const NodeGroup& nb)
    {
        const CONFIG& ca = a_.store().ports[static_cast<size_t>(port)];
        const CONFIG& cb = b_.store().ports[static_cast<size_t>(port)];
        const std::string nodePlace = place + " / " + na.label;
        const std::string nk = pk + "|n" + na.key;
        const auto emit = [&](int row, std::string caption, std::string before, std::string after) {
            Difference d;
            d.port = port;
            d.node = na.number;
            d.row = row;
            d.place = nodePlace;
            // The key must be built before the caption is moved into the field, as the move leaves
            // the caption unspecified.
            std::string key = nk + "|" + caption;
            d.field = std::move(caption);
            d.before = shown(before);
            d.after = shown(after);
            add(std::move(d), std::move(key));
        };
        // Node numbers start at 1, so the table index is one less. Groups with number 0 have no
        // entry to compare and must not get here.
        if (na.number && nb.number) {
            const NodeEntry& a = ca.nodes[static_cast<size_t>(na.number - 1)];
            const NodeEntry& b = cb.nodes[static_cast<size_t>(nb.number - 1)];
            if (!(a == b)) {
                // The name is compared as it is spelled, not through gatewayValue, so "01" and "1"
                // are different names. It has no grid row, hence the -1.
                if (a.name != b.name)
                    emit(-1, "名称", a.name, b.name);
                const bool serialRoot = portName(a_.model, port) == kRootSerial;
                const std::vector<NodeRow>& rows = serialRoot ? serialNodeTable() : networkNodeTable();
                for (size_t r = 0; r < rows.size(); ++r) {
                    const NodeField f = rows[r].field;
                    const std::string& ta = nodeFieldText(a, f);
                    const std::string& tb = nodeFieldText(b, f);
                    // The status address is a map address and is read and printed as one; the
                    // other fields go through gatewayValue.
                    const bool mapping = f == NodeField::StatusAddress;
                    if (mapping ? mappingValue(ta) != mappingValue(tb) : gatewayValue(ta) != gatewayValue(tb))
                        emit(static_cast<int>(r), std::string(rows[r].caption),
                             mapping ? mapAddressDisplay(ta) : unsetAsEmpty(ta),
                             mapping ? mapAddressDisplay(tb) : unsetAsEmpty(tb));
                }
            }
        } else if (na.number != nb.number) {
            // Commands of a node the table does not hold on one side.
            Difference d;
            // The numbers differ and at least one is 0, so exactly one side has the table entry.
            // If the first side has it, it was removed; otherwise it was added. Two groups that
            // both have number 0 give no entry here.
            d.kind = na.number ? DifferenceKind::Removed : DifferenceKind::Added;
            d.port = port;
            d.node = na.number ? na.number : nb.number;
            d.place = nodePlace;
            d.field = "节点";
            add(std::move(d), nk + "|entry");
        }
        // Commands are paired by their position within the node, not by content. With 3 commands
        // against 4, positions 0 to 2 are compared and position 3 is added; a command inserted at
        // the front therefore shows as changes in the later pairs and one addition at the end.
        const size_t both = std::min(na.commands.size(), nb.commands.size());
        for (size_t k = 0; k < both; ++k)
            compareCommand(port, na, ca.commands[static_cast<size_t>(na.commands[k] - 1)], na.commands[k],
                           cb.commands[static_cast<size_t>(nb.commands[k] - 1)], nb.commands[k],
                           nk + "|c" + std::to_string(k));
        // Counting goes on from the last pair, so these keys cannot collide with those of the
        // compared commands.
        for (size_t k = both; k < na.commands.size(); ++k)
            wholeCommand(DifferenceKind::Removed, port, nodePlace, na.number, ca, na.commands[k],
                         nk + "|c" + std::to_string(k));
        // Uses the label and number of the second side, where the added command lives.
        for (size_t k = both; k < nb.commands.size(); ++k)
            wholeCommand(DifferenceKind::Added, port, place + " / " + nb.label, nb.number, cb, nb.commands[k],
                         nk + "|c" + std::to_string(k));
    }

    // Reports a command as one entry, told by its label and map address. The number starts at 1
    // and must be one in use in the configuration passed along with it.
    void wholeCommand(DifferenceKind kind, int port, const std::string& nodePlace, int node, const CONFIG& c,
                      int number, std::string key)
    {
        const CommandEntry& command = c.commands[static_cast<size_t>(number - 1)];
        Difference d;
        d.kind = kind;
        d.port = port;
        d.node = node;
        d.command = number;
        d.place = nodePlace + " / " + commandLabel(command, number);
        d.field = "映射地址 " + copyMappingShown(command.mapAddress);
        add(std::move(d), std::move(key));
    }

    void compareCommand(int port, const NodeGroup& na, const CommandEntry& a, int numberA,
                        const CommandEntry& b, int numberB, const std::string& key)
    {
        if (a == b && numberA == numberB && sameModel())
            return;
        const std::string place =
            portName(a_.model, port) + " / " + na.label + " / " + commandLabel(a, numberA);
        // The same position within the node can have another number in the port's table: a node's
        // second command may be 4 on one side and 6 on the other. The move is an entry of its own,
        // and the fields are still compared after it.
        if (numberA != numberB) {
            Difference d;
            d.kind = DifferenceKind::Moved;
            d.port = port;
            d.node = na.number;
            d.command = numberA;
            d.otherCommand = numberB;
            d.place = place;
            d.field = "移动";
            d.before = "命令" + std::to_string(numberA);
            d.after = "命令" + std::to_string(numberB);
            add(std::move(d), key + "|moved");
        }
        if (a == b && sameModel())
            return;
        const std::vector<CommandRow>& rows = commandTable();
        for (size_t r = 0; r < rows.size(); ++r) {
            const CommandField f = rows[r].field;
            if (f == CommandField::NodeAddress)
                continue;  // the node they are matched by
            const std::string& ta = commandFieldText(a, f);
            const std::string& tb = commandFieldText(b, f);
            const bool mapping = f == CommandField::MapAddress;
            // Decides by the value the record would carry, so two spellings of one value are
            // passed over, while the texts below are shown from what is stored.
            if (commandValue(f, ta) == commandValue(f, tb))
                continue;
            Difference d;
            d.port = port;
            d.node = na.number;
            d.command = numberA;
            d.otherCommand = numberB;
            d.row = static_cast<int>(r);
            d.place = place;
            // The caption shown depends on the model, but the key below takes the one from the
            // table, so it stays the same whatever is displayed.
            d.field = f == CommandField::ByteSwap && a_.model.isProfibusSerialGateway()
                          ? std::string(kWordMappingCaption)
                          : std::string(rows[r].caption);
            d.before = mapping ? copyMappingShown(ta) : shown(unsetAsEmpty(ta));
            d.after = mapping ? copyMappingShown(tb) : shown(unsetAsEmpty(tb));
            add(std::move(d), key + "|" + std::string(rows[r].caption));
        }
    }

    const ConfigSnapshot& a_;
    const ConfigSnapshot& b_;
    // Null when the labels already come from configurations that hold the names.
    const ConfigSnapshot* names_;
    // Filled whether or not a grid shows the value, and keyed by field or slot name instead of
    // caption.
    std::unordered_set<std::string> valueKeys_;
    bool hiddenPort_ = false;  // comparing a port the tree does not show
    // The scratch states for the two sides; empty until a grid is needed.
    std::unique_ptr<State> gridA_;
    std::unique_ptr<State> gridB_;
    std::vector<Entry> out_;
};

// The grid's rows are read from a run's state: a scratch one holding the configuration.
std::unique_ptr<State> copyOf(const ConfigSnapshot& s)
{
    auto copy = std::make_unique<State>();
    copy->restore(s);
    return copy;
}

// The reduction works on a copy, so the caller's configuration stays whole and can be reduced
// again for another link.
std::unique_ptr<State> forgotten(const ConfigSnapshot& s, LinkKind link)
{
    std::unique_ptr<State> copy = copyOf(s);
    forgetUncarried(*copy, link);
    return copy;
}

}  // namespace

// The switch has no default label, so a compiler that checks enumerations can point out a new
// kind. A value outside the enumeration gives an empty text.
std::string_view Difference::kindName() const
{
    switch (kind) {
    case DifferenceKind::Model: return "model";
    case DifferenceKind::Changed: return "changed";
    case DifferenceKind::Added: return "added";
    case DifferenceKind::Removed: return "removed";
    case DifferenceKind::Moved: return "moved";
    }
    return {};
}

// A model entry is printed without a place or a note. Others read "place: field before → after",
// or the place and a verb, followed by the field if there is one.
std::string Difference::line() const
{
    if (kind == DifferenceKind::Model)
        return field + ": " + before + std::string(kArrow) + after;
    std::string out = place;
    if (!out.empty())
        out += ": ";
    switch (kind) {
    case DifferenceKind::Added:
        out += "新增";
        if (!field.empty())
            out += " " + field;
        break;
    case DifferenceKind::Removed:
        out += "删除";
        if (!field.empty())
            out += " " + field;
        break;
    case DifferenceKind::Model:
    case DifferenceKind::Changed:
    case DifferenceKind::Moved: out += field + " " + before + std::string(kArrow) + after; break;
    }
    // Added after the switch, so it follows each kind of entry except the model one, which has
    // returned already.
    if (projectOnly)
        out += kProjectOnlyNote;
    return out;
}

// A type without a name of its own is shown by number, so type 7 would read "设备类型7". The title is
// not a unique identity; compareModel checks the numbers when two titles agree.
std::string modelTitle(const ModelState& model)
{
    if (model.isKvs600en())
        return std::string(kModelNames[static_cast<size_t>(ModelChoice::Kvs600en)]);
    if (model.isKvs600qt())
        return std::string(kModelNames[static_cast<size_t>(ModelChoice::Kvs600qt)]);
    if (model.isModbusTcpGateway())
        return std::string(kModelNames[static_cast<size_t>(ModelChoice::Kv610qt)]);
    return "设备类型" + std::to_string(model.deviceType);
}

// The order of the tests matters: a model that passes both isKv610qt and isModbusTcpGateway would
// lose the compact image if the latter came first. Whatever passes none of the tests is taken as
// serial.
std::vector<LinkKind> linksOf(const ModelState& model)
{
    if (model.isKvs600en())
        return {LinkKind::EtherNetIp};
    // Only a KV-610QT's newer firmware takes the compact image.
    if (model.isKv610qt())
        return {LinkKind::EthernetFixed, LinkKind::EthernetCompact};
    if (model.isModbusTcpGateway())
        return {LinkKind::EthernetFixed};
    return {LinkKind::Serial};
}

std::vector<Difference> compareConfigurations(const ConfigSnapshot& sa, const ConfigSnapshot& sb)
{
    const ConfigSnapshot& a = sa;
    const ConfigSnapshot& b = sb;
    const ModelState& ma = a.model;
    const ModelState& mb = b.model;
    // Compares the texts exactly. Configurations that differ just in spelling go on to the full
    // walk, which may still find nothing.
    if (ma.deviceType == mb.deviceType && ma.modelVariant == mb.modelVariant &&
        ma.modelFlag == mb.modelFlag && a.store() == b.store())
        return {};
    std::vector<Entry> all = Comparer(a, b).run();
    std::vector<Difference> out;
    out.reserve(all.size());
    if (all.empty())
        return out;
    // What some link of the model carries differs in the configurations as the link gives them back.
    std::unordered_set<std::string> carried;
    // The links are those of the first configuration's model. The keys of all of them go into one
    // set, so it is enough that one link carries a value.
    for (LinkKind link : linksOf(a.model)) {
        // Both copies must live until the end of this pass, because the Comparer refers to them.
        const std::unique_ptr<State> fa = forgotten(a, link);
        const std::unique_ptr<State> fb = forgotten(b, link);
        Comparer carriedValues(*fa, *fb);
        for (Entry& e : carriedValues.run())
            carried.insert(std::move(e.key));
        // Complete only after run has returned, so it has to be read after the loop above.
        carried.insert(carriedValues.valueKeys().begin(), carriedValues.valueKeys().end());
    }
    // A change inside an item that a link adds or removes whole is carried with it.
    const auto isCarried = [&](const std::string& key) {
        // For "p0|n5|c2|caption" this tries "p0", "p0|n5" and "p0|n5|c2", and then the whole key
        // below. If the reduced copies report node 5 as added whole, they hold only "p0|n5", yet a
        // change inside that node still counts as carried.
        for (size_t end = key.find('|'); end != std::string::npos; end = key.find('|', end + 1))
            if (carried.count(key.substr(0, end)))
                return true;
        return carried.count(key) != 0;
    };
    for (Entry& e : all) {
        // A change of model is not marked as the project's own, whether or not its key was found.
        e.d.projectOnly = e.d.kind != DifferenceKind::Model && !isCarried(e.key);
        // A value no grid shows and no link carries is no difference anyone could act on.
        if (e.hidden && e.d.projectOnly)
            continue;
        out.push_back(std::move(e.d));
    }
    return out;
}

std::vector<Difference> compareWithGateway(const ConfigSnapshot& snapshot, const ConfigSnapshot& gateway,
                                           LinkKind link)
{
    const ConfigSnapshot& project = snapshot;
    // The gateway's side is reduced in the same way as the project's, so values the link does not
    // carry cannot appear as differences.
    const std::unique_ptr<State> fa = forgotten(project, link);
    const std::unique_ptr<State> fb = forgotten(gateway, link);
    std::vector<Difference> out;
    // Hidden entries are kept here, since both sides hold only what the link carries. The full
    // project goes along for the node names, which the reduced copies may have lost.
    for (Entry& e : Comparer(*fa, *fb, &project).run())
        out.push_back(std::move(e.d));
    return out;
}

}  // namespace tk880
