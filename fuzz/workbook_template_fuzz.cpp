// The template filler on damaged templates: the first byte picks which part of a small workbook
// the rest of the input replaces (the sheet, the styles, the workbook, its relations), or whether
// the input is the whole file.

#include "export/WorkbookFill.h"
#include "export/ZipPackage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace tk880;

// Each row is a part name and its XML. A row's index is the value the first input byte selects, so
// reordering or inserting rows changes what stored inputs exercise. The parts vary in form on
// purpose of coverage: the styles use an x: prefix and are reached by an absolute target, one row
// and one cell carry no r attribute, and a cell has s="7" although only two cellXfs exist.
constexpr const char* kParts[][2] = {
    {"[Content_Types].xml",
     "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
     "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
     "<Override PartName=\"/xl/workbook.xml\" "
     "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml\"/></"
     "Types>"},
    {"_rels/.rels",
     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
     "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
     "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
    {"xl/workbook.xml",
     "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
     "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
     "<sheet name=\"以太网\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
    {"xl/_rels/workbook.xml.rels",
     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
     "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
     "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
     "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
     "styles\" Target=\"/xl/styles.xml\"/>"
     "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
     "calcChain\" Target=\"calcChain.xml\"/></Relationships>"},
    {"xl/styles.xml",
     "<x:styleSheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:cellXfs "
     "count=\"2\">"
     "<x:xf/><x:xf><x:alignment horizontal=\"left\"/></x:xf></x:cellXfs></x:styleSheet>"},
    {"xl/worksheets/sheet1.xml",
     "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><dimension ref=\"A1\"/>"
     "<cols><col min=\"1\" max=\"3\" style=\"1\" width=\"9\"/></cols><sheetData>"
     "<row r=\"2\" s=\"1\" customFormat=\"1\"><c r=\"B2\"><f>1+1</f><v>2</v></c><c t=\"s\"><v>0</v></c></row>"
     "<row><c r=\"A3\" s=\"7\"/></row></sheetData></worksheet>"},
    {"xl/calcChain.xml", "<calcChain xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>"},
};
// Counts rows, not strings: 7 here, so valid replacement indexes are 0 to 6.
constexpr size_t kPartCount = sizeof kParts / sizeof kParts[0];

// Packs the table into a ZIP with one part's content swapped and its name kept. The damage thus
// sits inside a package that ZipPackage itself wrote, and gets to the XML handling instead of
// stopping at the container. If the empty package cannot be opened, the result is an empty string.
std::string workbookWith(size_t replaced, const std::string& content)
{
    ZipPackage zip;
    std::string error;
    std::string bytes;
    if (!zip.open({}, error))
        return {};
    for (size_t i = 0; i < kPartCount; ++i)
        zip.write(kParts[i][0], i == replaced ? content : std::string(kParts[i][1]), error);
    zip.finish(bytes, error);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Needed before data[0] is read and before size - 1, which would wrap around at zero.
    if (size == 0)
        return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    // One value more than there are parts: byte 13 gives 13 % 8 = 5 and replaces the worksheet,
    // byte 15 gives 7 and passes the rest as the whole file.
    const size_t pick = data[0] % (kPartCount + 1);
    const std::string workbook = pick == kPartCount ? rest : workbookWith(pick, rest);
    const std::vector<std::string_view> sheets = {kSheetEthernet};
    // Texts that need care in a sheet: non-ASCII, empty, one shaped like the _xHHHH_ escape, and
    // one with a leading space. The positions are not in ascending order.
    const std::vector<ExportCell> cells = {{kSheetEthernet, 2, 1, "Modbus TCP主站"},
                                           {kSheetEthernet, 2, 2, "x"},
                                           {kSheetEthernet, 1, 30, ""},
                                           {kSheetEthernet, 9, 3, "_x0001_"},
                                           {kSheetEthernet, 3, 1, " 1"}};
    std::string out;
    std::string error;
    // The outcome is not checked, since a damaged template may be refused; a run fails only by
    // crashing or by a sanitizer report.
    fillWorkbook(workbook, "fuzz.xlsx", sheets, cells, out, error);
    return 0;
}
