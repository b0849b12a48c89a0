#pragma once
// Writes cells into a copy of a template workbook (Office Open XML, .xlsx). Everything the cells
// do not touch stays as the template has it: other cells, shared strings, styles, column widths,
// merged cells, drawings. Every cell of the named sheets is aligned to the top, and written cells
// hold inline text.

#include "ExportLayout.h"

#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
}

namespace tk880 {

// Fills `templateBytes` (an .xlsx held in memory) and returns the new workbook in `out`. The
// sheets are looked up by name before anything is written; every cell must name one of them.
// `templateName` is the file named in the error message, which says what is wrong with it.
bool fillWorkbook(std::string_view templateBytes, const std::string& templateName,
                  const std::vector<std::string_view>& sheets, const std::vector<ExportCell>& cells,
                  std::string& out, std::string& error);

// An XML part as the workbook stores it: UTF-8, unindented.
std::string xmlPartText(const pugi::xml_document& doc);

// "A", "B", ... "Z", "AA", ... for a 1-based column.
std::string columnLetters(int column);

// Text as an XML string of a workbook can carry it: characters XML cannot hold become _xHHHH_,
// and a literal _xHHHH_ in the text is kept from being read as one.
std::string workbookText(std::string_view text);

}  // namespace tk880
