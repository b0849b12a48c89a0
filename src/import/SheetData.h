#pragma once
// The cells an import reads, whatever file they came from: per sheet, (row, column) to text.
// Rows and columns are 1-based as in the workbook; a CSV's rows are mapped onto the workbook
// rows the export writes, and remember the CSV line they came from for the error messages.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tk880 {

struct SheetCell {
    std::string text;
    bool formula = false;  // the spreadsheet computes this cell: refused
};

struct SheetData {
    std::string name;
    std::map<std::pair<int, int>, SheetCell> cells;  // (row, column)
    std::map<int, int> csvLine;                      // row -> 1-based CSV line; empty for a workbook

    const SheetCell* cell(int row, int column) const
    {
        const auto it = cells.find({row, column});
        return it == cells.end() ? nullptr : &it->second;
    }
};

struct SheetFile {
    std::vector<SheetData> sheets;
    std::string encoding;  // "UTF-8", "UTF-8 BOM", "GBK"; empty for a workbook
    char delimiter = 0;    // ',' or ';' for a CSV

    const SheetData* sheet(const std::string& name) const
    {
        for (const SheetData& s : sheets)
            if (s.name == name)
                return &s;
        return nullptr;
    }
};

// A whole-file fault (not a workbook, a wrong header, an extra sheet): the message says where.
struct FileError {
    std::string message;
};

}  // namespace tk880
