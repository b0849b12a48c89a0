// Makes the workbook templates of the export: the named sheets of each layout, the captions of the
// cells the export writes (taken from the property grid's row tables through the export's own
// columns, so all three say the same) and column widths that fit them.
// Usage: tk880-make-templates OUTDIR

#include "editor/RowTables.h"
#include "export/ExportLayout.h"
#include "export/WorkbookFill.h"
#include "model/StoreTexts.h"
#include "model/Utf8.h"

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace tk880;

constexpr const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Used in two ways: as the r: prefix on the worksheet and workbook roots, and as the stem of a
// relationship's Type, so "styles" becomes this text followed by "/styles".
constexpr const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Namespace of the Relationships root element itself; the Type values below that root are built
// from kRelNs instead.
constexpr const char* kPackageRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";

// Cell formats of styles.xml.
constexpr int kCaptionFormat = 1;
// These numbers are positions in the `formats` array of stylesXml, where 0 is the plain default.
// Moving an entry there restyles the cells made here.
constexpr int kTitleFormat = 2;
// Looks the same as the default format; the separate number is what tells sheetXml to give the
// column the text's whole width.
constexpr int kFixedFormat = 3;

// Section title above the node rows and the caption of the number columns.
constexpr std::string_view kNodeNumber = kNodeNumberCaption;
constexpr std::string_view kCommandNumber = kCommandNumberCaption;

// Row and column count from 1, as in a cell reference. The order of cells in a sheet does not
// matter, because sheetXml sorts them.
struct Cell {
    int row;
    int column;
    std::string text;
    int format;
};

struct Sheet {
    std::string name;
    std::vector<Cell> cells;
    // Keeps row 1 in view while scrolling; the command sheets set it.
    bool freezeHeader = false;

    // Lays the texts out from column 1 rightwards, so texts[0] lands in column A.
    void captions(int row, const std::vector<std::string>& texts)
    {
        for (size_t i = 0; i < texts.size(); ++i)
            cells.push_back({row, static_cast<int>(i) + 1, texts[i], kCaptionFormat});
    }
};

// A string_view does not turn into a std::string implicitly; the iterator-pair constructor builds
// each string explicitly.
std::vector<std::string> texts(const std::vector<std::string_view>& captions)
{
    return {captions.begin(), captions.end()};
}

// The number column comes first, so rest[k] ends up in column k + 2. The import counts node and
// command columns the same way.
std::vector<std::string> withNumber(std::string_view number, const std::vector<std::string_view>& rest)
{
    std::vector<std::string> out{std::string(number)};
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// Kv610qt and Kvs600qt both pass false and so share the Kvs600qt captions and the fixed station
// address text.
Sheet fieldbusSheet(bool kvs600en)
{
    Sheet sheet{std::string(kSheetFieldbus), {}};
    sheet.captions(1,
                   texts(fieldbusColumnCaptions(kvs600en ? ExportLayout::Kvs600en : ExportLayout::Kvs600qt)));
    if (!kvs600en) {
        // The station address is set by the master, like the data lengths the export writes.
        sheet.cells.push_back({kValueRow, 2, std::string(text::kSetByProfibusMaster), kFixedFormat});
    }
    return sheet;
}

// A port's sheet: the captions of its value row and, for a port with nodes, the title and
// captions above the node rows.
Sheet portSheet(std::string_view name, const std::vector<std::string_view>& captions, bool nodes,
                bool serialNodes)
{
    Sheet sheet{std::string(name), {}};
    sheet.captions(1, texts(captions));
    if (nodes) {
        // The title sits two rows above the first node and its captions one row above.
        // kFirstNodeRow must therefore stay at 4 or more, or the title would fall on the captions
        // of row 1.
        sheet.cells.push_back({kFirstNodeRow - 2, 1, std::string(kNodeTitle), kTitleFormat});
        sheet.captions(kFirstNodeRow - 1, withNumber(kNodeNumber, nodeColumnCaptions(serialNodes)));
    }
    return sheet;
}

Sheet commandSheet(bool serial)
{
    // The trailing true is freezeHeader; the empty braces before it are the cells, which the next
    // call fills.
    Sheet sheet{std::string(serial ? kSheetSerialCommands : kSheetEthernetCommands), {}, true};
    sheet.captions(1, withNumber(kCommandNumber, commandColumnCaptions(serial)));
    return sheet;
}

// The order of the returned sheets is the tab order, and it also decides the part numbers and
// relationship ids in workbookParts.
std::vector<Sheet> sheetsOf(ExportLayout layout)
{
    const Sheet ethernet =
        portSheet(kSheetEthernet, ethernetColumnCaptions(layout), layout != ExportLayout::Kvs600en, false);
    switch (layout) {
    case ExportLayout::Kvs600en: return {fieldbusSheet(true), ethernet};
    case ExportLayout::Kv610qt: return {fieldbusSheet(false), ethernet, commandSheet(false)};
    case ExportLayout::Kvs600qt: break;
    }
    return {fieldbusSheet(false), ethernet, commandSheet(false),
            portSheet(kSheetSerial, serialColumnCaptions(), true, true), commandSheet(true)};
}

// Width in character cells: a Chinese character takes two.
double displayWidth(const std::string& text)
{
    // The lead byte of a character gives its length, and three or more bytes count as wide: "节点"
    // is 6 bytes and gives 4.0, "IP" gives 2.0. The loop moves on by that length, so it has to be
    // at least 1.
    double width = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t length = utf8SequenceLength(static_cast<unsigned char>(text[i]));
        width += length >= 3 ? 2.0 : 1.0;
        i += length;
    }
    return width;
}

// Expects an empty document, since the XML declaration has to come before the root. Elements added
// below the root without a prefix belong to `ns` when the part is read.
pugi::xml_node rootOf(pugi::xml_document& doc, const char* name, const char* ns)
{
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    decl.append_attribute("standalone") = "yes";
    pugi::xml_node root = doc.append_child(name);
    root.append_attribute("xmlns") = ns;
    return root;
}

// Writes one worksheet and adds its texts to the string table that all sheets of the workbook
// share: `order` holds the texts by index and `strings` finds the index of a text. Both must be
// passed on unchanged from sheet to sheet, or indexes already written would point at other texts.
std::string sheetXml(const Sheet& sheet, std::map<std::string, int>& strings, std::vector<std::string>& order)
{
    pugi::xml_document doc;
    pugi::xml_node ws = rootOf(doc, "worksheet", kMainNs);
    ws.append_attribute("xmlns:r") = kRelNs;

    // Starting at 1 keeps the dimension a valid reference, A1:A1, even for a sheet without cells.
    int lastRow = 1;
    int lastColumn = 1;
    std::map<int, double> widths;
    for (const Cell& c : sheet.cells) {
        lastRow = std::max(lastRow, c.row);
        lastColumn = std::max(lastColumn, c.column);
        // Captions wrap within 20 character cells; values such as addresses need 14. A fixed value
        // gets the whole width it needs.
        const double wanted = displayWidth(c.text) + 2.0;
        // A caption of five Chinese characters wants 5 * 2 + 2 = 12 and gets 14; one of ten wants
        // 22 and gets 20, so it wraps. A fixed value of ten gets its 22. Titles match neither
        // branch and leave the column width alone.
        if (c.format == kFixedFormat)
            widths[c.column] = std::max(widths[c.column], wanted);
        else if (c.format == kCaptionFormat)
            widths[c.column] = std::max(widths[c.column], std::clamp(wanted, 14.0, 20.0));
    }
    // The worksheet schema fixes the order of the children: dimension, sheetViews, sheetFormatPr,
    // cols, sheetData, pageMargins, pageSetup. Spreadsheet programs may reject a part that has
    // them in another order.
    ws.append_child("dimension").append_attribute("ref") =
        ("A1:" + columnLetters(lastColumn) + std::to_string(lastRow)).c_str();
    pugi::xml_node view = ws.append_child("sheetViews").append_child("sheetView");
    // Index of the single workbookView that workbookParts writes.
    view.append_attribute("workbookViewId") = 0;
    if (sheet.freezeHeader) {
        pugi::xml_node pane = view.append_child("pane");
        // With a frozen pane ySplit counts rows, so 1 holds the captions and A2 is the first cell
        // that scrolls.
        pane.append_attribute("ySplit") = 1;
        pane.append_attribute("topLeftCell") = "A2";
        pane.append_attribute("activePane") = "bottomLeft";
        pane.append_attribute("state") = "frozen";
    }
    ws.append_child("sheetFormatPr").append_attribute("defaultRowHeight") = 15;
    // The schema allows no empty cols element, so a sheet needs at least one caption or fixed
    // value.
    pugi::xml_node cols = ws.append_child("cols");
    for (const auto& [column, width] : widths) {
        pugi::xml_node col = cols.append_child("col");
        col.append_attribute("min") = column;
        col.append_attribute("max") = column;
        col.append_attribute("width") = width;
        col.append_attribute("customWidth") = 1;
    }
    pugi::xml_node data = ws.append_child("sheetData");
    // Grouping through a map puts the rows in ascending order, as sheetData needs them. The
    // pointers refer into sheet.cells, which must not change until the rows are written.
    std::map<int, std::vector<const Cell*>> rows;
    for (const Cell& c : sheet.cells)
        rows[c.row].push_back(&c);
    for (auto& [r, cells] : rows) {
        // Cells within a row must ascend by column too, whatever order they were added in.
        std::sort(cells.begin(), cells.end(),
                  [](const Cell* a, const Cell* b) { return a->column < b->column; });
        pugi::xml_node row = data.append_child("row");
        row.append_attribute("r") = r;
        for (const Cell* c : cells) {
            pugi::xml_node cell = row.append_child("c");
            cell.append_attribute("r") = (columnLetters(c->column) + std::to_string(r)).c_str();
            // `s` is the position of the format in cellXfs; the "s" given to `t` below says that
            // the value is an index into the shared strings, not the text itself.
            cell.append_attribute("s") = c->format;
            cell.append_attribute("t") = "s";
            // The candidate index is the next free position and takes effect only for a new text.
            // If the first sheet used 0 to 6, a caption it already had keeps its old index on the
            // second sheet, and the first new one gets 7.
            auto [it, added] = strings.emplace(c->text, static_cast<int>(order.size()));
            if (added)
                order.push_back(c->text);
            cell.append_child("v").text().set(it->second);
        }
    }
    pugi::xml_node margins = ws.append_child("pageMargins");
    for (const char* side : {"left", "right"})
        margins.append_attribute(side) = 0.7;
    for (const char* side : {"top", "bottom"})
        margins.append_attribute(side) = 0.75;
    for (const char* side : {"header", "footer"})
        margins.append_attribute(side) = 0.3;
    pugi::xml_node setup = ws.append_child("pageSetup");
    setup.append_attribute("orientation") = "landscape";
    return xmlPartText(doc);
}

// Fonts, fills and borders are referred to by position, so the order in which they are appended
// here is what the numbers in `formats` mean. The count attributes are written by hand for all but
// cellXfs and must follow any added entry.
std::string stylesXml()
{
    pugi::xml_document doc;
    pugi::xml_node root = rootOf(doc, "styleSheet", kMainNs);
    pugi::xml_node fonts = root.append_child("fonts");
    fonts.append_attribute("count") = 2;
    // Font 0 is the regular one and font 1 the bold one.
    for (bool bold : {false, true}) {
        pugi::xml_node font = fonts.append_child("font");
        if (bold)
            font.append_child("b");
        font.append_child("sz").append_attribute("val") = 11;
        font.append_child("name").append_attribute("val") = "宋体";
        font.append_child("charset").append_attribute("val") = 134;
    }
    pugi::xml_node fills = root.append_child("fills");
    fills.append_attribute("count") = 3;
    // Spreadsheet programs reserve fills 0 and 1 for "none" and "gray125", whatever a file puts
    // there. The first fill of our own is therefore number 2.
    fills.append_child("fill").append_child("patternFill").append_attribute("patternType") = "none";
    fills.append_child("fill").append_child("patternFill").append_attribute("patternType") = "gray125";
    pugi::xml_node solid = fills.append_child("fill").append_child("patternFill");
    solid.append_attribute("patternType") = "solid";
    // In a solid pattern the foreground colour is the one that paints the cell.
    solid.append_child("fgColor").append_attribute("rgb") = "FFD9E1F2";
    solid.append_child("bgColor").append_attribute("indexed") = 64;
    pugi::xml_node borders = root.append_child("borders");
    borders.append_attribute("count") = 2;
    // Border 0 has its sides but no style, which draws nothing; border 1 below has thin lines on
    // four sides.
    pugi::xml_node none = borders.append_child("border");
    for (const char* side : {"left", "right", "top", "bottom", "diagonal"})
        none.append_child(side);
    pugi::xml_node thin = borders.append_child("border");
    for (const char* side : {"left", "right", "top", "bottom"}) {
        pugi::xml_node s = thin.append_child(side);
        s.append_attribute("style") = "thin";
        s.append_child("color").append_attribute("auto") = 1;
    }
    thin.append_child("diagonal");
    pugi::xml_node styleXfs = root.append_child("cellStyleXfs");
    styleXfs.append_attribute("count") = 1;
    // The single base format that the xfId of 0 below refers to.
    pugi::xml_node base = styleXfs.append_child("xf");
    for (const char* a : {"numFmtId", "fontId", "fillId", "borderId"})
        base.append_attribute(a) = 0;

    struct Format {
        int font, fill, border;
        bool wrap;
    };
    // In order: default, caption (bold, filled, bordered, wrapped), title (bold), fixed value. The
    // positions are the k...Format constants.
    const Format formats[] = {{0, 0, 0, false}, {1, 2, 1, true}, {1, 0, 0, false}, {0, 0, 0, false}};
    pugi::xml_node xfs = root.append_child("cellXfs");
    xfs.append_attribute("count") = static_cast<int>(std::size(formats));
    for (const Format& f : formats) {
        pugi::xml_node xf = xfs.append_child("xf");
        xf.append_attribute("numFmtId") = 0;
        xf.append_attribute("fontId") = f.font;
        xf.append_attribute("fillId") = f.fill;
        xf.append_attribute("borderId") = f.border;
        xf.append_attribute("xfId") = 0;
        // Index 0 is the default font, fill or border, so the apply flags are needed only for the
        // others.
        if (f.font)
            xf.append_attribute("applyFont") = 1;
        if (f.fill)
            xf.append_attribute("applyFill") = 1;
        if (f.border)
            xf.append_attribute("applyBorder") = 1;
        if (f.wrap) {
            xf.append_attribute("applyAlignment") = 1;
            pugi::xml_node alignment = xf.append_child("alignment");
            alignment.append_attribute("horizontal") = "center";
            alignment.append_attribute("vertical") = "center";
            alignment.append_attribute("wrapText") = 1;
        }
    }
    pugi::xml_node cellStyles = root.append_child("cellStyles");
    cellStyles.append_attribute("count") = 1;
    pugi::xml_node normal = cellStyles.append_child("cellStyle");
    normal.append_attribute("name") = "Normal";
    normal.append_attribute("xfId") = 0;
    normal.append_attribute("builtinId") = 0;
    return xmlPartText(doc);
}

// Numbers the entries rId1, rId2 and so on in list order. The caller relies on that when it writes
// ids elsewhere.
std::string relationshipsXml(const std::vector<std::pair<std::string, std::string>>& typeAndTarget)
{
    pugi::xml_document doc;
    pugi::xml_node root = rootOf(doc, "Relationships", kPackageRelNs);
    int id = 1;
    for (const auto& [type, target] : typeAndTarget) {
        pugi::xml_node r = root.append_child("Relationship");
        r.append_attribute("Id") = ("rId" + std::to_string(id++)).c_str();
        r.append_attribute("Type") = (std::string(kRelNs) + "/" + type).c_str();
        r.append_attribute("Target") = target.c_str();
    }
    return xmlPartText(doc);
}

// Builds the parts of one workbook, keyed by their name in the archive. The sheets have to come
// first, because writing them is what fills the shared strings.
std::map<std::string, std::string> workbookParts(const std::vector<Sheet>& sheets)
{
    std::map<std::string, std::string> parts;
    std::map<std::string, int> strings;
    std::vector<std::string> order;
    for (size_t i = 0; i < sheets.size(); ++i)
        parts["xl/worksheets/sheet" + std::to_string(i + 1) + ".xml"] = sheetXml(sheets[i], strings, order);

    pugi::xml_document sst;
    pugi::xml_node sstRoot = rootOf(sst, "sst", kMainNs);
    sstRoot.append_attribute("count") = static_cast<unsigned>(order.size());
    sstRoot.append_attribute("uniqueCount") = static_cast<unsigned>(order.size());
    // The position of an si element is its index, so the texts go out exactly in the order in
    // which sheetXml numbered them.
    for (const std::string& s : order)
        sstRoot.append_child("si").append_child("t").text().set(s.c_str());
    parts["xl/sharedStrings.xml"] = xmlPartText(sst);
    parts["xl/styles.xml"] = stylesXml();

    pugi::xml_document wb;
    pugi::xml_node wbRoot = rootOf(wb, "workbook", kMainNs);
    wbRoot.append_attribute("xmlns:r") = kRelNs;
    wbRoot.append_child("bookViews").append_child("workbookView");
    pugi::xml_node sheetList = wbRoot.append_child("sheets");
    std::vector<std::pair<std::string, std::string>> rels;
    for (size_t i = 0; i < sheets.size(); ++i) {
        pugi::xml_node s = sheetList.append_child("sheet");
        s.append_attribute("name") = sheets[i].name.c_str();
        s.append_attribute("sheetId") = static_cast<unsigned>(i + 1);
        // Matches the ids of relationshipsXml because the sheets are the first entries of `rels`.
        // With five sheets they take rId1 to rId5, the styles rId6 and the shared strings rId7;
        // anything put before the sheets would break the link.
        s.append_attribute("r:id") = ("rId" + std::to_string(i + 1)).c_str();
        rels.emplace_back("worksheet", "worksheets/sheet" + std::to_string(i + 1) + ".xml");
    }
    rels.emplace_back("styles", "styles.xml");
    rels.emplace_back("sharedStrings", "sharedStrings.xml");
    parts["xl/workbook.xml"] = xmlPartText(wb);
    parts["xl/_rels/workbook.xml.rels"] = relationshipsXml(rels);
    // The package's own relationships are the entry point from which a reader finds the workbook.
    parts["_rels/.rels"] = relationshipsXml({{"officeDocument", "xl/workbook.xml"}});

    pugi::xml_document types;
    pugi::xml_node typesRoot =
        rootOf(types, "Types", "http://schemas.openxmlformats.org/package/2006/content-types");
    // A Default gives the content type by file extension; an Override gives it for a single part
    // and wins over the Default.
    const auto addDefault = [&](const char* ext, const char* type) {
        pugi::xml_node d = typesRoot.append_child("Default");
        d.append_attribute("Extension") = ext;
        d.append_attribute("ContentType") = type;
    };
    const auto addOverride = [&](const std::string& part, const std::string& type) {
        pugi::xml_node o = typesRoot.append_child("Override");
        // Part names in the content types start with a slash, the names in the archive do not.
        o.append_attribute("PartName") = ("/" + part).c_str();
        o.append_attribute("ContentType") = ("application/vnd.openxmlformats-officedocument." + type).c_str();
    };
    addDefault("rels", "application/vnd.openxmlformats-package.relationships+xml");
    addDefault("xml", "application/xml");
    addOverride("xl/workbook.xml", "spreadsheetml.sheet.main+xml");
    for (size_t i = 0; i < sheets.size(); ++i)
        addOverride("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", "spreadsheetml.worksheet+xml");
    addOverride("xl/styles.xml", "spreadsheetml.styles+xml");
    addOverride("xl/sharedStrings.xml", "spreadsheetml.sharedStrings+xml");
    parts["[Content_Types].xml"] = xmlPartText(types);
    return parts;
}

// Adds the parts to a new archive and reports a failure on stderr. The data is written when the
// archive is closed, so success is known only after zip_close.
bool writeZip(const std::string& path, const std::map<std::string, std::string>& parts)
{
    int error = 0;
    // ZIP_TRUNCATE drops the contents of an existing file, so no part of an earlier run stays
    // behind.
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) {
        std::fprintf(stderr, "tk880-make-templates: cannot create %s\n", path.c_str());
        return false;
    }
    // [Content_Types].xml first, as spreadsheet programs write it.
    std::vector<const std::pair<const std::string, std::string>*> ordered;
    for (const auto& p : parts)
        ordered.push_back(&p);
    // The stable partition leaves the other parts in the map's name order, so the archive has the
    // same layout on each run.
    std::stable_partition(ordered.begin(), ordered.end(),
                          [](const auto* p) { return p->first == "[Content_Types].xml"; });
    for (const auto* p : ordered) {
        // libzip does not copy the buffer, and the 0 tells it not to free it. `parts` must
        // therefore stay alive and unchanged until zip_close has read it.
        zip_source_t* s = zip_source_buffer(za, p->second.data(), p->second.size(), 0);
        const zip_int64_t index = s ? zip_file_add(za, p->first.c_str(), s, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // A successful zip_file_add takes over the source; after a failed one it is still ours
            // to free.
            if (s)
                zip_source_free(s);
            std::fprintf(stderr, "tk880-make-templates: %s: %s\n", path.c_str(), zip_strerror(za));
            zip_discard(za);
            return false;
        }
        zip_file_set_mtime(za, static_cast<zip_uint64_t>(index), 1577836800, 0);  // reproducible bytes
    }
    if (zip_close(za) != 0) {
        std::fprintf(stderr, "tk880-make-templates: %s: %s\n", path.c_str(), zip_strerror(za));
        // A failed zip_close leaves the archive open, so it has to be discarded. The error text is
        // read before that, as it belongs to the archive.
        zip_discard(za);
        return false;
    }
    return true;
}

}  // namespace

// Exit code 2 stands for wrong arguments and 1 for a template that could not be written. OUTDIR
// has to exist, since nothing here creates it.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tk880-make-templates OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (ExportLayout layout : {ExportLayout::Kvs600en, ExportLayout::Kv610qt, ExportLayout::Kvs600qt}) {
        const std::string path = dir + "/" + std::string(templateFileName(layout));
        // The map of parts is a temporary that lives until writeZip returns, which covers the
        // close that reads it. The first failure ends the run; templates written before it remain.
        if (!writeZip(path, workbookParts(sheetsOf(layout))))
            return 1;
    }
    return 0;
}
