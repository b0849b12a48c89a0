#pragma once
// The workbook as one CSV file, for Git and scripts. Every line starts with its sheet's name;
// each table of a sheet (the value row, the node list, the command list) begins with a header
// line of the sheet name and the captions the workbook template has above it, followed by its
// rows in order:
//
//     以太网,协议类型选择,IP设定方式,...
//     以太网,Modbus TCP主站,静态配置,...
//     以太网,节点号,单元标识符(1～255),...
//     以太网,1,1,192.168.0.20,...
//
// Written as UTF-8 with a byte order mark (so spreadsheet programs on Windows read it right),
// comma-separated; read back as UTF-8 with or without the mark, or as GBK as Windows
// spreadsheet programs save it, separated by commas or semicolons.

#include "SheetData.h"

#include "export/ExportLayout.h"

#include <string>
#include <string_view>
#include <vector>

namespace tk880 {

struct State;

// One table of the CSV: which sheet, the workbook row its first line goes to, its captions.
struct CsvTable {
    std::string_view sheet;
    int firstRow = 0;
    bool singleRow = false;  // a value row: exactly one line
    std::vector<std::string_view> captions;
};

std::vector<CsvTable> csvTables(ExportLayout layout);

// The state's workbook cells as CSV.
std::string exportCsv(const State& state);

// Reads a CSV of `layout` into the workbook rows the export writes. False with one message
// naming the line for a file that is not such a CSV (bytes no known encoding, a wrong header,
// a sheet the layout has not).
bool readCsv(std::string_view bytes, ExportLayout layout, SheetFile& out, std::string& error);

}  // namespace tk880
