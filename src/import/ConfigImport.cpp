/*
 * Turns an edited workbook or CSV export back into a configuration: each cell is compared with
 * what an export of the base configuration holds, and the differences are checked and applied.
 * importFile reads the bytes and picks the reader by file extension; importSheets runs one
 * Importer and lists what changed. The Importer restores the base twice, leaving base_ as the
 * yardstick while work_ takes the edits. It checks the sheets, then reads the value rows, the
 * nodes and the commands, in that order, since commands look up their node and transfer mode in
 * what was read before. A refused cell adds an error and reading goes on, so the result can hold
 * accepted edits beside errors.
 */
#include "ConfigImport.h"

#include "CsvFormat.h"
#include "WorkbookReader.h"

#include "compare/ConfigCompare.h"
#include "editor/CellCommit.h"
#include "editor/CellRules.h"
#include "editor/ItemNames.h"
#include "editor/RowTables.h"
#include "editor/ValueChecks.h"
#include "export/ExportLayout.h"
#include "model/CommandBytes.h"
#include "model/FileIo.h"
#include "model/Limits.h"
#include "model/Prompter.h"
#include "model/State.h"
#include "model/StoreTexts.h"
#include "model/TextNumber.h"

#include <algorithm>
#include <map>
#include <set>

namespace tk880 {

namespace {

using namespace text;

// The checks' own messages are the grid's; the import names the rule in its error line instead.
class SilentPrompter : public Prompter {
public:
    void inform(const std::string&, const std::string&, PromptIcon) override {}
    // Both questions are answered with no, so a check that asks does not get consent from an
    // import.
    bool askYesNo(const std::string&, const std::string&, PromptIcon) override { return false; }
    bool askOkCancel(const std::string&, const std::string&, PromptIcon) override { return false; }
};

constexpr std::string_view kNotEditable = "表格中不可修改的值，须与导出时相同";
// Ends with an open quote: valueRow appends the exported text and the closing quote.
constexpr std::string_view kFixedPrefix = "固定为“";
constexpr std::string_view kProtocolRule = "协议类型须在程序中切换（切换会删除节点和命令）";
constexpr std::string_view kFormulaRule = "只接受数值或文本，不接受公式";
constexpr std::string_view kGapRule = "表中间不能有空行";
// Compared as text, so "03" is not accepted for "3". The refusal message in commands() spells out
// the same list and has to change with it.
const std::vector<std::string_view> kFunctionCodes = {"1", "2", "3", "4", "5", "6", "15", "16"};

// Carries out one import. It keeps references to the file and the result, so both must outlive it,
// and is meant for a single run(), since work_ and the error list keep what a run leaves in them.
class Importer {
public:
    Importer(const ConfigSnapshot& base, const SheetFile& file, ImportResult& result)
        : file_(file), result_(result), layout_(exportLayoutOf(base.model))
    {
        // The two states are restored separately so that edits to work_ cannot show up in the
        // values they are compared with.
        base_.restore(base);
        work_.restore(base);
        // Records each cell that an export of the base would write, keyed by its place. A place
        // that is not in this map is one the export leaves alone.
        for (ExportCell& c : exportCells(base_))
            baseCells_[{std::string(c.sheet), c.row, c.column}] = std::move(c);
        for (const CsvTable& t : csvTables(layout_))
            tables_.push_back(t);
    }

    // The order matters: value rows set the transfer mode that the check type of a command depends
    // on, and nodes must be final before commands look for their owner. When the sheets do not fit
    // the model, it returns before touching the result's configuration.
    void run()
    {
        if (!checkSheets())
            return;
        for (const CsvTable& t : tables_)
            if (t.singleRow)
                valueRow(t);
        // Kvs600en workbooks have value rows alone, without node or command tables.
        if (layout_ != ExportLayout::Kvs600en) {
            nodes(0, kSheetEthernet, false);
            // Only the Kvs600qt layout has the serial sheets, which belong to port 1.
            if (layout_ == ExportLayout::Kvs600qt)
                nodes(1, kSheetSerial, true);
            commands(0, kSheetEthernetCommands, false);
            if (layout_ == ExportLayout::Kvs600qt)
                commands(1, kSheetSerialCommands, true);
        }
        // Taken even when cells were refused: those hold their earlier or default value, the
        // accepted ones the new value.
        result_.config = work_.snapshot();
    }

private:
    struct Key {
        std::string sheet;
        int row;
        int column;
        // Orders by sheet, then row, then column. Two keys are the same cell only when all three
        // agree.
        bool operator<(const Key& o) const
        {
            return std::tie(sheet, row, column) < std::tie(o.sheet, o.row, o.column);
        }
    };

    // Dereferences without a test, so it may be called only after checkSheets has found every
    // sheet of the layout, and only with one of their names.
    const SheetData& sheet(std::string_view name) const { return *file_.sheet(std::string(name)); }

    // A missing cell reads as empty text, so deleting a cell and clearing it come to the same.
    std::string textOf(std::string_view sheetName, int row, int column) const
    {
        const SheetCell* c = sheet(sheetName).cell(row, column);
        return c ? c->text : std::string();
    }

    // Null means that the export writes nothing at this place.
    const ExportCell* baseCell(std::string_view sheetName, int row, int column) const
    {
        const auto it = baseCells_.find({std::string(sheetName), row, column});
        return it == baseCells_.end() ? nullptr : &it->second;
    }

    // Adds one error and changes no value. Row 0 stands for the sheet as a whole.
    void refuse(std::string_view sheetName, int row, std::string_view caption, std::string text,
                std::string rule)
    {
        ImportError e;
        e.sheet = std::string(sheetName);
        e.row = row;
        // Looks the sheet up directly instead of through sheet(), because checkSheets also reports
        // sheets that are missing.
        const SheetData* s = file_.sheet(e.sheet);
        if (s) {
            // Rows read from a CSV file have a line number of their own, which can differ from the
            // sheet row; the error then names that line too.
            const auto line = s->csvLine.find(row);
            if (line != s->csvLine.end())
                e.csvLine = line->second;
        }
        e.caption = std::string(caption);
        e.text = std::move(text);
        e.rule = std::move(rule);
        result_.errors.push_back(std::move(e));
    }

    // Tests that the file has exactly the sheets of the layout, then refuses formulas. Both sheet
    // loops run to the end, so that one import names all surplus and missing sheets at once.
    bool checkSheets()
    {
        const std::vector<std::string_view> expected = layoutSheets(layout_);
        bool ok = true;
        for (const SheetData& s : file_.sheets)
            if (std::find(expected.begin(), expected.end(), s.name) == expected.end()) {
                refuse(s.name, 0, {}, {}, "这个型号的工作簿没有这个工作表");
                ok = false;
            }
        for (std::string_view name : expected)
            if (!file_.sheet(std::string(name))) {
                refuse(name, 0, {}, {}, "工作簿缺少这个工作表");
                ok = false;
            }
        if (!ok)
            return false;
        // A computed cell is no value of the configuration, whatever it shows.
        for (const CsvTable& t : tables_)
            for (const auto& [at, cell] : sheet(t.sheet).cells)
                if (cell.formula && at.second <= static_cast<int>(t.captions.size()) &&
                    (t.singleRow ? at.first == t.firstRow : at.first >= t.firstRow)) {
                    // `at` is row and column, counted from 1, hence the caption at column - 1.
                    // Formulas in other rows or to the right of the last caption are ignored, as
                    // those cells are not read.
                    refuse(t.sheet, at.first, t.captions[static_cast<size_t>(at.second - 1)], cell.text,
                           std::string(kFormulaRule));
                    // Remembered so that the field loops pass over the cell instead of judging the
                    // value it shows. Formulas do not stop the import.
                    formulas_.insert({std::string(t.sheet), at.first, at.second});
                }
        return true;
    }

    bool isFormula(std::string_view sheetName, int row, int column) const
    {
        return formulas_.count({std::string(sheetName), row, column}) > 0;
    }

    // The grid row of a port that shows `slot`, and the check of a typed value there.
    struct PortRow {
        // Stays -1 when the grid does not show the slot; valueRow then treats the cell as not
        // editable.
        int row = -1;
        ValueCheck check;
    };

    // Finds the row by model and port, because each combination has a row table of its own. It
    // reads the protocol from work_, which an import leaves as it was in the base.
    PortRow portRowOf(int port, Slot slot) const
    {
        const ModelState& model = work_.model;
        const CONFIG& c = work_.store().ports[static_cast<size_t>(port)];
        if (model.isModbusTcpGateway() && port == 0) {
            // On this port one grid row stands for different slots depending on the role, so the
            // role decides which of the row's two slots is compared.
            const bool master = c[Slot::Protocol] == kTcpMaster;
            const std::vector<TcpPortRow>& rows = tcpPortRows();
            for (size_t r = 0; r < rows.size(); ++r)
                if ((master ? rows[r].masterSlot : rows[r].slaveSlot) == slot)
                    return {static_cast<int>(r), rows[r].check};
        } else if (model.isKvs600en() && port == 0) {
            const std::vector<EipPortRow>& rows = eipPortRows();
            for (size_t r = 0; r < rows.size(); ++r)
                if (rows[r].slot == slot)
                    return {static_cast<int>(r), rows[r].check};
        } else if (model.isModbusTcpGateway()) {
            const std::vector<GatewaySerialRow>& rows = gatewaySerialRows();
            const SerialLayout& layout = serialLayout(model, c[Slot::Protocol]);
            // The layout supplies the slots and gatewaySerialRows the checks, matched by row
            // index. A layout row beyond the end of the check table gets an empty check.
            for (size_t r = 0; r < layout.rows.size(); ++r)
                if (layout.rows[r].slot == slot)
                    return {static_cast<int>(r), r < rows.size() ? rows[r].check : ValueCheck{}};
        } else {
            const SerialLayout& layout = serialLayout(model, c[Slot::Protocol]);
            for (size_t r = 0; r < layout.rows.size(); ++r)
                if (layout.rows[r].slot == slot)
                    return {static_cast<int>(r), layout.rows[r].check};
        }
        return {};
    }

    // Reads a table of one row, column by column. Each edit is written to work_ at once, so later
    // columns are judged on the values accepted from earlier ones.
    void valueRow(const CsvTable& t)
    {
        for (int column = 1; column <= static_cast<int>(t.captions.size()); ++column) {
            const ExportCell* base = baseCell(t.sheet, t.firstRow, column);
            if (!base || isFormula(t.sheet, t.firstRow, column))
                continue;  // a cell the export leaves to the template
            const std::string text = textOf(t.sheet, t.firstRow, column);
            // An unchanged cell is not checked, so a stored value that today's rules would refuse
            // survives an export and import.
            if (text == base->text)
                continue;
            const std::string_view caption = t.captions[static_cast<size_t>(column - 1)];
            const auto no = [&](std::string rule) {
                refuse(t.sheet, t.firstRow, caption, text, std::move(rule));
            };
            switch (base->source) {
            case CellSource::Fieldbus: {
                // The export names the field, the grid its row; the row is needed to ask whether
                // the cell can be edited and which choices it offers.
                const auto f = static_cast<FieldbusField>(base->field);
                int row = -1;
                for (size_t r = 0; r < fieldbusTable().size(); ++r)
                    if (fieldbusTable()[r].field == f)
                        row = static_cast<int>(r);
                const CellTarget target{ItemKind::Fieldbus, 0, 0, false};
                if (row < 0 || !cellEditable(work_, target, row, 1, false)) {
                    no(std::string(kNotEditable));
                    break;
                }
                if (!storeChoice(choiceList(work_, target, row), text, work_.store().fieldbus[f], no))
                    break;
                break;
            }
            case CellSource::PortSlot: {
                const auto slot = static_cast<Slot>(base->field);
                CONFIG& c = work_.store().ports[static_cast<size_t>(base->port)];
                // Refused even for a protocol the grid offers, because switching it deletes nodes
                // and commands, and a cell edit must not do that.
                if (slot == Slot::Protocol) {
                    no(std::string(kProtocolRule));
                    break;
                }
                const PortRow r = portRowOf(base->port, slot);
                const CellTarget target{ItemKind::Port, base->port, 0, false};
                // Follows the grid's own lock, including the one that depends on the port's pulse
                // output, so a value locked in the program cannot be changed through the file.
                if (r.row < 0 || !cellEditable(work_, target, r.row, 1, pulseOutput(c))) {
                    no(std::string(kNotEditable));
                    break;
                }
                const std::vector<std::string_view> choices = choiceList(work_, target, r.row);
                // A list means that only its entries are allowed; an empty list means a typed
                // value, which the row's check decides.
                if (!choices.empty()) {
                    storeChoice(choices, text, c[slot], no);
                } else if (passesCheck(r.check, text, {}, prompter_)) {
                    c[slot] = text;
                } else {
                    no(checkRule(r.check));
                }
                break;
            }
            // Cells from any other source are constants of the export; the message quotes the text
            // they must keep.
            default: no(std::string(kFixedPrefix) + base->text + "”"); break;
            }
        }
    }

    // Stores `text` when it is exactly one of the choices, otherwise calls `no` with a rule that
    // lists them and leaves `field` alone. An empty list refuses every text.
    template <typename Refuse>
    static bool storeChoice(const std::vector<std::string_view>& choices, const std::string& text,
                            std::string& field, Refuse no)
    {
        if (std::find(choices.begin(), choices.end(), text) == choices.end()) {
            std::string rule = "须为以下之一：";
            // The separator goes before each entry but the first: choices A and B give
            // "须为以下之一：A、B".
            for (size_t i = 0; i < choices.size(); ++i)
                rule += (i ? "、" : "") + std::string(choices[i]);
            no(std::move(rule));
            return false;
        }
        field = text;
        return true;
    }

    // Rows of a table from `first`: how many; -1 after refusing a gap (an empty row followed by more).
    int tableRows(const CsvTable& t, int limit, std::string_view what)
    {
        // Collects the rows in use from the cells under a caption and from the lines of a CSV
        // file. Notes to the right of the table do not make a row count.
        std::set<int> rows;
        const int columns = static_cast<int>(t.captions.size());
        for (const auto& [at, cell] : sheet(t.sheet).cells)
            if (at.first >= t.firstRow && at.second <= columns)
                rows.insert(at.first);
        // A CSV line can exist without any cell in it; counting it lets the gap test below see an
        // empty line in the middle.
        for (const auto& [row, line] : sheet(t.sheet).csvLine)
            if (row >= t.firstRow)
                rows.insert(row);
        if (rows.empty())
            return 0;
        // A set is sorted, so its last element is the lowest row on the sheet.
        const int last = *rows.rbegin();
        bool gap = false;
        // With a first row of 5 and rows 5, 6 and 8 filled, row 7 is refused and the result is -1.
        // The loop goes on after a gap, so all empty rows are reported.
        for (int row = t.firstRow; row < last; ++row)
            if (!rows.count(row) || rowBlank(t, row)) {
                refuse(t.sheet, row, {}, {}, std::string(kGapRule));
                gap = true;
            }
        if (gap)
            return -1;  // which rows were meant is unknown: the table stays as it was
        int n = last - t.firstRow + 1;
        if (n > limit) {
            // The first row beyond the limit is the one named. Cutting n down to the limit keeps
            // the callers' indexes inside the node and command arrays, and the rows up to the
            // limit are still read.
            refuse(t.sheet, t.firstRow + limit, {}, {},
                   std::string(what) + "数超限：每个端口最多" + std::to_string(limit) + "个");
            n = limit;
        }
        return n;
    }

    // Looks for cells under the captions, not for their text.
    bool rowBlank(const CsvTable& t, int row) const
    {
        for (int column = 1; column <= static_cast<int>(t.captions.size()); ++column)
            if (sheet(t.sheet).cell(row, column))
                return false;
        return true;
    }

    // A sheet name alone is not enough, since a port's sheet holds both a value row and a node
    // table. Without a match the first table comes back, so ask only for tables that the layout
    // has.
    const CsvTable& table(std::string_view sheetName, int firstRow) const
    {
        for (const CsvTable& t : tables_)
            if (t.sheet == sheetName && t.firstRow == firstRow)
                return t;
        return tables_.front();
    }

    // Whether the cell still holds what the export wrote (an unwritten cell counts when empty).
    bool unchanged(std::string_view sheetName, int row, int column, const std::string& text) const
    {
        const ExportCell* b = baseCell(sheetName, row, column);
        return b ? b->text == text : text.empty();
    }

    // The position of a row decides its number, and the file merely has to agree: a third row
    // numbered 4 is refused with 3 as the expected value, yet its other cells are still read.
    void checkNumber(const CsvTable& t, int row, int expected)
    {
        const std::string text = textOf(t.sheet, row, 1);
        if (text != std::to_string(expected))
            refuse(t.sheet, row, t.captions[0], text, "应为 " + std::to_string(expected));
    }

    // Reads the node table into the port, row i into node i. Position is the identity of a node:
    // row i is compared with node i of the base, and rows beyond the base's nodes are new ones.
    void nodes(int port, std::string_view sheetName, bool serialSheet)
    {
        const CsvTable& t = table(sheetName, kFirstNodeRow);
        const CONFIG& before = base_.store().ports[static_cast<size_t>(port)];
        CONFIG& c = work_.store().ports[static_cast<size_t>(port)];
        const int n = tableRows(t, kNodeLimit, "节点");
        // After a gap the port keeps the nodes of the base, count included.
        if (n < 0)
            return;
        const std::vector<NodeRow>& rows = serialSheet ? serialNodeTable() : networkNodeTable();
        for (int i = 0; i < n; ++i) {
            const int row = kFirstNodeRow + i;
            checkNumber(t, row, i + 1);
            // A reference into work_, so each accepted cell takes effect at once and a later cell
            // of the row sees it.
            NodeEntry& node = c.nodes[static_cast<size_t>(i)];
            const bool added = i >= before.nodesInUse();
            if (added) {
                // "-1" marks a node whose address is not set; the name belongs to that state and
                // is replaced below once there is an address.
                node.address = "-1";
                node.name = "新节点";
            }
            bool renamed = added;
            for (size_t k = 0; k < rows.size(); ++k) {
                // Column 1 holds the node number, so field 0 is in column 2 under captions[1].
                const int column = static_cast<int>(k) + 2;
                const std::string_view caption = t.captions[k + 1];
                const std::string text = textOf(sheetName, row, column);
                // The cells of an existing node are skipped when unchanged. Those of a new node
                // all go through the checks, as there is no earlier value to keep.
                if (isFormula(sheetName, row, column) || (!added && unchanged(sheetName, row, column, text)))
                    continue;
                const auto no = [&](std::string rule) {
                    refuse(sheetName, row, caption, text, std::move(rule));
                };
                switch (rows[k].field) {
                case NodeField::Address:
                    // A new row may leave this blank and keep its default. Clearing the address of
                    // an existing node falls through to the range test and is refused.
                    if (text.empty() && added)
                        break;
                    if (isCanonicalNumber(text) && looseInRange(text, 1, 255)) {
                        node.address = text;
                        renamed = true;
                    } else {
                        no(rangeRule(1, 255));
                    }
                    break;
                case NodeField::ServerIp:
                    if (text.empty() && added)
                        break;
                    // Server addresses belong to port 0. The test that follows needs the node's
                    // address, so in a row that sets both, the address has to come earlier in the
                    // node table.
                    if (port != 0) {
                        no(std::string(kNotEditable));
                    } else if (node.address == "-1" || node.address.empty()) {
                        no(std::string(kSetNodeAddressFirst));
                    } else if (!isIpv4Address(text)) {
                        no(std::string(kIpv4Rule));
                    } else {
                        node.serverIp = text;
                        renamed = true;
                    }
                    break;
                case NodeField::Status:
                    if (text.empty() && added)
                        break;
                    storeChoice(choices::kOnOff, text, node.statusEnabled, no);
                    break;
                case NodeField::StatusAddress:
                    if (text.empty())
                        break;  // not written while the status is off: kept
                    if (const auto hex = parseTypedHexAddress(text);
                        hex && hex->value <= statusAddressLimit(work_.model, port)) {
                        // Stores the text that the parser returns, not the typed one. The highest
                        // allowed address depends on the model and the port and is itself allowed.
                        node.statusAddress = hex->text;
                    } else {
                        no(hexWindowRule({{0, statusAddressLimit(work_.model, port)}}));
                    }
                    break;
                case NodeField::StatusBit:
                    // As with the status address, an empty cell keeps the stored bit, for existing
                    // nodes too.
                    if (text.empty())
                        break;
                    if (looseInRange(text, 0, 7))
                        node.statusBit = text;
                    else
                        no(rangeRule(0, 7));
                    break;
                }
            }
            // Done after all cells of the row, because the name is made of the address and, on
            // port 0, the server address. A node without an address keeps the name it has.
            if (renamed && node.address != "-1")
                node.name =
                    nodeLabel(node.address, port == 0 ? std::string_view(node.serverIp) : std::string_view());
            // The identity rules of the grid, against the nodes above this one; a refused address
            // leaves the node as it was.
            for (int k = 0; k < i; ++k) {
                const NodeEntry& other = c.nodes[static_cast<size_t>(k)];
                // Nodes without an address do not clash, so several new rows may leave it blank.
                if (node.address == "-1" || other.address != node.address)
                    continue;
                std::string_view rule;
                // On port 0 address and server address together identify a node: address 3 on two
                // different servers is fine, twice on the same server is not. On other ports the
                // address alone must be unique.
                if (port == 0 && !node.serverIp.empty() && other.serverIp == node.serverIp)
                    rule = kDuplicateAddressAndIp;
                else if (port != 0)
                    rule = kDuplicateNodeAddress;
                if (rule.empty())
                    continue;
                refuse(sheetName, row, t.captions[1], node.address, std::string(rule));
                // A new node falls back to having no address. An existing one returns to its state
                // in the base, which also takes back the other edits of its row.
                if (added) {
                    node.address = "-1";
                    node.name = "新节点";
                } else {
                    node = before.nodes[static_cast<size_t>(i)];
                }
                // One error per row is enough, so the search ends at the first clash.
                break;
            }
        }
        // Fewer rows drop nodes from the end by the count alone; the entries beyond it are not
        // cleared here. This has to be set before commands() runs, as that searches the nodes in
        // use.
        c.nodeCount = n;
    }

    // Reads the command table into the port, row j into command j. Within a row the order is
    // fixed: function code, owner, count and bit, then the byte count, since each step uses values
    // settled before it.
    void commands(int port, std::string_view sheetName, bool serialSheet)
    {
        const CsvTable& t = table(sheetName, kFirstCommandRow);
        const CONFIG& before = base_.store().ports[static_cast<size_t>(port)];
        CONFIG& c = work_.store().ports[static_cast<size_t>(port)];
        const int n = tableRows(t, kCommandLimit, "命令");
        if (n < 0)
            return;
        const std::vector<std::optional<CommandField>> fields = commandColumnFields(serialSheet);
        // Gives the sheet column of a field, two further than its index because column 1 holds the
        // number; -1 when this sheet has no such column. The entry without a field is the server
        // address of the Ethernet sheet.
        const auto columnOf = [&](std::optional<CommandField> f) {
            for (size_t k = 0; k < fields.size(); ++k)
                if (fields[k] == f)
                    return static_cast<int>(k) + 2;
            return -1;
        };
        for (int j = 0; j < n; ++j) {
            const int row = kFirstCommandRow + j;
            checkNumber(t, row, j + 1);
            CommandEntry& cmd = c.commands[static_cast<size_t>(j)];
            // Rows beyond the commands of the base are new: their cells are all checked, and
            // blanks are mostly let through.
            const bool added = j >= before.commandsInUse();
            const auto cellText = [&](int column) {
                return column < 0 ? std::string() : textOf(sheetName, row, column);
            };
            // True when a column needs no work: the sheet lacks it, it holds a formula that is
            // already refused, or an existing command's cell is as exported.
            const auto same = [&](int column) {
                return column < 0 || isFormula(sheetName, row, column) ||
                       (!added && unchanged(sheetName, row, column, cellText(column)));
            };
            // The column must be one the sheet has, not -1, since it also picks the caption.
            const auto no = [&](int column, std::string rule) {
                refuse(sheetName, row, t.captions[static_cast<size_t>(column - 1)], cellText(column),
                       std::move(rule));
            };

            // The function code decides every other rule of the row.
            const int fcColumn = columnOf(CommandField::FunctionCode);
            if (!same(fcColumn)) {
                const std::string fc = cellText(fcColumn);
                if (std::find(kFunctionCodes.begin(), kFunctionCodes.end(), fc) == kFunctionCodes.end()) {
                    no(fcColumn, "须为以下之一：1、2、3、4、5、6、15、16");
                } else {
                    // Has to be worked out before the next line overwrites the old code.
                    const bool replaced = !added && fc != cmd.functionCode;
                    cmd.functionCode = fc;
                    if (added || replaced) {
                        // As a command added with the picker.
                        cmd.registerStart.clear();
                        // Codes 5 and 6 write a single item, so their count is fixed at 1, and the
                        // count column below accepts nothing else.
                        cmd.dataCount = fc == "5" || fc == "6" ? "1" : "";
                        cmd.mapAddress.clear();
                        cmd.mapBit.clear();
                        cmd.byteCount.clear();
                        cmd.byteSwap =
                            work_.model.deviceType == 3 ? std::string(kWholeWord) : std::string(kNoSwap);
                        cmd.scanMode = std::string(kFastScan);
                    }
                }
            }

            // The owner: the node with the command's address (and server address on the
            // Ethernet sheet).
            const int addressColumn = columnOf(CommandField::NodeAddress);
            const int ipColumn = serialSheet ? -1 : columnOf(std::nullopt);
            // The owner is searched again only when the row names another node or is new.
            // Otherwise the command stays with its node by number: if node 2 moves from address 5
            // to 7, its commands that still show 5 stay with node 2 and take over the 7 below.
            if (!same(addressColumn) || !same(ipColumn) || added) {
                const std::string address = cellText(addressColumn);
                const std::string ip = serialSheet ? std::string() : cellText(ipColumn);
                // Node numbers count from 1, so 0 means that none was found, and the first match
                // ends the loop.
                int owner = 0;
                for (int k = 0; k < c.nodesInUse() && !owner; ++k) {
                    const NodeEntry& node = c.nodes[static_cast<size_t>(k)];
                    if (node.address == address && (serialSheet || node.serverIp == ip))
                        owner = k + 1;
                }
                if (!owner) {
                    // The command keeps its earlier node number after this.
                    no(addressColumn, serialSheet ? "没有这个地址的节点" : "没有这个地址与IP地址的节点");
                } else {
                    cmd.nodeNumber = owner;
                }
            } else if (cmd.nodeNumber > c.nodesInUse()) {
                // The row was not edited, but the node table became shorter than the command's
                // node number.
                no(addressColumn, "这个命令的节点已不在节点表中");
            }
            // Copies the address from the owner, so the command agrees with the node table as just
            // imported. The test keeps the index valid when no owner was found.
            if (cmd.nodeNumber >= 1 && cmd.nodeNumber <= c.nodesInUse()) {
                const NodeEntry& node = c.nodes[static_cast<size_t>(cmd.nodeNumber - 1)];
                cmd.nodeAddress = node.address;
                // Existing serial commands keep the server address they hold, which their sheet
                // has no column for.
                if (!serialSheet || added)
                    cmd.nodeIp = node.serverIp;
            }

            // The accepted code; when the cell was refused, this is the one the command held
            // before, and the rest of the row is checked against that.
            const std::string& fc = cmd.functionCode;
            const int registerColumn = columnOf(CommandField::RegisterStart);
            // The pattern of the columns that follow: unchanged cells are skipped, good values
            // stored, and a blank is let through for a new command but refused for an existing
            // one.
            if (!same(registerColumn)) {
                const std::string text = cellText(registerColumn);
                if (isCanonicalNumber(text) && looseInRange(text, 0, 65535))
                    cmd.registerStart = text;
                else if (!(added && text.empty()))
                    no(registerColumn, rangeRule(0, 65535));
            }
            const int countColumn = columnOf(CommandField::DataCount);
            if (!same(countColumn)) {
                const std::string text = cellText(countColumn);
                // The largest count depends on the model and the function code, which is why the
                // code has to be settled first.
                const std::optional<int64_t> limit = dataCountLimit(work_.model, fc);
                if (fc == "5" || fc == "6") {
                    if (text != "1")
                        no(countColumn, "单个写命令的数据个数为 1");
                } else if (isCanonicalNumber(text) && leadingDecimal(text) >= 1 &&
                           (!limit || leadingDecimal(text) <= *limit)) {
                    cmd.dataCount = text;
                } else if (!(added && text.empty())) {
                    no(countColumn, limit ? rangeRule(1, *limit) : rangeRule(1, 65535));
                }
            }
            const int bitColumn = columnOf(CommandField::MapBit);
            if (!same(bitColumn)) {
                const std::string text = cellText(bitColumn);
                if (isCanonicalNumber(text) && looseInRange(text, 0, 7))
                    cmd.mapBit = text;
                else if (!(added && text.empty()))
                    no(bitColumn, rangeRule(0, 7));
            }
            const int mapColumn = columnOf(CommandField::MapAddress);
            if (!same(mapColumn)) {
                const std::string text = cellText(mapColumn);
                const std::optional<HexAddress> hex = parseTypedHexAddress(text);
                // Three outcomes: inside the window, outside it, or no answer, either because the
                // text is no address or because no window applies. Only the first is accepted.
                const std::optional<bool> inside =
                    hex ? mapAddressInWindow(work_.model, fc, hex->value) : std::nullopt;
                if (hex && inside && *inside)
                    cmd.mapAddress = hex->text;
                else if (!(added && text.empty()))
                    no(mapColumn, mapWindowRule(work_.model, fc));
            }
            // The byte count follows the layout's rule as the grid's does when the count or bit
            // changes; a count typed into the file must be the one the rule gives.
            const int bytesColumn = columnOf(CommandField::ByteCount);
            {
                const std::string text = cellText(bytesColumn);
                // Uses the count and bit as they stand after the checks above, so a refused count
                // does not enter into the calculation.
                const std::optional<int64_t> derived = followingByteCount(fc, cmd.dataCount, cmd.mapBit);
                const bool inputsSame = same(fcColumn) && same(countColumn) && same(bitColumn);
                if (same(bytesColumn)) {
                    // Someone who changes the data count and leaves the byte count alone gets the
                    // new byte count worked out. If code, count and bit are unchanged too, the
                    // stored byte count stays, even where the rule would give another.
                    if (derived && !inputsSame)
                        cmd.byteCount = decimalText(*derived);
                } else if (derived && (text.empty() || text == decimalText(*derived))) {
                    // A blank cell asks for the calculated value, and a typed one has to equal it.
                    cmd.byteCount = decimalText(*derived);
                } else if (derived) {
                    no(bytesColumn, "字节个数由数据个数计算，应为 " + decimalText(*derived));
                } else if (!(added && text.empty())) {
                    // Without a rule for this function code the cell cannot be edited; a new
                    // command may still leave it blank.
                    no(bytesColumn, std::string(kNotEditable));
                }
            }
            // Chosen rows: the grid's list; a row the grid locks for this command takes a listed
            // text only on a new command (the file then holds what the project it came from had).
            const auto chosen = [&](CommandField field, std::string& value) {
                const int column = columnOf(field);
                if (same(column))
                    return;
                const std::string text = cellText(column);
                // Row numbers in the grid's command table, so they have to follow any change of
                // its order.
                const int gridRow = field == CommandField::ByteSwap ? 7 : 9;
                const CommandRow* r = commandRow(gridRow);
                if (added && text.empty())
                    return;
                // The lock is tested for existing commands only; new ones go straight to the list.
                if (!added && (!r || !commandRowEditable(*r, work_.model, port, fc))) {
                    no(column, std::string(kNotEditable));
                    return;
                }
                const auto list =
                    choiceList(work_, CellTarget{ItemKind::Command, port, j + 1, false}, gridRow);
                // The wrapper adds the column, which storeChoice does not know.
                storeChoice(list, text, value, [&](std::string rule) { no(column, std::move(rule)); });
            };
            chosen(CommandField::ByteSwap, cmd.byteSwap);
            chosen(CommandField::ScanMode, cmd.scanMode);
            // The grid shows the check type of the port's transfer mode; a command keeps what its
            // slot holds until it is shown.
            const int checkColumn = columnOf(CommandField::CheckType);
            if (!same(checkColumn)) {
                const std::string text = cellText(checkColumn);
                // Read from work_, so a transfer mode changed in the value row of the same file
                // already counts.
                const std::string& mode = c[Slot::MasterTransferMode];
                // RTU goes with CRC and ASCII with LRC; in any other mode the command's own check
                // type is the expected one. For a port in RTU mode, a command still holding LRC
                // may be given as CRC or as LRC.
                const std::string derived = mode == "RTU" ? "CRC" : mode == "ASCII" ? "LRC" : cmd.checkType;
                if (text == derived || text == cmd.checkType)
                    cmd.checkType = text;
                else if (!(added && text.empty()))
                    no(checkColumn, "校验类型随通讯传输模式，应为 " + derived);
            }
        }
        // Set last; as with nodes, surplus commands of the base drop out by the count alone.
        c.commandCount = n;
    }

    const SheetFile& file_;
    ImportResult& result_;
    ExportLayout layout_;
    // Not changed after the constructor; it tells how many nodes and commands are old and gives
    // the values to fall back on.
    State base_;
    // Takes the accepted edits and also answers the questions about locks and choices, so those
    // follow the configuration as imported so far.
    State work_;
    SilentPrompter prompter_;
    // The export of the base, cell by cell: what an unedited file would contain.
    std::map<Key, ExportCell> baseCells_;
    std::vector<CsvTable> tables_;
    // Filled by checkSheets and read through isFormula.
    std::set<Key> formulas_;
};

}  // namespace

std::vector<ImportChange> describeChanges(const ConfigSnapshot& before, const ConfigSnapshot& after)
{
    // The comparison's own list, so the preview names changes as diff and the program's
    // comparisons do.
    std::vector<ImportChange> out;
    for (const Difference& d : compareConfigurations(before, after)) {
        ImportChange c;
        c.port = d.port;
        c.kind = d.kind == DifferenceKind::Added     ? ChangeKind::Added
                 : d.kind == DifferenceKind::Removed ? ChangeKind::Removed
                                                     : ChangeKind::Changed;
        // A difference with both a command and a node number counts as one of the command; with
        // neither it is a setting.
        c.item = d.command ? ImportChange::Item::Command
                 : d.node  ? ImportChange::Item::Node
                           : ImportChange::Item::Setting;
        c.number = d.command ? d.command : d.node;
        c.place = d.place;
        c.name = d.field;
        // Only a difference tied to a grid row has a single value to show, as "1 → 2".
        if (d.row >= 0)
            c.fields.push_back(d.before + " → " + d.after);
        c.text = d.line();
        out.push_back(std::move(c));
    }
    return out;
}

// Starts from the base so that a file whose sheets do not fit returns the configuration as it was,
// with the reasons in the errors.
ImportResult importSheets(const ConfigSnapshot& base, const SheetFile& file)
{
    ImportResult result;
    result.config = base;
    result.encoding = file.encoding;
    // The temporary Importer holds references to `file` and `result`, which both outlive this
    // statement.
    Importer(base, file, result).run();
    result.changes = describeChanges(base, result.config);
    return result;
}

// Failures to read the file or its format go to fileError, while refused cells are listed in
// errors. Until reading has succeeded, the result carries the base configuration.
ImportResult importFile(const ConfigSnapshot& base, const std::string& path)
{
    std::string bytes;
    std::string error;
    ImportResult result;
    result.config = base;
    if (!readWholeFile(path, bytes, error)) {
        result.fileError = error;
        return result;
    }
    const auto endsWith = [&](std::string_view tail) {
        if (path.size() < tail.size())
            return false;
        // Only the end of the path is put in lower case, so "A.CSV" matches ".csv"; the tail
        // passed in must itself be in lower case.
        std::string end = path.substr(path.size() - tail.size());
        // The unsigned char keeps bytes above 127, such as those of a Chinese file name, from
        // reaching tolower as negative numbers, which is undefined.
        std::transform(end.begin(), end.end(), end.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        return end == tail;
    };
    SheetFile file;
    // Any name that does not end in .csv goes to the workbook reader, which reports what it cannot
    // read. The CSV reader is given the layout of the base's model.
    const bool ok = endsWith(".csv") ? readCsv(bytes, exportLayoutOf(base.model), file, error)
                                     : readWorkbook(bytes, file, error);
    if (!ok) {
        result.fileError = path + "：" + error;
        // The encoding is passed on even when reading failed.
        result.encoding = file.encoding;
        return result;
    }
    return importSheets(base, file);
}

}  // namespace tk880
