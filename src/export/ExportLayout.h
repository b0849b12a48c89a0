#pragma once
// What the workbook export writes: the layout of the model, its template and sheets, and every
// cell as (sheet, row, column, text) in writing order. Pure functions of the state, so the
// workbook writer, the CLI and tests all see the same cells.

#include "editor/RowTables.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tk880 {

struct State;
struct ModelState;

enum class ExportLayout { Kvs600en, Kv610qt, Kvs600qt };

inline constexpr std::string_view kSheetFieldbus = "现场总线";
inline constexpr std::string_view kSheetEthernet = "以太网";
inline constexpr std::string_view kSheetEthernetCommands = "以太网命令列表";
inline constexpr std::string_view kSheetSerial = "串口";
inline constexpr std::string_view kSheetSerialCommands = "串口命令列表";

// Rows are 1-based: row 1 holds the template's captions, row 2 the port or fieldbus values, node
// rows start at kFirstNodeRow and command rows at row 2 of their own sheet.
inline constexpr int kValueRow = 2;
inline constexpr int kFirstNodeRow = 7;
inline constexpr int kFirstCommandRow = 2;

// DeviceType 5 is the KVS-600EN layout, DeviceType 4 with ModelVariant 0 the KV-610QT layout,
// everything else the KVS-600QT layout.
ExportLayout exportLayoutOf(const ModelState& model);

// "KVS-600EN.xlsx", "KV-610QT.xlsx", "KVS-600QT.xlsx".
std::string_view templateFileName(ExportLayout layout);

// The sheets of the layout, in writing order.
std::vector<std::string_view> layoutSheets(ExportLayout layout);

// Where a cell's text comes from, so that the import reads each cell back into the field it
// was written from (and knows a literal it must find unchanged).
enum class CellSource {
    Literal,        // a fixed text of the layout
    Number,         // the node or command number of the row
    Fieldbus,       // field: a FieldbusField
    PortSlot,       // field: a Slot of `port`
    NodeField,      // field: a NodeField of node `index` of `port`
    CommandField,   // field: a CommandField of command `index` of `port`
    CommandNodeIp,  // the NodeIp of command `index` of `port`
};

struct ExportCell {
    std::string_view sheet;  // one of the kSheet* names
    int row = 0;             // 1-based
    int column = 0;          // 1-based
    std::string text;
    CellSource source = CellSource::Literal;
    int port = -1;
    int index = -1;  // 0-based node or command slot
    int field = -1;
    bool hexSuffix = false;  // a mapping address written with the letter H

    bool operator==(const ExportCell& o) const
    {
        return sheet == o.sheet && row == o.row && column == o.column && text == o.text;
    }
};

// The captions of the columns the export writes, read from the grid's row tables so that the
// template and the cells cannot disagree: the Ethernet sheet's value row from column 1, the
// serial sheet's from column 1, and the node and command rows from column 2 (column 1 holds
// the number).
std::vector<std::string_view> ethernetColumnCaptions(ExportLayout layout);
std::vector<std::string_view> serialColumnCaptions();
std::vector<std::string_view> nodeColumnCaptions(bool serialSheet);
std::vector<std::string_view> commandColumnCaptions(bool serialSheet);
// The field of each command column after the number; none for the server address (NodeIp).
std::vector<std::optional<CommandField>> commandColumnFields(bool serialSheet);
// The fieldbus sheet's value row, and the captions of the number columns and the node title.
std::vector<std::string_view> fieldbusColumnCaptions(ExportLayout layout);
inline constexpr std::string_view kNodeNumberCaption = "节点号";
inline constexpr std::string_view kCommandNumberCaption = "命令号";
inline constexpr std::string_view kNodeTitle = "节点列表";

// Every cell of the state's layout: sheet by sheet in layout order, within a sheet the value row
// first, then the node rows, then the command rows, each row from left to right.
std::vector<ExportCell> exportCells(const State& state);

}  // namespace tk880
