/*
 * Unpacks a zipped workbook and turns its XML parts into sheets of cell text. readWorkbook follows
 * the package's relationships from the root to the workbook part and from there to the shared
 * strings and the worksheets. The shared strings must be loaded before the cells, which refer to
 * them by position. Reader keeps the open package and the last load error, which readWorkbook puts
 * into its own message. Sheets are appended to the result as they are read, so after a failure it
 * may hold the ones before the damaged part.
 */
#include "WorkbookReader.h"

#include "export/ZipPackage.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <map>

namespace tk880 {

namespace {

// The limits of a worksheet in the .xlsx format; column 16384 is XFD.
constexpr int kMaxRow = 1048576;
constexpr int kMaxColumn = 16384;

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Handles codes up to FFFF, all that four hex digits can give, so three bytes are the longest
// form. Example: 00E9 becomes C3 A9.
void appendUtf8(std::string& out, unsigned code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The workbook's _xHHHH_ escapes back into characters.
std::string unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && isHex(text[i + 2]) &&
            isHex(text[i + 3]) && isHex(text[i + 4]) && isHex(text[i + 5]) && text[i + 6] == '_') {
            const std::string hex(text.substr(i + 2, 4));
            appendUtf8(out, static_cast<unsigned>(std::strtoul(hex.c_str(), nullptr, 16)));
            // With the loop's own step this passes the seven characters of the escape, and the
            // result is not read again: _x005F_x000D_ gives the literal text _x000D_.
            i += 6;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The text of a shared or inline string: plain <t>, or the runs of rich text; phonetic runs
// are no part of the value.
std::string stringItemText(const pugi::xml_node& item)
{
    std::string out;
    if (const pugi::xml_node t = child(item, "t"))
        out += t.text().get();
    forEachChild(item, "r", [&](const pugi::xml_node& r) {
        if (const pugi::xml_node t = child(r, "t"))
            out += t.text().get();
    });
    return unescape(out);
}

// Splits a reference such as AB12 into column 28 (1 * 26 + 2) and row 12. The text must be capital
// letters, then digits, with nothing after; $A$1 or A1:B2 is refused.
bool parseReference(std::string_view ref, int& row, int& column)
{
    size_t i = 0;
    column = 0;
    // The bound in the loop stops long input before the int can overflow: the letters end once the
    // column passes the limit, and the final test then fails.
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && column <= kMaxColumn)
        column = column * 26 + (ref[i++] - 'A' + 1);
    row = 0;
    const size_t digits = i;
    while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9' && row <= kMaxRow)
        row = row * 10 + (ref[i++] - '0');
    return i == ref.size() && digits > 0 && i > digits && row >= 1 && row <= kMaxRow && column >= 1 &&
           column <= kMaxColumn;
}

struct Reader {
    ZipPackage zip;
    std::string error;

    bool load(const std::string& name, std::string& bytes, pugi::xml_document& doc)
    {
        return readXmlPart(zip, name, bytes, doc, error);
    }

    // Relationship id -> type and part, seen from `part`; none when the part has no relationships.
    std::map<std::string, PartRelationship> relationships(const std::string& part)
    {
        const std::string relsPart = relationshipsPartOf(part);
        std::string bytes;
        pugi::xml_document doc;
        if (!zip.contains(relsPart) || !load(relsPart, bytes, doc))
            return {};
        return partRelationships(doc, folderOf(part));
    }
};

}  // namespace

bool readWorkbook(std::string_view bytes, SheetFile& out, std::string& error)
{
    Reader reader;
    if (bytes.empty() || !reader.zip.open(bytes, reader.error)) {
        error = "不是 xlsx 工作簿（" + (bytes.empty() ? std::string("文件为空") : reader.error) + "）";
        return false;
    }
    std::string workbookPart;
    // Types are compared by their ending, since the strict and transitional forms of the format
    // differ in the part before it.
    for (const auto& [id, rel] : reader.relationships(""))
        if (endsWith(rel.type, "/officeDocument"))
            workbookPart = rel.part;
    if (workbookPart.empty()) {
        error = "不是 xlsx 工作簿（_rels/.rels 中没有工作簿）";
        return false;
    }
    const auto rels = reader.relationships(workbookPart);

    std::vector<std::string> shared;
    for (const auto& [id, rel] : rels) {
        if (!endsWith(rel.type, "/sharedStrings"))
            continue;
        std::string data;
        pugi::xml_document doc;
        if (!reader.load(rel.part, data, doc)) {
            error = "工作簿已损坏：" + reader.error;
            return false;
        }
        // An item without text is still added, because a cell finds its string by counting items
        // from 0.
        forEachChild(doc.document_element(), "si",
                     [&](const pugi::xml_node& si) { shared.push_back(stringItemText(si)); });
    }

    std::string workbookBytes;
    pugi::xml_document workbook;
    if (!reader.load(workbookPart, workbookBytes, workbook)) {
        error = "工作簿已损坏：" + reader.error;
        return false;
    }
    bool damaged = false;
    forEachChild(child(workbook.document_element(), "sheets"), "sheet", [&](const pugi::xml_node& s) {
        // A return leaves just this callback, so the flag makes the remaining sheets pass unread
        // and keeps the first load error for the message below.
        if (damaged)
            return;
        const auto rel = rels.find(relationshipId(s));
        SheetData sheet;
        sheet.name = s.attribute("name").value();
        if (rel == rels.end() || !endsWith(rel->second.type, "/worksheet")) {
            out.sheets.push_back(std::move(sheet));  // a chart sheet: named, holds no cells
            return;
        }
        std::string data;
        pugi::xml_document doc;
        if (!reader.load(rel->second.part, data, doc)) {
            damaged = true;
            return;
        }
        forEachChild(child(doc.document_element(), "sheetData"), "row", [&](const pugi::xml_node& row) {
            forEachChild(row, "c", [&](const pugi::xml_node& c) {
                int r = 0;
                int col = 0;
                if (!parseReference(c.attribute("r").value(), r, col))
                    return;
                SheetCell cell;
                // The presence of the element decides, even when it is empty, as in a cell that
                // shares another's formula.
                cell.formula = static_cast<bool>(child(c, "f"));
                const std::string_view type = c.attribute("t").value();
                const char* value = child(c, "v").text().get();
                if (type == "s") {
                    const size_t index = static_cast<size_t>(std::strtoul(value, nullptr, 10));
                    if (index < shared.size())
                        cell.text = shared[index];
                } else if (type == "inlineStr") {
                    cell.text = stringItemText(child(c, "is"));
                } else if (type == "b") {
                    cell.text = std::string_view(value) == "1" ? "TRUE" : "FALSE";
                } else {
                    // Numbers exactly as the file holds them: an integer typed in a spreadsheet is
                    // stored without a fraction, a 1.0 keeps it and the checks refuse it.
                    cell.text = unescape(value);
                }
                // The formula's text replaces the stored result and is kept even without one, so
                // the import still sees the cell and can refuse it: SUM(A1:A2) becomes
                // =SUM(A1:A2).
                if (cell.formula)
                    cell.text = "=" + std::string(child(c, "f").text().get());
                else if (cell.text.empty())
                    return;  // a formatted empty cell
                // A reference that occurs twice keeps its last cell.
                sheet.cells[{r, col}] = std::move(cell);
            });
        });
        out.sheets.push_back(std::move(sheet));
    });
    if (damaged) {
        error = "工作簿已损坏：" + reader.error;
        return false;
    }
    return true;
}

}  // namespace tk880
