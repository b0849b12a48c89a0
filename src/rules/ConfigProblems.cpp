/*
 * Checks a whole configuration without changing it and returns a list of findings, each tied to a
 * port, node, command and field. Finder does the work in one pass: fieldbus sizes, then what the
 * Ethernet image cannot take, then port rows, nodes and commands of each port in use, and last the
 * memory map across all ports. The checks append to one shared list, and the record check reads
 * that list back to avoid naming a field twice, so their order matters. problemPlace turns the
 * numbers of a finding into the text of its place.
 */
#include "ConfigProblems.h"

#include "DownloadChecks.h"

#include "editor/CellRules.h"
#include "editor/ConflictMap.h"
#include "editor/ItemNames.h"
#include "editor/RowTables.h"
#include "editor/TreeLabels.h"
#include "editor/ValueChecks.h"
#include "protocol/EthernetProtocol.h"
#include "protocol/LayoutChoice.h"

#include "model/CommandBytes.h"
#include "model/CommandRecord.h"
#include "model/ConfigStore.h"
#include "model/FieldText.h"
#include "model/Limits.h"
#include "model/Prompter.h"
#include "model/State.h"
#include "model/StoreTexts.h"
#include "model/TextNumber.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace tk880 {

using namespace text;

namespace {

// The named range check tells the user; here nobody is told.
class SilentPrompter : public Prompter {
public:
    // The questions answer false, so a check that asks something is treated as if the user had
    // declined.
    void inform(const std::string&, const std::string&, PromptIcon) override {}
    bool askYesNo(const std::string&, const std::string&, PromptIcon) override { return false; }
    bool askOkCancel(const std::string&, const std::string&, PromptIcon) override { return false; }
};

bool unset(const std::string& text)
{
    // Two spellings count as no value: empty text and the stored marker kUnsetAddress. Some checks
    // below treat the two apart, so they compare directly instead of calling this.
    return text.empty() || text == kUnsetAddress;
}

constexpr int64_t kOutputBase = 0x4000;

std::string hexOf(int64_t v)
{
    // A negative value is shown as 0; cast to unsigned as it is, it would print as a huge address.
    return hexText(static_cast<uint64_t>(std::max<int64_t>(v, 0)));
}

// A range as the grid's captions write it.
std::string rangeText(int64_t low, int64_t high)
{
    return std::to_string(low) + "～" + std::to_string(high);
}

// Holds the state and the firmware text by reference, so both must outlive it. It serves a single
// run, because run() moves the list of findings out.
class Finder {
public:
    Finder(const State& state, const std::string& firmware)
        : state_(state), store_(state.store()), firmware_(firmware)
    {}

    std::vector<ConfigProblem> run()
    {
        fieldbus();
        imageLayout();
        for (int port = 0; port < kPortCount; ++port) {
            // An unused port is skipped here, so default values on a port the mode does not show
            // give no findings.
            if (!portInUse(port))
                continue;
            portRows(port);
            nodes(port);
            commands(port);
        }
        // Runs once, after the loop, because items on different ports can claim the same byte.
        memoryMap();
        // The explicit move is needed: problems_ is a member, and returning it plainly would copy
        // the list.
        return std::move(problems_);
    }

private:
    const ModelState& model() const { return state_.model; }

    // Port -1 stands for the fieldbus. Nodes and commands count from 1, and 0 means the finding
    // concerns none; problemPlace relies on both conventions.
    void add(std::string kind, int port, int node, int command, std::string_view field,
             const std::string& value, std::string message)
    {
        problems_.push_back(
            {std::move(kind), port, node, command, std::string(field), value, std::move(message)});
    }

    // The ports the mode shows, and any other that holds nodes or commands.
    bool portInUse(int port) const
    {
        const CONFIG& c = store_.ports[static_cast<size_t>(port)];
        // Contents count before the mode does, so nodes or commands left on a port that the mode
        // hides are still checked.
        if (c.nodesInUse() > 0 || c.commandsInUse() > 0)
            return true;
        switch (model().deviceType) {
        case 2: return true;
        case 4: return port == 0 || (port == 1 && model().isKvs600qt());
        default: return port == 0;
        }
    }

    void fieldbus()
    {
        const FIELDBUS& f = store_.fieldbus;
        const int type = model().deviceType;
        if (type == 0 && f[FieldbusField::BusAddress] == kUnsetAddress)
            add("fieldbus", -1, 0, 0, fieldbusFieldName(static_cast<int>(FieldbusField::BusAddress)),
                f[FieldbusField::BusAddress], "现场总线地址不能为空");
        const std::string& out = f[FieldbusField::OutputBytes];
        // 160 + 112 is 272 and 160 + 96 is 256, both above the 240 bytes allowed together; 160 +
        // 80 would just fit.
        if (type == 0 && f[FieldbusField::InputBytes] == "160" && (out == "112" || out == "96"))
            add("fieldbus", -1, 0, 0, fieldbusFieldName(static_cast<int>(FieldbusField::OutputBytes)), out,
                "输入字节数(160)与输出字节数(" + out + ")之和超过240字节");
        // One finding per field: a size the link cannot carry comes before the equality rule.
        bool sizesCarried = true;
        for (FieldbusField field : {FieldbusField::InputBytes, FieldbusField::OutputBytes}) {
            const std::vector<std::string_view> sizes = carriedFieldbusSizes(model(), field);
            // An empty list of sizes means no restriction for this field. Otherwise the stored
            // text must equal one of the entries exactly.
            if (sizes.empty() || std::find(sizes.begin(), sizes.end(), f[field]) != sizes.end())
                continue;
            sizesCarried = false;
            std::string list;
            for (std::string_view size : sizes)
                list += (list.empty() ? "" : "、") + std::string(size);
            add("fieldbus", -1, 0, 0, fieldbusFieldName(static_cast<int>(field)), f[field],
                std::string(field == FieldbusField::InputBytes ? "输入字节数" : "输出字节数") + "必须为" +
                    list + "字节之一：该网关的链路只能携带这些字节数");
        }
        // Compared as text, and only when both sizes passed the loop above; otherwise the input
        // field could be reported twice.
        if (sizesCarried && (type == 1 || type == 3) &&
            f[FieldbusField::InputBytes] != f[FieldbusField::OutputBytes])
            add("fieldbus", -1, 0, 0, fieldbusFieldName(static_cast<int>(FieldbusField::InputBytes)),
                f[FieldbusField::InputBytes],
                "Profibus输入字节数(" + f[FieldbusField::InputBytes] + ")与输出字节数(" +
                    f[FieldbusField::OutputBytes] + ")必须一致");
    }

    // Runs the value through the same passesCheck the editor uses and turns a failure into a
    // finding. The step is looked at only after the range has passed, so a slot gets at most one
    // finding here.
    void checkSlot(int port, Slot slot, const ValueCheck& check, std::string_view caption)
    {
        const std::string& value = store_.ports[static_cast<size_t>(port)][slot];
        SilentPrompter silent;
        if (passesCheck(check, value, caption, silent)) {
            // With a step of 10, the value 25 leaves 5 and is reported, while 30 passes. A step of
            // 1 or less demands nothing.
            if (check.step > 1 && leadingDecimal(value) % check.step != 0)
                add("out-of-range", port, 0, 0, slotName(static_cast<int>(slot)), value,
                    std::string(caption) + "必须为" + std::to_string(check.step) +
                        "的整数倍：链路不能携带更细的值");
            return;
        }
        const std::string rule = check.kind == RowCheck::Ipv4
                                     ? "必须为IPv4地址"
                                     : "超出范围，必须为" + rangeText(check.low, check.high);
        add("out-of-range", port, 0, 0, slotName(static_cast<int>(slot)), value, std::string(caption) + rule);
    }

    // The typed rows the grid offers for this port now, each checked as its commit checks it.
    void portRows(int port)
    {
        const CONFIG& c = store_.ports[static_cast<size_t>(port)];
        const bool pulse = c[Slot::MasterOutputMode] == kPulseOutput;
        const CellTarget target{ItemKind::Port, port, 0, false};
        // The loop index doubles as the grid's row number, so the row tables must keep the order
        // in which the grid shows them.
        const auto editable = [&](int row) { return cellEditable(state_, target, row, 1, pulse); };
        if (model().isSerialGateway()) {
            const std::vector<SerialRow>& rows = serialLayout(model(), c[Slot::Protocol]).rows;
            for (size_t i = 0; i < rows.size(); ++i) {
                const SerialRow& r = rows[i];
                // A row without a slot or without a check has nothing to test, and one the grid
                // would not let the user edit now is skipped, so a finding points at a cell that
                // can be corrected.
                if (r.slot && r.check.kind != RowCheck::None && editable(static_cast<int>(i)))
                    checkSlot(port, *r.slot, r.check, serialCaption(static_cast<int>(i), *r.slot));
            }
        } else if (model().isModbusTcpGateway() && port == 0) {
            const bool master = c[Slot::Protocol] == kTcpMaster;
            // A protocol text that is neither master nor slave leaves no way to tell which slot a
            // row stands for, so nothing is checked.
            if (!master && c[Slot::Protocol] != kTcpSlave)
                return;
            const std::vector<TcpPortRow>& rows = tcpPortRows();
            for (size_t i = 0; i < rows.size(); ++i) {
                const TcpPortRow& r = rows[i];
                // One row can serve both roles with different slots. A role without a slot for the
                // row gives an empty optional, and the row is passed over.
                const std::optional<Slot> slot = master ? r.masterSlot : r.slaveSlot;
                if (slot && r.check.kind != RowCheck::None && editable(static_cast<int>(i)))
                    checkSlot(port, *slot, r.check, r.caption);
            }
            // The master's ratio is never typed, but always sent: a file or an upload can bring
            // in one its caption refuses.
            if (master)
                checkSlot(port, Slot::TcpMasterScanRatio, ValueCheck{RowCheck::Range, 1, 255},
                          tcpCaption(Slot::TcpMasterScanRatio));
        } else if (model().isModbusTcpGateway() && port == 1) {
            const std::vector<GatewaySerialRow>& rows = gatewaySerialRows();
            for (size_t i = 0; i < rows.size(); ++i) {
                const GatewaySerialRow& r = rows[i];
                if (r.slot && r.check.kind != RowCheck::None && editable(static_cast<int>(i)))
                    checkSlot(port, *r.slot, r.check, serialCaption(static_cast<int>(i), *r.slot));
            }
        } else if (model().isKvs600en() && port == 0) {
            const std::vector<EipPortRow>& rows = eipPortRows();
            for (size_t i = 0; i < rows.size(); ++i)
                if (rows[i].check.kind != RowCheck::None && editable(static_cast<int>(i)))
                    checkSlot(port, rows[i].slot, rows[i].check, rows[i].caption);
        }
    }

    static std::string serialCaption(int row, Slot slot)
    {
        // Falls back to the slot's own name when the row has no caption, so the message still
        // names the field.
        const SerialPortRow* r = serialPortRow(row);
        return std::string(r ? r->caption : slotName(static_cast<int>(slot)));
    }

    static std::string caption(CommandField field)
    {
        for (const CommandRow& row : commandTable())
            if (row.field == field)
                return std::string(row.caption);
        return {};
    }

    // The layouts this check answers for: the firmware's, or every one the model has.
    struct Layout {
        ImageLayout layout;
        std::string condition;  // "" when the firmware was given
    };
    // An empty result means no image check applies, as for the serially configured gateways.
    std::vector<Layout> layouts() const
    {
        if (!firmware_.empty()) {
            if (const auto layout = imageLayoutFor(model(), firmware_))
                return {{*layout, {}}};
            return {};
        }
        // With the firmware unknown, both images of this model are checked, and the condition
        // appended to each message says which firmware it concerns.
        if (model().isKv610qt())
            return {{ImageLayout::Fixed, "（固件1.x）"}, {ImageLayout::Compact, "（固件2.0及以上）"}};
        // The "1.0" is only a filler: imageLayoutFor looks at the firmware for the KV-610QT alone,
        // which has returned above.
        if (const auto layout = imageLayoutFor(model(), "1.0"))
            return {{*layout, {}}};
        return {};
    }

    // What the gateway's image has no room or no form for, as the download refuses it.
    void imageLayout()
    {
        for (const Layout& l : layouts()) {
            for (const LayoutRefusal& r : layoutRefusals(state_, l.layout)) {
                // A refusal with a slot concerns one stored value and is named by its caption; one
                // without concerns a port's number of commands, and its value is that count.
                if (r.slot)
                    add("image-layout", r.port, 0, 0, slotName(static_cast<int>(*r.slot)), r.value,
                        tcpCaption(*r.slot) + ": " + r.message + l.condition);
                else
                    add("image-layout", r.port, 0, 0, "Commands", r.value, r.message + l.condition);
            }
        }
    }

    static std::string tcpCaption(Slot slot)
    {
        for (const TcpPortRow& row : tcpPortRows())
            if (row.masterSlot == slot || row.slaveSlot == slot)
                return std::string(row.caption);
        return std::string(slotName(static_cast<int>(slot)));
    }

    // The node grid's caption of a field: the serial port's nodes show their own rows.
    std::string nodeCaption(int port, NodeField field) const
    {
        // The rows are chosen by the port's displayed name rather than its number, since the same
        // port number is a serial port on one model and a network on another.
        const std::vector<NodeRow>& rows =
            portName(model(), port) == kRootSerial ? serialNodeTable() : networkNodeTable();
        for (const NodeRow& row : rows)
            if (row.field == field)
                return std::string(row.caption);
        return {};
    }

    // Checks each node's address, server, uniqueness and status mapping. A node can collect
    // several findings, but its address is called either empty or out of range, not both.
    void nodes(int port)
    {
        const CONFIG& c = store_.ports[static_cast<size_t>(port)];
        const bool ethernetNodes = model().isModbusTcpGateway() && port == 0;
        for (int i = 0; i < c.nodesInUse(); ++i) {
            const NodeEntry& n = c.nodes[static_cast<size_t>(i)];
            const int number = i + 1;
            if (unset(n.address))
                add("empty-node-address", port, number, 0, "Address", n.address,
                    nodeCaption(port, NodeField::Address) + "不能为空");
            else if (!isCanonicalNumber(n.address) || !looseInRange(n.address, 1, 255))
                add("out-of-range", port, number, 0, "Address", n.address,
                    nodeCaption(port, NodeField::Address) + "超出范围，必须为" + rangeText(1, 255));
            if (ethernetNodes) {
                if (n.serverIp.empty())
                    add("empty-server-ip", port, number, 0, "ServerIp", n.serverIp,
                        nodeCaption(port, NodeField::ServerIp) + "不能为空");
                else if (!isIpv4Address(n.serverIp))
                    add("out-of-range", port, number, 0, "ServerIp", n.serverIp,
                        nodeCaption(port, NodeField::ServerIp) + "必须为IPv4地址");
            }
            // Must come before the status check, whose continue would otherwise skip the search
            // for duplicates in nodes with their status switched off.
            duplicate(port, c, i, ethernetNodes);
            if (n.statusEnabled != kOn)
                continue;
            const std::optional<HexAddress> hex = parseHexAddress(n.statusAddress);
            // The highest status address depends on model and port. The same number goes into the
            // comparison and the message, so the two cannot disagree.
            const int64_t limit = statusAddressLimit(model(), port);
            if (!hex || hex->value < 0 || hex->value > limit)
                add("out-of-range", port, number, 0, "StatusAddress", n.statusAddress,
                    nodeCaption(port, NodeField::StatusAddress) + "超出范围，必须为十六进制0H～" +
                        hexOf(limit) + "H");
            if (!looseInRange(n.statusBit, 0, 7))
                add("out-of-range", port, number, 0, "StatusBit", n.statusBit,
                    nodeCaption(port, NodeField::StatusBit) + "超出范围，必须为" + rangeText(0, 7));
        }
    }

    // The grid refuses an address another node of the port has (on the Ethernet port, the same
    // address with the same server).
    void duplicate(int port, const CONFIG& c, int slot, bool ethernetNodes)
    {
        // Reports a node once, against the first other node that matches. With nodes 1, 2 and 3
        // alike, node 1 names node 2, and nodes 2 and 3 both name node 1.
        const NodeEntry& n = c.nodes[static_cast<size_t>(slot)];
        // Nodes without an address would all match one another, and they already have a finding of
        // their own.
        if (unset(n.address))
            return;
        for (int i = 0; i < c.nodesInUse(); ++i) {
            const NodeEntry& other = c.nodes[static_cast<size_t>(i)];
            // On the Ethernet port, address 1 at two different servers is no duplicate, and a node
            // whose server is empty is not compared at all.
            if (i == slot || other.address != n.address ||
                (ethernetNodes && (n.serverIp.empty() || other.serverIp != n.serverIp)))
                continue;
            add("duplicate-node", port, slot + 1, 0, ethernetNodes ? "Address+ServerIp" : "Address",
                n.address,
                "与节点" + std::to_string(i + 1) + "（" + nodeName(c, i + 1) + "）的" +
                    (ethernetNodes ? "节点地址与IP地址的组合重复" : "节点地址重复"));
            return;
        }
    }

    void commands(int port)
    {
        const CONFIG& c = store_.ports[static_cast<size_t>(port)];
        for (int j = 0; j < c.commandsInUse(); ++j) {
            // command must run before record, which looks through the findings already made for
            // this command.
            command(port, c, j + 1, c.commands[static_cast<size_t>(j)]);
            record(port, c, j + 1, c.commands[static_cast<size_t>(j)]);
        }
    }

    // A value the command's record on the link has no room for: the download refuses it rather
    // than send its low-order bits. Named once, where no other finding names the field already.
    void record(int port, const CONFIG& c, int number, const CommandEntry& cmd)
    {
        // Doubles as a filter: it gets the port's name for the message where commands are sent as
        // records, and the function returns where they are not.
        std::string where;
        if (model().isModbusTcpGateway() && (port == 0 || port == 1))
            where = port == 0 ? "以太网" : "串口";
        else if (model().isSerialGateway() && (model().hasFourSubnets() || port == 0) &&
                 c[Slot::Protocol] == kModbusMaster)
            where = "子网" + std::to_string(port + 1);
        else
            return;
        const std::optional<RecordRefusal> refusal = commandRecordRefusal(cmd);
        // A command of a node without an address: the node's finding names it.
        if (!refusal || (refusal->field == "NodeAddress" && unset(cmd.nodeAddress)))
            return;
        // Compares port, command number and field name, so the names used in command must match
        // the ones commandRecordRefusal gives, or one field would be named twice.
        for (const ConfigProblem& p : problems_)
            if (p.port == port && p.command == number && p.field == refusal->field)
                return;
        // A node number outside 1..nodesInUse becomes 0, so the finding then belongs to the
        // command alone.
        const int node = cmd.nodeNumber >= 1 && cmd.nodeNumber <= c.nodesInUse() ? cmd.nodeNumber : 0;
        add("record", port, node, number, refusal->field, refusal->value,
            commandRefusalText(where, number - 1, *refusal));
    }

    // Checks one command field by field. An unknown function code ends the work at once, because
    // the count limit, the mapping window and the direction all derive from it.
    void command(int port, const CONFIG& c, int number, const CommandEntry& cmd)
    {
        const int node = cmd.nodeNumber >= 1 && cmd.nodeNumber <= c.nodesInUse() ? cmd.nodeNumber : 0;
        const auto problem = [&](const char* kind, std::string_view field, const std::string& value,
                                 std::string message) {
            add(kind, port, node, number, field, value, std::move(message));
        };
        const std::string& fc = cmd.functionCode;
        // The tree shows, and the grid edits, only the eight codes by their exact text.
        if (functionCodeLabel(fc).empty()) {
            problem("out-of-range", "FunctionCode", fc,
                    caption(CommandField::FunctionCode) + "必须为1、2、3、4、5、6、15、16之一");
            return;
        }
        const CommandDirection direction = commandDirection(fc);
        const bool serial = model().isSerialGateway();

        // Codes 5 and 6 write a single item, so their count is neither required nor range-checked.
        const bool singleWrite = isOneOf(fc, {"5", "6"});
        // Fields a serial download wants filled in.
        if (serial) {
            // Pairs each field's name in a finding with its caption and a pointer to its text, so
            // one loop reports every marker left in place. Empty text is not caught here but by
            // the checks further down.
            for (const auto& [name, field, value] :
                 {std::tuple<const char*, CommandField, const std::string*>{
                      "NodeAddress", CommandField::NodeAddress, &cmd.nodeAddress},
                  {"RegisterStart", CommandField::RegisterStart, &cmd.registerStart},
                  {"DataCount", CommandField::DataCount, &cmd.dataCount},
                  {"MapAddress", CommandField::MapAddress, &cmd.mapAddress},
                  {"MapBit", CommandField::MapBit, &cmd.mapBit}})
                if (*value == kUnsetAddress)
                    problem("unset-value", name, *value, caption(field) + "未填");
        }
        // Every command sends its register start and (but for the single writes) its count.
        if (cmd.registerStart.empty())
            problem("unset-value", "RegisterStart", cmd.registerStart,
                    caption(CommandField::RegisterStart) + "未填");
        if (!singleWrite && cmd.dataCount.empty())
            problem("unset-value", "DataCount", cmd.dataCount, caption(CommandField::DataCount) + "未填");
        // A Modbus TCP command goes to its node's server; an address that is none would be sent
        // as 255.255.255.255.
        if (model().isModbusTcpGateway() && port == 0 && c[Slot::Protocol] == kTcpMaster &&
            (!isIpv4Address(cmd.nodeIp) || cmd.nodeIp == "0.0.0.0"))
            problem("out-of-range", "NodeIp", cmd.nodeIp, "命令的服务器IP地址必须为0.0.0.0以外的IPv4地址");

        // Empty text and the marker are left out, so a missing start is not called out of range as
        // well. The limits are those of a 16-bit register address, 0 to 65535.
        if (!cmd.registerStart.empty() && cmd.registerStart != kUnsetAddress &&
            (!isCanonicalNumber(cmd.registerStart) || !looseInRange(cmd.registerStart, 0, 65535)))
            problem("out-of-range", "RegisterStart", cmd.registerStart,
                    caption(CommandField::RegisterStart) + "超出范围，必须为" + rangeText(0, 65535));

        if (!singleWrite && !cmd.dataCount.empty() && cmd.dataCount != kUnsetAddress) {
            // Without a limit for this model and code, the count must merely be above 0, and the
            // message changes to match.
            const std::optional<int64_t> limit = dataCountLimit(model(), fc);
            if (!isCanonicalNumber(cmd.dataCount) || leadingDecimal(cmd.dataCount) <= 0 ||
                (limit && leadingDecimal(cmd.dataCount) > *limit))
                problem("out-of-range", "DataCount", cmd.dataCount,
                        caption(CommandField::DataCount) +
                            (limit ? "超出范围，必须为" + rangeText(1, *limit) : std::string("必须大于0")));
        }

        // Codes 3, 4, 6 and 16 move whole registers, so a bit position is checked for the coil and
        // discrete input codes 1, 2, 5 and 15 only.
        const bool wordCommand = isOneOf(fc, {"3", "4", "6", "16"});
        if (!wordCommand && !cmd.mapBit.empty() && cmd.mapBit != kUnsetAddress &&
            (!isCanonicalNumber(cmd.mapBit) || !looseInRange(cmd.mapBit, 0, 7)))
            problem("out-of-range", "MapBit", cmd.mapBit,
                    caption(CommandField::MapBit) + "超出范围，必须为" + rangeText(0, 7));

        // Nothing after this point can work without a map address, so each way of lacking a usable
        // one returns early. Empty text is a finding only on Ethernet gateways.
        if (cmd.mapAddress.empty()) {
            if (model().isEthernetGateway())
                problem("empty-map-address", "MapAddress", cmd.mapAddress,
                        caption(CommandField::MapAddress) + "不能为空");
            return;
        }
        if (cmd.mapAddress == kUnsetAddress)
            return;
        const std::optional<HexAddress> hex = parseHexAddress(cmd.mapAddress);
        if (!hex) {
            problem("out-of-range", "MapAddress", cmd.mapAddress,
                    caption(CommandField::MapAddress) + "必须为十六进制数");
            return;
        }
        // An empty optional means no window is defined for this case, which is not an error.
        const std::optional<bool> inWindow = mapAddressInWindow(model(), fc, hex->value);
        if (inWindow && !*inWindow)
            problem("outside-window", "MapAddress", cmd.mapAddress,
                    caption(CommandField::MapAddress) + withHexSuffix(cmd.mapAddress) + "超出该型号" +
                        (direction == CommandDirection::Input ? "读" : "写") + "命令的映射范围");
        // Runs even after a window finding, since the start address and the end of the mapping are
        // separate limits; one command can break both.
        downloadRange(port, cmd, problem);
    }

    // The end of the mapping, as the download measures it with the byte count it stores.
    template <typename Problem> void downloadRange(int port, const CommandEntry& cmd, const Problem& problem)
    {
        const bool input = commandDirection(cmd.functionCode) == CommandDirection::Input;
        const std::optional<int64_t> bytes = downloadByteCount(cmd.functionCode, cmd.dataCount);
        const FIELDBUS& f = store_.fieldbus;
        // The KV-610QT has a fixed map size per direction; other models are limited by the byte
        // counts set for the fieldbus.
        const int64_t inputLimit = model().isKv610qt()
                                       ? kKv610qtMapBytes
                                       : boundedNumber(leadingDecimal(f[FieldbusField::InputBytes]));
        const int64_t outputLimit = model().isKv610qt()
                                        ? kKv610qtMapBytes
                                        : boundedNumber(leadingDecimal(f[FieldbusField::OutputBytes]));
        int64_t end = 0;
        int64_t limit = 0;
        if (model().isModbusTcpGateway() && (port == 0 || port == 1)) {
            // Port 1 keeps the byte count it holds.
            const int64_t count = port == 0 && bytes ? *bytes : boundedNumber(leadingDecimal(cmd.byteCount));
            end = mappingEnd(cmd, count);
            // Here the end stays an absolute address, so the output limit is moved up by the base:
            // 112 output bytes give 0x4000 + 0x70 = 0x4070.
            limit = input ? inputLimit : outputLimit + kOutputBase;
        } else if (model().isSerialGateway() && port == 0 && bytes) {
            end = mappingEnd(cmd, *bytes);
            // Serial gateways compare relative to the area instead: an end of 0x4010 becomes 0x10,
            // or 16, and is held against the plain output byte count.
            if (end > 0x3FFF)
                end -= 0x4000;
            limit = input ? inputLimit : outputLimit;
        } else {
            return;
        }
        // An end equal to the limit is accepted. The limit shown is in the same form as the end,
        // absolute or relative, as the branch above left it.
        if (end > limit)
            problem("download-range", "MapAddress", cmd.mapAddress,
                    std::string("映射结束于") + hexOf(end) + "H，超出下载允许的" + (input ? "输入" : "输出") +
                        "上限" + hexOf(limit) + "H");
    }

    // Claims past the map, and every item that shares a doubly claimed byte with another.
    void memoryMap()
    {
        // Builds the same map the editor colours, then turns it round: from bytes with several
        // claimants to items with their rivals, so an item overlapping over many bytes gives one
        // finding.
        ConflictMap map;
        map.build(model(), store_);
        const std::vector<ConflictItem>& items = map.items();
        std::map<size_t, std::pair<int, std::set<size_t>>> conflicts;  // item: first address, others
        const auto collect = [&](bool output, int offset) {
            const std::vector<size_t> claimants = map.claimants(output, offset);
            const int address = output ? ConflictMap::kOutputBase + offset : offset;
            for (size_t i : claimants) {
                // try_emplace leaves an existing entry alone, so the address kept is the first one
                // found for the item, while later bytes only add to its set of rivals.
                auto [it, fresh] = conflicts.try_emplace(i, address, std::set<size_t>{});
                for (size_t other : claimants)
                    if (other != i)
                        it->second.second.insert(other);
            }
        };
        // One pass covers both areas, as an output byte has the same offset range and gains its
        // base address in collect.
        for (int a = 0; a < ConflictMap::kAreaBytes; ++a) {
            if (map.inputByte(a) == MapColour::Red)
                collect(false, a);
            if (map.outputByte(a) == MapColour::Red)
                collect(true, a);
        }
        for (size_t i = 0; i < items.size(); ++i) {
            const ConflictItem& item = items[i];
            // An item is either a node's status or a command. Its slot indexes the nodes in the
            // first case and the commands in the second, which decides the node, command and field
            // below.
            const bool status = item.functionCode == kStatusFunctionCode;
            const int node = status ? item.slot + 1 : nodeOf(item);
            const int command = status ? 0 : item.slot + 1;
            const std::string field = status ? "StatusAddress" : "MapAddress";
            const std::string value = mappingValue(item);
            // No continue follows, so an item can get this finding and a conflict finding too.
            if (item.outsideMap)
                add("outside-map", item.port, node, command, field, value,
                    "映射超出内存映射范围(0H～7fffH)，未做冲突检测");
            const auto found = conflicts.find(i);
            if (found == conflicts.end())
                continue;
            std::string message = "内存" + hexOf(found->second.first) + "H同时被占用：";
            bool first = true;
            // The rivals sit in a set of item indexes, so each is named once and in item order,
            // however many bytes are shared.
            for (size_t other : found->second.second) {
                message += (first ? "" : "；") + items[other].place;
                first = false;
            }
            add("conflict", item.port, node, command, field, value, message);
        }
    }

    int nodeOf(const ConflictItem& item) const
    {
        const CONFIG& c = store_.ports[static_cast<size_t>(item.port)];
        // Valid for command items only, because the slot is used as an index into the port's
        // commands; memoryMap handles status items before calling this.
        const int n = c.commands[static_cast<size_t>(item.slot)].nodeNumber;
        return n >= 1 && n <= c.nodesInUse() ? n : 0;
    }

    std::string mappingValue(const ConflictItem& item) const
    {
        const CONFIG& c = store_.ports[static_cast<size_t>(item.port)];
        // Status items must be told apart first: their slot indexes the nodes, and used on the
        // commands it would fetch an unrelated address.
        if (item.functionCode == kStatusFunctionCode)
            return c.nodes[static_cast<size_t>(item.slot)].statusAddress;
        return c.commands[static_cast<size_t>(item.slot)].mapAddress;
    }

    const State& state_;
    const ConfigStore& store_;
    // A reference, not a copy; the temporary Finder in findConfigProblems ends before the caller's
    // text does.
    const std::string& firmware_;
    std::vector<ConfigProblem> problems_;
};

}  // namespace

std::vector<ConfigProblem> findConfigProblems(const State& state, const std::string& firmware)
{
    return Finder(state, firmware).run();
}

std::string problemPlace(const State& state, const ConfigProblem& p)
{
    // Fieldbus findings carry port -1, and the test also keeps any other number outside the store
    // from being used as an index.
    if (p.port < 0 || p.port >= kPortCount)
        return "现场总线";
    const CONFIG& port = state.store().ports[static_cast<size_t>(p.port)];
    // Tested before the node, because a command's finding usually carries its node's number as
    // well and would otherwise be placed at the node.
    if (p.command > 0)
        return commandPlace(state.model, state.store(), p.port, p.command);
    if (p.node > 0)
        return portName(state.model, p.port) + " / " + nodeName(port, p.node);
    return portName(state.model, p.port);
}

}  // namespace tk880
