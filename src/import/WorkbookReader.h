#pragma once
// Reads the cells of every sheet of a workbook (.xlsx): shared strings, inline strings, numbers
// as the file holds them, booleans; formulas are marked so the import can refuse them.

#include "SheetData.h"

#include <string_view>

namespace tk880 {

// False with one message when the bytes are no readable workbook.
bool readWorkbook(std::string_view bytes, SheetFile& out, std::string& error);

}  // namespace tk880
