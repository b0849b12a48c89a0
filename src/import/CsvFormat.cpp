/*
 * Turns a configuration into CSV text and reads such text back into the sheet, row and column
 * cells that the importer works on. One CSV file carries several tables, each a header line
 * followed by its rows, and every line starts with the name of its sheet. Writer and reader both
 * walk the table list built by csvTables, so the order, captions and first rows given there are
 * the file format. Reading decodes the bytes, picks a delimiter, splits records and then steps
 * through the tables strictly in order, stopping with a message at the first structural fault.
 * Cell values are not judged here.
 */
#include "CsvFormat.h"

#include "model/State.h"
#include "model/TextCodec.h"

#include <algorithm>
#include <map>

namespace tk880 {

namespace {

// The UTF-8 byte order mark. The writer puts it first because Excel otherwise tends to open a CSV
// in the system code page and garble the Chinese captions.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string quoted(std::string_view text)
{
    // A semicolon forces quotes although the writer separates with commas, since the reader
    // accepts either delimiter. Edge spaces are quoted so that programs which trim bare fields
    // keep them.
    const bool needs = text.find_first_of(",;\"\r\n") != std::string_view::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!needs)
        return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

void putLine(std::string& out, const std::vector<std::string_view>& cells)
{
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i)
            out += ',';
        out += quoted(cells[i]);
    }
    out += "\r\n";
}

// Decides between UTF-8 and GBK. The lead byte gives the number n of continuation bytes, each of
// which must have the form 10xxxxxx. Plain ASCII passes, so such a file is reported as UTF-8.
bool validUtf8(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        if (c < 0x80)
            n = 0;
        else if ((c & 0xE0) == 0xC0 && c >= 0xC2)
            n = 1;
        else if ((c & 0xF0) == 0xE0)
            n = 2;
        else if ((c & 0xF8) == 0xF0 && c <= 0xF4)
            n = 3;
        else
            return false;
        // The last continuation byte sits at i + n and must lie inside the text: a three-byte lead
        // at index 0 of a two-byte string gives 0 + 2 >= 2 and is refused.
        if (i + n >= s.size() && n > 0)
            return false;
        for (size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n + 1;
    }
    return true;
}

struct Record {
    std::vector<std::string> cells;
    // The 1-based line where the record starts, which differs from its ordinal once a quoted field
    // has spanned lines.
    int line = 0;
    bool blank() const
    {
        return std::all_of(cells.begin(), cells.end(), [](const std::string& c) { return c.empty(); });
    }
};

// RFC 4180 records; a quoted field may span lines.
std::vector<Record> parseRecords(std::string_view text, char delimiter)
{
    std::vector<Record> out;
    Record rec;
    std::string field;
    int line = 1;
    rec.line = 1;
    bool quotedField = false;
    // True once the current record has consumed anything, so a last line without a line break is
    // still kept, even if it is just an empty quoted field, while a final line break adds no extra
    // record.
    bool any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quotedField) {
            // A doubled quote inside quotes is one literal quote; the test must come before the
            // one for a closing quote.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quotedField = false;
            } else {
                if (c == '\n')
                    ++line;
                field += c;
            }
            continue;
        }
        // A quote opens a quoted field only while the field is still empty; later in a bare field
        // it is ordinary text.
        if (c == '"' && field.empty()) {
            quotedField = true;
            any = true;
        } else if (c == delimiter) {
            rec.cells.push_back(std::move(field));
            field.clear();
            any = true;
        } else if (c == '\r' || c == '\n') {
            // CR LF counts as one line end; a lone CR or LF is accepted too.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            rec.cells.push_back(std::move(field));
            field.clear();
            out.push_back(std::move(rec));
            rec = Record{};
            rec.line = ++line;
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    if (any || !field.empty()) {
        rec.cells.push_back(std::move(field));
        out.push_back(std::move(rec));
    }
    return out;
}

// Counts separators outside quotes in the first line, which should be a header. A line like a;b;c
// gives 2 semicolons against 0 commas and selects the semicolon; a tie selects the comma.
char detectDelimiter(std::string_view text)
{
    const std::string_view first = text.substr(0, text.find('\n'));
    size_t commas = 0;
    size_t semicolons = 0;
    bool inQuotes = false;
    for (char c : first) {
        if (c == '"')
            inQuotes = !inQuotes;
        else if (!inQuotes && c == ',')
            ++commas;
        else if (!inQuotes && c == ';')
            ++semicolons;
    }
    return semicolons > commas ? ';' : ',';
}

std::string lineText(int line)
{
    return "CSV第" + std::to_string(line) + "行";
}

}  // namespace

// Tables in file order. Smaller layouts return early with a prefix of the full list. A sheet can
// hold two tables, a single value row and a numbered node list, so the first caption has to tell
// their headers apart.
std::vector<CsvTable> csvTables(ExportLayout layout)
{
    const auto withNumber = [](std::string_view number, std::vector<std::string_view> rest) {
        rest.insert(rest.begin(), number);
        return rest;
    };
    std::vector<CsvTable> out;
    out.push_back({kSheetFieldbus, kValueRow, true, fieldbusColumnCaptions(layout)});
    out.push_back({kSheetEthernet, kValueRow, true, ethernetColumnCaptions(layout)});
    if (layout == ExportLayout::Kvs600en)
        return out;
    out.push_back(
        {kSheetEthernet, kFirstNodeRow, false, withNumber(kNodeNumberCaption, nodeColumnCaptions(false))});
    out.push_back({kSheetEthernetCommands, kFirstCommandRow, false,
                   withNumber(kCommandNumberCaption, commandColumnCaptions(false))});
    if (layout == ExportLayout::Kv610qt)
        return out;
    out.push_back({kSheetSerial, kValueRow, true, serialColumnCaptions()});
    out.push_back(
        {kSheetSerial, kFirstNodeRow, false, withNumber(kNodeNumberCaption, nodeColumnCaptions(true))});
    out.push_back({kSheetSerialCommands, kFirstCommandRow, false,
                   withNumber(kCommandNumberCaption, commandColumnCaptions(true))});
    return out;
}

std::string exportCsv(const State& state)
{
    const ExportLayout layout = exportLayoutOf(state.model);
    // Groups the cells by sheet and row, then by column, so that rows can be looked up in table
    // order.
    std::map<std::pair<std::string_view, int>, std::map<int, std::string>> rows;
    for (ExportCell& c : exportCells(state))
        rows[{c.sheet, c.row}][c.column] = std::move(c.text);

    std::string out(kBom);
    for (const CsvTable& t : csvTables(layout)) {
        std::vector<std::string_view> header{t.sheet};
        header.insert(header.end(), t.captions.begin(), t.captions.end());
        putLine(out, header);
        for (int row = t.firstRow;; ++row) {
            const auto it = rows.find({t.sheet, row});
            // A numbered table ends at its first row without cells. A single-row table gets its
            // line even when it has none.
            if (it == rows.end() && !t.singleRow)
                break;
            std::vector<std::string_view> line{t.sheet};
            // Column 0 of the line is the sheet name, so cell index equals sheet column. Missing
            // cells become empty fields to keep later ones in place.
            for (int column = 1; column <= static_cast<int>(t.captions.size()); ++column) {
                std::string_view text;
                if (it != rows.end())
                    if (const auto cell = it->second.find(column); cell != it->second.end())
                        text = cell->second;
                line.push_back(text);
            }
            putLine(out, line);
            if (t.singleRow)
                break;
        }
    }
    return out;
}

// Fills out and returns true, or sets error and returns false, in which case out may already hold
// part of the rows. Sheets are appended, so out should arrive without any.
bool readCsv(std::string_view bytes, ExportLayout layout, SheetFile& out, std::string& error)
{
    std::string text;
    if (bytes.substr(0, kBom.size()) == kBom) {
        text = std::string(bytes.substr(kBom.size()));
        out.encoding = "UTF-8 BOM";
    } else if (validUtf8(bytes)) {
        text = std::string(bytes);
        out.encoding = "UTF-8";
    } else {
        text = gbkToUtf8(bytes);
        out.encoding = "GBK";
    }
    // Only text that followed a byte order mark can fail here, as the other UTF-8 branch has
    // already been checked.
    if (out.encoding != "GBK" && !validUtf8(text)) {
        error = "CSV 文件不是 UTF-8 或 GBK 文本";
        return false;
    }
    out.delimiter = detectDelimiter(text);

    const std::vector<CsvTable> tables = csvTables(layout);
    for (std::string_view name : layoutSheets(layout))
        out.sheets.push_back(SheetData{std::string(name), {}, {}});
    const auto sheetOf = [&](std::string_view name) -> SheetData* {
        for (SheetData& s : out.sheets)
            if (s.name == name)
                return &s;
        return nullptr;
    };

    size_t next = 0;  // the table whose header comes next
    const CsvTable* current = nullptr;
    int row = 0;
    int pendingBlank = 0;
    for (Record& rec : parseRecords(text, out.delimiter)) {
        // Spreadsheet programs pad short rows with delimiters; dropping those empty cells keeps
        // them out of the blank and width tests. One cell always stays, so cells[0] can be read
        // below.
        while (!rec.cells.empty() && rec.cells.back().empty() && rec.cells.size() > 1)
            rec.cells.pop_back();
        if (rec.blank()) {
            ++pendingBlank;
            continue;
        }
        const std::string& sheetName = rec.cells[0];
        if (!sheetOf(sheetName)) {
            error = lineText(rec.line) + "：工作表“" + sheetName + "”不属于这个型号的工作簿";
            return false;
        }
        // A header line: the sheet and the captions of the next table.
        const bool header = next < tables.size() && sheetName == tables[next].sheet &&
                            rec.cells.size() >= 2 &&
                            std::string_view(rec.cells[1]) == tables[next].captions.front();
        if (header) {
            const CsvTable& t = tables[next];
            // Captions must match by position, so a moved, renamed or missing column is refused
            // rather than read into the wrong setting.
            for (size_t i = 0; i < t.captions.size(); ++i) {
                const std::string found = i + 1 < rec.cells.size() ? rec.cells[i + 1] : std::string();
                if (found != t.captions[i]) {
                    error = lineText(rec.line) + "：工作表“" + sheetName + "”的表头第" +
                            std::to_string(i + 1) + "列应为“" + std::string(t.captions[i]) + "”，实为“" +
                            found + "”";
                    return false;
                }
            }
            current = &t;
            row = t.firstRow;
            // Blank lines before a header merely separate tables and must not count as gaps.
            pendingBlank = 0;
            ++next;
            continue;
        }
        if (!current || sheetName != current->sheet) {
            const std::string expected = next < tables.size() ? std::string(tables[next].sheet) + "," +
                                                                    std::string(tables[next].captions.front())
                                                              : std::string();
            error = lineText(rec.line) + "：这里应是表头" +
                    (expected.empty() ? "" : "“" + expected + ",...”") + "，实为工作表“" + sheetName +
                    "”的一行";
            return false;
        }
        if (current->singleRow && row > current->firstRow) {
            error = lineText(rec.line) + "：工作表“" + sheetName + "”的“" +
                    std::string(current->captions.front()) + "”表只有一行";
            return false;
        }
        // Blank lines inside a table are rows the import refuses as gaps.
        SheetData& sheet = *sheetOf(sheetName);
        if (!current->singleRow)
            for (; pendingBlank > 0; --pendingBlank)
                sheet.csvLine[row++] = rec.line - pendingBlank;
        pendingBlank = 0;
        sheet.csvLine[row] = rec.line;
        // Starts at 1 because sheetName still refers to cells[0]. Empty cells are not stored.
        for (size_t i = 1; i < rec.cells.size(); ++i)
            if (!rec.cells[i].empty())
                sheet.cells[{row, static_cast<int>(i)}] = SheetCell{std::move(rec.cells[i]), false};
        if (rec.cells.size() > current->captions.size() + 1) {
            error = lineText(rec.line) + "：工作表“" + sheetName + "”的一行有" +
                    std::to_string(rec.cells.size() - 1) + "列，表头只有" +
                    std::to_string(current->captions.size()) + "列";
            return false;
        }
        ++row;
    }
    // Every header is required, even for a table without rows, because the export always writes
    // it.
    if (next < tables.size()) {
        error = "CSV 文件缺少表头“" + std::string(tables[next].sheet) + "," +
                std::string(tables[next].captions.front()) + ",...”";
        return false;
    }
    return true;
}

}  // namespace tk880
