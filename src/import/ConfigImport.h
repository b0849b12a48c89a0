#pragma once
// Reads a workbook or CSV written by the export back into a configuration. The file's cells are
// laid over a copy of the configuration they are imported into: cells the export does not write
// keep that configuration's values, a cell that still holds what the export wrote changes
// nothing, and every other cell must pass the checks the property grid applies to a typed or
// chosen value. Rows added to or missing from the node and command tables add or remove nodes
// and commands. Nothing here touches a document: the caller decides what to apply.

#include "SheetData.h"

#include "model/ConfigSnapshot.h"

#include <string>
#include <vector>

namespace tk880 {

// One refused cell: where it is, the caption of its column, the text and the rule it broke.
struct ImportError {
    std::string sheet;
    int row = 0;      // workbook row; 0 for a fault of the whole sheet
    int csvLine = 0;  // the CSV line the row came from, 0 for a workbook
    std::string caption;
    std::string text;
    std::string rule;

    // "工作表“以太网命令列表”第3行“数据个数”：“40”不符合规则：范围 1～36"
    std::string line() const;
};

enum class ChangeKind { Added, Changed, Removed };

// One line of the preview: a port setting, a node or a command added, changed or removed.
struct ImportChange {
    int port = -1;  // -1: the fieldbus side
    ChangeKind kind = ChangeKind::Changed;
    enum class Item { Setting, Node, Command } item = Item::Setting;
    int number = 0;                   // 1-based node or command number (after the import for added ones)
    std::string place;                // "以太网 / 节点-3 / 命令2 03 读保持寄存器"
    std::string name;                 // the grid's caption of a changed value; empty for an item
    std::vector<std::string> fields;  // "1 → 3" for a changed value
    std::string text;                 // the comparison's line

    // "以太网 / 节点-1 / 命令1 03 读保持寄存器 映射地址0H: 数据个数 1 → 3"
    std::string line() const { return text; }
};

struct ImportResult {
    ConfigSnapshot config;  // the configuration with every accepted cell
    std::vector<ImportError> errors;
    std::string fileError;  // the file could not be read as an export of this model at all
    std::string encoding;   // of a CSV: "UTF-8", "UTF-8 BOM" or "GBK"
    std::vector<ImportChange> changes;

    bool ok() const { return fileError.empty() && errors.empty(); }
};

// Inline, so the program's windows show the lines without linking the readers.
inline std::string ImportError::line() const
{
    const auto quoted = [](const std::string& t) { return "“" + t + "”"; };
    std::string out = "工作表" + quoted(sheet);
    if (csvLine > 0)
        out += "（CSV第" + std::to_string(csvLine) + "行）";
    else if (row > 0)
        out += "第" + std::to_string(row) + "行";
    if (!caption.empty())
        out += quoted(caption);
    out += "：";
    if (!caption.empty())
        out += quoted(text) + "不符合规则：";
    return out + rule;
}

// Imports the cells of `file` (read from a workbook or CSV of base's layout) over `base`.
ImportResult importSheets(const ConfigSnapshot& base, const SheetFile& file);

// Reads `path` as a workbook (.xlsx) or CSV (.csv) and imports it over `base`.
ImportResult importFile(const ConfigSnapshot& base, const std::string& path);

// What differs from `before` to `after`, in the comparison's words (compare/ConfigCompare.h).
std::vector<ImportChange> describeChanges(const ConfigSnapshot& before, const ConfigSnapshot& after);

}  // namespace tk880
