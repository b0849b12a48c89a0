/*
 * Fills an xlsx template in memory with the given cells, as inline strings, and packs the result
 * again. fillWorkbook opens the package and calls fill, which follows the relationships from the
 * package root to the workbook, its sheets and its styles, and gives each sheet a SheetFill; all
 * of them share one CellFormats. Parts are edited as XML trees, and an edit reaches the package
 * only when the part is marked changed and then saved. Faults in the template are thrown as Damage
 * from any depth and turned into a message in fillWorkbook.
 */
#include "WorkbookFill.h"

#include "ZipPackage.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

namespace tk880 {

namespace {

// The limits of an xlsx sheet, whose last cell is XFD1048576.
constexpr int kMaxRow = 1048576;
constexpr int kMaxColumn = 16384;

// A workbook part that is not what it should be; the message names the template file.
struct Damage {
    // Put behind the "已损坏：" of the message, except for a reason starting with "没有工作表", which
    // fillWorkbook recognises by that wording; the two must be changed together.
    std::string reason;
};

// Returns the prefix with its colon, "x:" for "x:worksheet" and nothing for "worksheet". New
// elements get it in front of their names, so they land in the same namespace as the rest of the
// part.
std::string prefixOf(const pugi::xml_node& node)
{
    std::string_view name = node.name();
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon + 1));
}

// One XML part of the package, parsed on first use and written back when changed.
class Part {
public:
    // Nodes taken from doc() point into this object, so it must outlive every holder of such
    // nodes.
    Part(ZipPackage& zip, std::string name) : zip_(zip), name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    bool exists() const { return zip_.contains(name_); }

    // Throws Damage when the part cannot be read. The loaded flag is set only after success, and
    // later calls return the same tree, edits included.
    pugi::xml_document& doc()
    {
        if (!loaded_) {
            std::string error;
            if (!readXmlPart(zip_, name_, bytes_, doc_, error))
                throw Damage{error};
            loaded_ = true;
        }
        return doc_;
    }

    // Edits to the tree are not noticed by themselves: without this call save() writes nothing and
    // they are lost.
    void markChanged() { changed_ = true; }

    void save()
    {
        if (!changed_)
            return;
        std::string error;
        if (!zip_.write(name_, xmlPartText(doc_), error))
            throw Damage{error};
    }

private:
    ZipPackage& zip_;
    std::string name_;
    std::string bytes_;
    pugi::xml_document doc_;
    bool loaded_ = false;
    bool changed_ = false;
};

// The cell formats of the workbook, with a top-aligned twin made for each format on demand.
class CellFormats {
public:
    // Collects the formats in document order, because a cell's "s" attribute is the zero-based
    // position of its format in this list. An empty list is refused, so format 0 exists for
    // topAligned to fall back on.
    explicit CellFormats(Part& part) : part_(part)
    {
        const pugi::xml_node root = part.doc().document_element();
        cellXfs_ = child(root, "cellXfs");
        if (localName(root) != "styleSheet" || !cellXfs_)
            throw Damage{part.name() + " 中没有单元格格式表"};
        prefix_ = prefixOf(root);
        forEachChild(cellXfs_, "xf", [&](const pugi::xml_node& xf) { xfs_.push_back(xf); });
        if (xfs_.empty())
            throw Damage{part.name() + " 中没有单元格格式"};
    }

    // The format that looks like `index` with its text at the top of the cell.
    int topAligned(int index)
    {
        // A style number outside the list is treated as format 0.
        if (index < 0 || index >= static_cast<int>(xfs_.size()))
            index = 0;
        const auto known = top_.find(index);
        if (known != top_.end())
            return known->second;
        const pugi::xml_node xf = xfs_[static_cast<size_t>(index)];
        if (std::string_view(child(xf, "alignment").attribute("vertical").value()) == "top") {
            top_[index] = index;
            return index;
        }
        // The copy goes behind the last format, not beside its original: an insertion in the
        // middle would renumber the formats that cells already refer to. With five formats, the
        // twin of format 2 becomes number 5.
        pugi::xml_node twin = cellXfs_.insert_copy_after(xf, xfs_.back());
        // Removed before it is appended, so that the copy does not end up with the attribute
        // twice.
        twin.remove_attribute("applyAlignment");
        twin.append_attribute("applyAlignment") = "1";
        pugi::xml_node alignment = child(twin, "alignment");
        if (!alignment)
            alignment = twin.prepend_child((prefix_ + "alignment").c_str());  // first child by schema
        alignment.remove_attribute("vertical");
        alignment.append_attribute("vertical") = "top";
        xfs_.push_back(twin);
        const int made = static_cast<int>(xfs_.size()) - 1;
        cellXfs_.remove_attribute("count");
        cellXfs_.prepend_attribute("count") = static_cast<unsigned>(xfs_.size());
        part_.markChanged();
        // Both numbers are remembered: asking for the original finds the twin, and asking for the
        // twin returns it unchanged instead of copying it again.
        top_[index] = made;
        top_[made] = made;
        return made;
    }

private:
    Part& part_;
    pugi::xml_node cellXfs_;
    std::string prefix_;
    std::vector<pugi::xml_node> xfs_;
    std::map<int, int> top_;
};

// "B12" -> column 2, row 12; zeros for what is not a cell reference.
void parseReference(std::string_view ref, int& column, int& row)
{
    column = 0;
    row = 0;
    size_t i = 0;
    // Letters are digits in base 26 without a zero, so "AB" is 1 * 26 + 2 = 28. The limit in the
    // condition stops a long run of letters before the number can overflow; the row loop does the
    // same.
    for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && column <= kMaxColumn; ++i)
        column = column * 26 + (ref[i] - 'A' + 1);
    for (; i < ref.size() && ref[i] >= '0' && ref[i] <= '9' && row <= kMaxRow; ++i)
        row = row * 10 + (ref[i] - '0');
    if (i != ref.size() || column > kMaxColumn || row > kMaxRow) {
        column = 0;
        row = 0;
    }
}

// "B12" for column 2, row 12, built without a string.
struct CellReference {
    // Room for three letters, seven digits and the final zero, the longest reference within the
    // sheet limits.
    char text[16];
    CellReference(int column, int row)
    {
        char letters[4];
        int n = 0;
        // Produces the last letter first, and the loop after it turns the order round: 28 gives
        // 'B', then 'A', and reads "AB".
        for (; column > 0 && n < 4; column = (column - 1) / 26)
            letters[n++] = static_cast<char>('A' + (column - 1) % 26);
        int at = 0;
        while (n > 0)
            text[at++] = letters[--n];
        *std::to_chars(text + at, text + sizeof text - 1, row).ptr = '\0';
    }
};

int attributeInt(const pugi::xml_node& node, const char* name, int fallback)
{
    const pugi::xml_attribute a = node.attribute(name);
    return a ? a.as_int(fallback) : fallback;
}

// The node is taken by value, but a pugixml node is only a handle, so the change reaches the
// document.
void setAttribute(pugi::xml_node node, const char* name, const std::string& value)
{
    pugi::xml_attribute a = node.attribute(name);
    if (!a)
        a = node.append_attribute(name);
    a.set_value(value.c_str());
}

// One worksheet being filled.
class SheetFill {
public:
    // Indexes the sheet's rows and column formats and prepares the element names with the sheet's
    // own prefix. The cells inside the rows are not looked at until normaliseCells.
    SheetFill(Part& part, std::string_view sheetName, CellFormats& formats) : part_(part), formats_(formats)
    {
        const pugi::xml_node root = part.doc().document_element();
        if (localName(root) != "worksheet")
            throw Damage{"“" + std::string(sheetName) + "”不是工作表"};
        prefix_ = prefixOf(root);
        sheetData_ = child(root, "sheetData");
        if (!sheetData_)
            throw Damage{part.name() + " 中没有单元格数据"};
        int previous = 0;
        forEachChild(sheetData_, "row", [&](pugi::xml_node row) {
            // A row without a number follows the one before it: rows numbered 2, none, 7 are read
            // as 2, 3, 7. Numbers must rise strictly, since rowAt relies on map order and document
            // order being the same.
            const int r = attributeInt(row, "r", previous + 1);
            if (r <= previous || r > kMaxRow)
                throw Damage{part.name() + " 的行号无效"};
            if (!row.attribute("r"))
                row.append_attribute("r") = r;
            rows_[r] = row;
            previous = r;
        });
        forEachChild(root, "cols", [&](const pugi::xml_node& cols) {
            forEachChild(cols, "col", [&](const pugi::xml_node& col) { cols_.push_back(col); });
        });
        // Kept at the same positions as cols_, which alignAll relies on. A column element without
        // a range gets 0 to 0 and so matches no column.
        for (const pugi::xml_node& col : cols_)
            columnFormats_.push_back(
                {attributeInt(col, "min", 0), attributeInt(col, "max", 0), attributeInt(col, "style", 0)});
        cellName_ = prefix_ + "c";
        rowName_ = prefix_ + "row";
        inlineName_ = prefix_ + "is";
        textName_ = prefix_ + "t";
        // A new cell is these pieces in turn: the opening, the reference, the style, then the text
        // between textOpen_ and textClose_. textOpen_ stops before the '>' so that xml:space can
        // still be added.
        cellOpen_ = "<" + cellName_ + " r=\"";
        textOpen_ = "\" t=\"inlineStr\"><" + inlineName_ + "><" + textName_;
        textClose_ = "</" + textName_ + "></" + inlineName_ + "></" + cellName_ + ">";
    }

    // Every cell, row format and column format of the sheet with its text at the top.
    void alignAll()
    {
        for (size_t i = 0; i < cols_.size(); ++i) {
            const int style = formats_.topAligned(attributeInt(cols_[i], "style", 0));
            setAttribute(cols_[i], "style", std::to_string(style));
            // The copy read by baseFormat must follow the attribute, or cells written later would
            // take the old alignment.
            columnFormats_[i].style = style;
        }
        for (auto& [r, row] : rows_) {
            if (row.attribute("s"))
                setAttribute(row, "s", std::to_string(formats_.topAligned(attributeInt(row, "s", 0))));
            // Must come before any put on the row: it gives cells their references, records the
            // last column and widens the column range. Marking the row as normalised keeps rowAt
            // from doing it again.
            normaliseCells(r, row);
            normalised_.insert(r);
            forEachChild(row, "c", [&](pugi::xml_node c) {
                setAttribute(c, "s", std::to_string(formats_.topAligned(attributeInt(c, "s", 0))));
            });
        }
        part_.markChanged();
    }

    // Row and column must be within the sheet limits, which fill checks. A cell to the right of
    // everything in its row is queued as XML text; any other is found or inserted in the tree. In
    // a row ending at column 6, column 7 is queued, while column 3 is searched for.
    void put(int row, int column, const std::string& text)
    {
        // Cells come row by row: the row in hand is kept rather than looked up for each.
        if (row != currentRow_) {
            // Must run before the row changes, because the queued cells are parsed into whatever
            // currentRowNode_ holds.
            flushNewCells();
            currentRowNode_ = rowAt(row);
            currentRow_ = row;
            // Points into a std::map, whose entries do not move when rows are added, so the
            // pointer stays valid while the row is in hand.
            currentLast_ = &lastColumn_[row];
        }
        const pugi::xml_node rowNode = currentRowNode_;
        const std::string encoded = workbookText(text);
        minColumn_ = std::min(minColumn_, column);
        maxColumn_ = std::max(maxColumn_, column);
        if (column > *currentLast_) {
            // Past the row's last cell, the common case: the cell is written as XML and parsed
            // into the row with the row's other new cells, a node at a time costing far more.
            *currentLast_ = column;
            appendNewCell(column, row, formats_.topAligned(baseFormat(rowNode, column)), encoded);
            return;
        }
        // Queued cells are not in the tree yet; without this the search would miss one written
        // just before and insert a second cell for the same column.
        flushNewCells();
        bool created = false;
        pugi::xml_node cell = cellAt(rowNode, row, column, created);
        if (created) {
            cell.append_attribute("s") = formats_.topAligned(baseFormat(rowNode, column));
        } else {
            // Noted before the children go, because fill then has to drop the calculation chain.
            if (child(cell, "f"))
                overwroteFormula_ = true;
            if (!cell.attribute("s"))
                setAttribute(cell, "s", std::to_string(formats_.topAligned(baseFormat(rowNode, column))));
            // Removes the old value and formula but leaves the attributes, so the style set in the
            // template survives.
            while (cell.first_child())
                cell.remove_child(cell.first_child());
            // These describe the old value, its type and its metadata; a leftover "t" would also
            // appear twice once the new one is appended.
            for (const char* a : {"t", "cm", "vm"})
                cell.remove_attribute(a);
        }
        // An empty text leaves a formatted cell without a value.
        if (!encoded.empty()) {
            cell.append_attribute("t") = "inlineStr";
            pugi::xml_node t = cell.append_child(inlineName_.c_str()).append_child(textName_.c_str());
            if (keepsSpace(encoded))
                t.append_attribute("xml:space") = "preserve";
            t.text().set(encoded.c_str());
        }
    }

    // Widens the sheet's dimension to the cells written, sets the sheet to print one page wide
    // and returns its used range ("A1:F40"; empty for a sheet without cells).
    std::string finish()
    {
        // The last row's cells are still queued here, since put flushes only on a change of row or
        // for a cell inside the row.
        flushNewCells();
        pugi::xml_node root = part_.doc().document_element();
        fitToPageWidth(root);
        const std::string range = usedRange();
        pugi::xml_node dimension = child(root, "dimension");
        if (dimension && !range.empty())
            setAttribute(dimension, "ref", range);
        part_.markChanged();
        return range;
    }

    bool overwroteFormula() const { return overwroteFormula_; }

private:
    std::string usedRange() const
    {
        std::string range;
        // Template rows count even when they hold no cells. The limits start at 16385 and 0, so
        // maxColumn_ stays below minColumn_ until a cell is seen. Rows 1 to 12 with columns 1 to 6
        // give "A1:F12", a single cell just "A1".
        if (!rows_.empty()) {
            // Every cell is in the columns seen: the template's when its rows were normalised,
            // the written ones as they were put.
            if (maxColumn_ >= minColumn_) {
                const std::string from = columnLetters(minColumn_) + std::to_string(rows_.begin()->first);
                const std::string to = columnLetters(maxColumn_) + std::to_string(rows_.rbegin()->first);
                range = from == to ? from : from + ":" + to;
            }
        }
        return range;
    }

    // Fit to one page wide, as many pages tall as the rows need: long node and command tables
    // stay readable instead of shrinking to one page. The template's other print settings stay.
    void fitToPageWidth(pugi::xml_node root)
    {
        pugi::xml_node sheetPr = child(root, "sheetPr");
        if (!sheetPr)
            sheetPr = root.prepend_child((prefix_ + "sheetPr").c_str());  // first child by schema
        pugi::xml_node pageSetUpPr = child(sheetPr, "pageSetUpPr");
        if (!pageSetUpPr)
            pageSetUpPr = sheetPr.append_child((prefix_ + "pageSetUpPr").c_str());  // last child by schema
        // The width and height below take effect only with this switch on.
        setAttribute(pageSetUpPr, "fitToPage", "1");

        pugi::xml_node setup = child(root, "pageSetup");
        if (!setup) {
            // In its place by schema: before the first element that must follow it.
            static constexpr std::string_view kAfter[] = {
                "headerFooter",  "rowBreaks",       "colBreaks",  "customProperties",
                "cellWatches",   "ignoredErrors",   "smartTags",  "drawing",
                "legacyDrawing", "legacyDrawingHF", "picture",    "oleObjects",
                "controls",      "webPublishItems", "tableParts", "extLst"};
            pugi::xml_node before;
            for (pugi::xml_node c = root.first_child(); c && !before; c = c.next_sibling())
                if (c.type() == pugi::node_element &&
                    std::find(std::begin(kAfter), std::end(kAfter), localName(c)) != std::end(kAfter))
                    before = c;
            const std::string name = prefix_ + "pageSetup";
            setup = before ? root.insert_child_before(name.c_str(), before) : root.append_child(name.c_str());
        }
        setAttribute(setup, "fitToWidth", "1");
        // Zero means no limit on the number of pages in height.
        setAttribute(setup, "fitToHeight", "0");
    }

    static bool keepsSpace(const std::string& encoded)
    {
        // Reads the first and last character, so the text must not be empty; both callers check
        // that first. Without xml:space a reader may drop such blanks.
        return std::isspace(static_cast<unsigned char>(encoded.front())) ||
               std::isspace(static_cast<unsigned char>(encoded.back())) ||
               encoded.find('\n') != std::string::npos;
    }

    // The XML of a cell as the nodes put() makes would be saved; parsed by flushNewCells().
    void appendNewCell(int column, int row, int style, const std::string& encoded)
    {
        // Has to give the same cell as the tree path in put, so a change to the one belongs in the
        // other too.
        char number[16];
        newCells_ += cellOpen_;
        newCells_ += CellReference(column, row).text;
        newCells_.append("\" s=\"", 5);
        newCells_.append(number, std::to_chars(number, number + sizeof number, style).ptr);
        if (encoded.empty()) {
            newCells_.append("\"/>", 3);
            return;
        }
        newCells_ += textOpen_;
        if (keepsSpace(encoded))
            newCells_.append(" xml:space=\"preserve\"", 21);
        newCells_ += '>';
        const char* run = encoded.data();
        const char* const end = run + encoded.size();
        // `run` marks the start of text not yet copied. For "a<b", the '<' copies "a", adds its
        // escape and moves `run` to "b", which is copied after the loop.
        for (const char* c = run; c != end; ++c) {
            const char* escape = nullptr;
            switch (*c) {
            case '&': escape = "&amp;"; break;
            case '<': escape = "&lt;"; break;
            case '>': escape = "&gt;"; break;
            case '\r': escape = "&#13;"; break;  // kept as it is: the parse does no line-end folding
            default: continue;
            }
            newCells_.append(run, static_cast<size_t>(c - run));
            newCells_ += escape;
            run = c + 1;
        }
        newCells_.append(run, static_cast<size_t>(end - run));
        newCells_ += textClose_;
    }

    // Parses the new cells of the row in hand into it.
    void flushNewCells()
    {
        if (newCells_.empty())
            return;
        // Appending at the end of the row is right because queued columns are higher than all
        // before them. The escapes option undoes appendNewCell's escaping, and the other option
        // keeps a text that is only blanks. The prefix needs no declaration in this fragment, as
        // pugixml does not resolve namespaces.
        const pugi::xml_parse_result r =
            currentRowNode_.append_buffer(newCells_.data(), newCells_.size(),
                                          pugi::parse_escapes | pugi::parse_ws_pcdata, pugi::encoding_utf8);
        if (!r)
            throw Damage{part_.name() + " 的单元格无法写入（" + r.description() + "）"};
        newCells_.clear();
    }

    pugi::xml_node rowAt(int row)
    {
        // Finds the row itself or the first one after it, which is where a new row has to go: with
        // rows 1, 2 and 7, row 5 is inserted before 7.
        const auto it = rows_.lower_bound(row);
        if (it != rows_.end() && it->first == row) {
            if (normalised_.insert(row).second)
                normaliseCells(row, it->second);
            return it->second;
        }
        pugi::xml_node node = it == rows_.end()
                                  ? sheetData_.append_child(rowName_.c_str())
                                  : sheetData_.insert_child_before(rowName_.c_str(), it->second);
        node.append_attribute("r") = row;
        rows_[row] = node;
        // A new row has no cells to normalise, and its last column 0 sends the first cell down the
        // appending path.
        normalised_.insert(row);
        lastColumn_[row] = 0;
        return node;
    }

    // Gives every cell of the row its reference, so cells can be found and placed by column.
    void normaliseCells(int row, pugi::xml_node rowNode)
    {
        rowNode.remove_attribute("spans");  // a hint that the written cells could contradict
        int previous = 0;
        forEachChild(rowNode, "c", [&](pugi::xml_node c) {
            int column = 0;
            int cellRow = 0;
            parseReference(c.attribute("r").value(), column, cellRow);
            if (!c.attribute("r")) {
                // A cell without a reference stands right after the one before it, or in column A
                // when it is the first.
                column = previous + 1;
                c.append_attribute("r") = CellReference(column, row).text;
            }
            // Columns must rise strictly, which also refuses an unreadable reference, as that
            // parses to column 0. Row 0 is let through for cells that had no reference.
            if (column <= previous || (cellRow != row && cellRow != 0))
                throw Damage{part_.name() + " 的单元格位置无效"};
            minColumn_ = std::min(minColumn_, column);
            maxColumn_ = std::max(maxColumn_, column);
            previous = column;
        });
        lastColumn_[row] = previous;
    }

    // The row's cell of `column`, made (`created`) in its place when the row has none.
    pugi::xml_node cellAt(pugi::xml_node rowNode, int row, int column, bool& created)
    {
        created = true;
        pugi::xml_node before;
        // Relies on the references and rising order that normaliseCells ensures: the first higher
        // column proves that the cell is missing and marks the place to insert it.
        for (pugi::xml_node c = rowNode.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element || localName(c) != "c")
                continue;
            int at = 0;
            int cellRow = 0;
            parseReference(c.attribute("r").value(), at, cellRow);
            if (at == column) {
                created = false;
                return c;
            }
            if (at > column) {
                before = c;
                break;
            }
        }
        pugi::xml_node cell = before ? rowNode.insert_child_before(cellName_.c_str(), before)
                                     : rowNode.append_child(cellName_.c_str());
        cell.append_attribute("r") = CellReference(column, row).text;
        return cell;
    }

    // The format an empty cell shows: its row's when the row has one, else its column's.
    int baseFormat(const pugi::xml_node& rowNode, int column) const
    {
        // A row's style counts only together with customFormat; without that flag the column
        // decides.
        if (rowNode.attribute("s") && rowNode.attribute("customFormat").as_bool())
            return attributeInt(rowNode, "s", 0);
        // The first range holding the column wins, and format 0 applies when there is none.
        for (const ColumnFormat& col : columnFormats_)
            if (col.min <= column && column <= col.max)
                return col.style;
        return 0;
    }

    struct ColumnFormat {
        int min;
        int max;
        int style;
    };

    Part& part_;
    CellFormats& formats_;
    std::string prefix_;
    pugi::xml_node sheetData_;
    std::map<int, pugi::xml_node> rows_;
    std::set<int> normalised_;
    std::vector<pugi::xml_node> cols_;
    std::vector<ColumnFormat> columnFormats_;  // read once: every written cell looks here
    std::map<int, int> lastColumn_;            // per normalised row, its highest column
    // Rows start at 1, so 0 makes the first put look its row up.
    int currentRow_ = 0;
    pugi::xml_node currentRowNode_;
    // The entry of lastColumn_ for the row in hand; put raises it as cells are queued.
    int* currentLast_ = nullptr;
    std::string newCells_;  // XML of the cells appended to the row in hand, not yet parsed
    std::string cellName_, rowName_, inlineName_, textName_;
    std::string cellOpen_, textOpen_, textClose_;  // the fixed pieces of a new cell's XML
    int minColumn_ = kMaxColumn + 1;
    int maxColumn_ = 0;
    bool overwroteFormula_ = false;
};

using Relationships = std::map<std::string, PartRelationship>;

Relationships relationships(Part& rels, const std::string& fromFolder)
{
    return partRelationships(rels.doc(), fromFolder);
}

const PartRelationship* relationshipOfType(const Relationships& rels, std::string_view type,
                                           std::string* id = nullptr)
{
    // Compares only the end of the type, because the address in front differs between the
    // transitional and strict forms of the format. The pointer returned leads into `rels`, so the
    // map must outlive it.
    for (const auto& [key, r] : rels)
        if (endsWith(r.type, type)) {
            if (id)
                *id = key;
            return &r;
        }
    return nullptr;
}

// 'Sheet'!$A$1:$F$40 for a used range "A1:F40".
std::string sheetRange(std::string_view sheet, const std::string& range)
{
    std::string quoted = "'";
    // A quote inside a quoted sheet name is doubled: It's becomes 'It''s'!.
    for (char c : sheet)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    quoted += "'!";
    // Splits at the first digit, so "F40" becomes "$F$40".
    auto absolute = [](std::string_view ref) {
        size_t digits = 0;
        while (digits < ref.size() && (ref[digits] < '0' || ref[digits] > '9'))
            ++digits;
        return "$" + std::string(ref.substr(0, digits)) + "$" + std::string(ref.substr(digits));
    };
    const size_t colon = range.find(':');
    if (colon == std::string::npos)
        return quoted + absolute(range);
    return quoted + absolute(std::string_view(range).substr(0, colon)) + ":" +
           absolute(std::string_view(range).substr(colon + 1));
}

// Each filled sheet prints its used range: its print area is replaced, other names stay.
void setPrintAreas(Part& workbook, const std::map<std::string_view, std::string>& usedRanges)
{
    pugi::xml_node root = workbook.doc().document_element();
    const std::string prefix = prefixOf(root);
    std::map<std::string, unsigned> sheetIndex;  // a sheet's print area names it by position
    unsigned position = 0;
    forEachChild(child(root, "sheets"), "sheet", [&](const pugi::xml_node& s) {
        // Counts every sheet of the workbook, filled or not, since the position is among all of
        // them. The first sheet is 0.
        sheetIndex.emplace(s.attribute("name").value(), position++);
    });

    pugi::xml_node names = child(root, "definedNames");
    if (!names) {
        // After the sheets and what may follow them before the names, by schema.
        pugi::xml_node after = child(root, "sheets");
        for (std::string_view next : {"functionGroups", "externalReferences"})
            if (pugi::xml_node n = child(root, next))
                after = n;
        names = root.insert_child_after((prefix + "definedNames").c_str(), after);
    }
    for (const auto& [sheet, range] : usedRanges) {
        const auto index = sheetIndex.find(std::string(sheet));
        // A sheet without cells keeps the print area it has.
        if (range.empty() || index == sheetIndex.end())
            continue;
        const std::string id = std::to_string(index->second);
        // Collected first and removed afterwards, so the list is not changed while it is being
        // walked.
        std::vector<pugi::xml_node> stale;
        forEachChild(names, "definedName", [&](const pugi::xml_node& n) {
            if (std::string_view(n.attribute("name").value()) == "_xlnm.Print_Area" &&
                n.attribute("localSheetId").value() == id)
                stale.push_back(n);
        });
        for (const pugi::xml_node& n : stale)
            names.remove_child(n);
        pugi::xml_node name = names.append_child((prefix + "definedName").c_str());
        name.append_attribute("name") = "_xlnm.Print_Area";
        name.append_attribute("localSheetId") = id.c_str();
        name.text().set(sheetRange(sheet, range).c_str());
    }
    workbook.markChanged();
}

// The order matters: look up all sheets, align them, write the cells, finish the sheets, then
// save. Finishing yields the ranges for the print areas and tells whether a formula was lost, and
// saving before that would leave changes out.
void fill(ZipPackage& zip, const std::vector<std::string_view>& sheets, const std::vector<ExportCell>& cells)
{
    Part rootRels(zip, "_rels/.rels");
    const auto packageRels = relationships(rootRels, "");
    const PartRelationship* office = relationshipOfType(packageRels, "/officeDocument");
    if (!office)
        throw Damage{"_rels/.rels 中没有工作簿"};
    Part workbook(zip, office->part);
    Part workbookRels(zip, relationshipsPartOf(office->part));
    auto rels = relationships(workbookRels, folderOf(office->part));

    std::map<std::string, std::string> sheetParts;  // sheet name -> part
    const pugi::xml_node sheetList = child(workbook.doc().document_element(), "sheets");
    forEachChild(sheetList, "sheet", [&](const pugi::xml_node& s) {
        // A sheet whose relationship is missing is left out here and is reported below as a
        // missing sheet if the layout needs it.
        const auto r = rels.find(relationshipId(s));
        if (r != rels.end())
            sheetParts.emplace(s.attribute("name").value(), r->second.part);
    });

    const PartRelationship* stylesRel = relationshipOfType(rels, "/styles");
    if (!stylesRel)
        throw Damage{"缺少样式表"};
    // Declared before `formats` and the fills, which keep references to it or nodes of it, and so
    // destroyed after them.
    Part styles(zip, stylesRel->part);
    CellFormats formats(styles);

    // Every sheet is looked up before a cell is written.
    std::vector<std::unique_ptr<Part>> parts;
    // Each fill refers to its Part and to `formats`. The parts are held by pointer, so they stay
    // in place when the vector grows.
    std::map<std::string_view, std::unique_ptr<SheetFill>> fills;
    for (std::string_view name : sheets) {
        const auto it = sheetParts.find(std::string(name));
        if (it == sheetParts.end())
            throw Damage{"没有工作表“" + std::string(name) + "”"};
        parts.push_back(std::make_unique<Part>(zip, it->second));
        fills[name] = std::make_unique<SheetFill>(*parts.back(), name, formats);
    }
    for (std::string_view name : sheets)
        fills[name]->alignAll();

    for (const ExportCell& c : cells) {
        const auto it = fills.find(c.sheet);
        // put and CellReference count on these limits, and a cell for a sheet outside the layout
        // is refused, not dropped.
        if (it == fills.end() || c.row < 1 || c.row > kMaxRow || c.column < 1 || c.column > kMaxColumn)
            throw Damage{"单元格不在工作表“" + std::string(c.sheet) + "”中"};
        it->second->put(c.row, c.column, c.text);
    }

    bool formulaGone = false;
    std::map<std::string_view, std::string> usedRanges;
    for (auto& [name, f] : fills) {
        usedRanges[name] = f->finish();
        formulaGone = formulaGone || f->overwroteFormula();
    }
    setPrintAreas(workbook, usedRanges);
    workbook.save();
    for (auto& p : parts)
        p->save();
    // Saved only after all sheets are aligned and written, because either step can add formats.
    styles.save();

    Part contentTypes(zip, "[Content_Types].xml");
    pugi::xml_node types = contentTypes.doc().document_element();
    // A template workbook (.xltx) becomes an ordinary workbook, as the file name says.
    forEachChild(types, "Override", [&](pugi::xml_node o) {
        if (o.attribute("PartName").value() != "/" + office->part)
            return;
        std::string type = o.attribute("ContentType").value();
        const size_t at = type.find("spreadsheetml.template.main+xml");
        if (at != std::string::npos) {
            // Only the word before ".main+xml" changes, which gives
            // "spreadsheetml.sheet.main+xml".
            type.replace(at, std::string_view("spreadsheetml.template").size(), "spreadsheetml.sheet");
            o.attribute("ContentType").set_value(type.c_str());
            contentTypes.markChanged();
        }
    });
    // A formula replaced by text leaves the calculation chain naming a cell without one; the
    // spreadsheet program rebuilds the chain when it is missing.
    std::string chainId;
    if (const PartRelationship* chain = relationshipOfType(rels, "/calcChain", &chainId);
        chain && formulaGone) {
        // The chain is named in three places: the package, the content types and the workbook's
        // relationships. All three must go, or the package would refer to a part it does not hold.
        // `chain` points into `rels`, not into the XML, so it stays valid while the nodes are
        // removed.
        zip.remove(chain->part);
        std::vector<pugi::xml_node> stale;
        forEachChild(types, "Override", [&](const pugi::xml_node& o) {
            if (o.attribute("PartName").value() == "/" + chain->part)
                stale.push_back(o);
        });
        for (const pugi::xml_node& o : stale)
            types.remove_child(o);
        contentTypes.markChanged();
        pugi::xml_node relations = workbookRels.doc().document_element();
        std::vector<pugi::xml_node> chainRelations;
        forEachChild(relations, "Relationship", [&](const pugi::xml_node& r) {
            if (r.attribute("Id").value() == chainId)
                chainRelations.push_back(r);
        });
        for (const pugi::xml_node& r : chainRelations)
            relations.remove_child(r);
        workbookRels.markChanged();
    }
    // Does nothing unless one of the steps above marked the part.
    contentTypes.save();
    workbookRels.save();
}

}  // namespace

namespace {

struct StringWriter : pugi::xml_writer {
    std::string text;
    // pugixml hands over the text in chunks, so each call appends.
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

}  // namespace

std::string xmlPartText(const pugi::xml_document& doc)
{
    StringWriter w;
    // Raw format adds no indentation or line breaks between elements, and the text is written as
    // UTF-8.
    doc.save(w, "", pugi::format_raw, pugi::encoding_utf8);
    return std::move(w.text);
}

std::string columnLetters(int column)
{
    std::string letters;
    while (column > 0) {
        // Subtracting 1 first makes up for the missing zero: 26 gives "Z", 27 gives "AA" and 28
        // "AB". Column 0 gives an empty string.
        const int digit = (column - 1) % 26;
        letters.insert(letters.begin(), static_cast<char>('A' + digit));
        column = (column - 1) / 26;
    }
    return letters;
}

// Writes characters that XML cannot hold in the workbook's own _xHHHH_ form, so the byte 0x01
// becomes "_x0001_". The text is taken as UTF-8, and XML escaping such as &amp; is left to the
// later steps.
std::string workbookText(std::string_view text)
{
    auto isHex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    };
    // Most texts hold nothing to escape: they are copied as they are.
    const auto plain = [](char ch) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // 0xEF is the first byte of U+FFFE and U+FFFF, and '_' may begin something that looks like
        // an escape. Either sends the text through the full loop, which may still copy it
        // unchanged.
        return (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') && c != 0xEF && c != '_';
    };
    if (std::all_of(text.begin(), text.end(), plain))
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Seven characters and the final zero.
        char escaped[8];
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            std::snprintf(escaped, sizeof escaped, "_x%04X_", c);
            out += escaped;
        } else if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
                   (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
            // U+FFFE and U+FFFF are no XML characters either.
            std::snprintf(escaped, sizeof escaped, "_x%04X_",
                          0xFFFEu | (static_cast<unsigned>(text[i + 2]) & 1u));
            out += escaped;
            // With the loop's own step this passes all three bytes of the character.
            i += 2;
        } else if (c == '_' && i + 6 < text.size() && text[i + 1] == 'x' && isHex(text[i + 2]) &&
                   isHex(text[i + 3]) && isHex(text[i + 4]) && isHex(text[i + 5]) && text[i + 6] == '_') {
            // A text that already reads like an escape would be decoded by the spreadsheet
            // program. Escaping its first underscore prevents that: "_x0041_" becomes
            // "_x005F_x0041_", the remaining characters being copied in later turns.
            out += "_x005F_";
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool fillWorkbook(std::string_view templateBytes, const std::string& templateName,
                  const std::vector<std::string_view>& sheets, const std::vector<ExportCell>& cells,
                  std::string& out, std::string& error)
{
    const std::string damaged = "工作簿模板“" + templateName + "”已损坏：";
    ZipPackage zip;
    std::string reason;
    if (templateBytes.empty()) {
        error = damaged + "不是 xlsx 文件（文件为空）";
        return false;
    }
    if (!zip.open(templateBytes, reason)) {
        error = damaged + "不是 xlsx 文件（" + reason + "）";
        return false;
    }
    try {
        // Works on the package in memory, so a failure halfway leaves `out` as it was.
        fill(zip, sheets, cells);
    } catch (const Damage& d) {
        // A missing sheet is the one fault of a sound workbook: say so plainly.
        if (d.reason.rfind("没有工作表", 0) == 0)
            error = "工作簿模板“" + templateName + "”中" + d.reason;
        else
            error = damaged + d.reason;
        return false;
    }
    // By now the template has proved usable, so this message speaks of the workbook being
    // generated and not of a damaged template.
    if (!zip.finish(out, reason)) {
        error = "无法生成工作簿（" + reason + "）";
        return false;
    }
    return true;
}

}  // namespace tk880
