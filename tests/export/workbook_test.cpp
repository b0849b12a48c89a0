// Workbooks written from the templates and read back by openpyxl; templates that cannot be used.

#include "ExportFixtures.h"

#include "export/WorkbookExport.h"
#include "export/WorkbookFill.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>

namespace tk880 {
namespace {

namespace fs = std::filesystem;
using namespace exporttest;
using nlohmann::json;

void writeBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the function returns. Binary mode keeps line ends and NUL bytes as given.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Copies a workbook with one part replaced, or removed when `content` is null.
void copyWithPart(const std::string& from, const std::string& to, const char* part, const char* content)
{
    // UnusableTemplatesAreRefusedWithOneMessage builds several templates at the same target path,
    // so a copy has to replace the one left by the case before.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    int error = 0;
    zip_t* za = zip_open(to.c_str(), 0, &error);
    ASSERT_NE(za, nullptr);
    const zip_int64_t index = zip_name_locate(za, part, 0);
    ASSERT_GE(index, 0) << part;
    if (content) {
        // The last argument 0 leaves the buffer with the caller. libzip reads it only when the
        // archive is closed, so `content` must stay alive until zip_close below. The length comes
        // from strlen, so the text ends at its first NUL.
        zip_source_t* s = zip_source_buffer(za, content, std::strlen(content), 0);
        ASSERT_EQ(zip_file_replace(za, static_cast<zip_uint64_t>(index), s, 0), 0);
    } else {
        ASSERT_EQ(zip_delete(za, static_cast<zip_uint64_t>(index)), 0);
    }
    // Changes are only queued until this call writes the archive, so a failed close would leave
    // the part unchanged.
    ASSERT_EQ(zip_close(za), 0);
}

// Problems come back as marker texts instead of test failures: "(no zip)" when the archive cannot
// be opened, "(missing)" when it lacks the part. Tests compare with "(missing)" to prove that a
// part was dropped.
std::string readPart(const std::string& path, const char* part)
{
    int error = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!za)
        return "(no zip)";
    std::string data;
    zip_stat_t st;
    if (zip_stat(za, part, 0, &st) == 0) {
        // `st.size` is the unpacked size, and the string must have that length before zip_fread
        // writes into it.
        data.resize(static_cast<size_t>(st.size));
        zip_file_t* f = zip_fopen(za, part, 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
    } else {
        data = "(missing)";
    }
    // The archive was opened only for reading, so it is released without writing anything.
    zip_discard(za);
    return data;
}

// Sets parts of a workbook, adding those it lacks.
void setParts(const std::string& path, const std::map<std::string, std::string>& parts)
{
    int error = 0;
    zip_t* za = zip_open(path.c_str(), 0, &error);
    ASSERT_NE(za, nullptr);
    for (const auto& [name, content] : parts) {
        zip_source_t* s = zip_source_buffer(za, content.data(), content.size(), 0);
        // ZIP_FL_OVERWRITE replaces an entry of the same name and otherwise adds a new one, so one
        // call serves both a sheet that exists and a calculation chain that does not.
        ASSERT_GE(zip_file_add(za, name.c_str(), s, ZIP_FL_OVERWRITE), 0) << name;
    }
    ASSERT_EQ(zip_close(za), 0);
}

// Uses the last occurrence of the marker, which for a closing root tag is the end of the document.
// A missing marker is recorded as a failure and the text comes back unchanged. The check is an
// EXPECT because ASSERT macros cannot be used in a function that returns a value.
std::string insertedBefore(std::string text, const std::string& marker, const std::string& what)
{
    const size_t at = text.rfind(marker);
    EXPECT_NE(at, std::string::npos) << marker;
    return at == std::string::npos ? text : text.insert(at, what);
}

// Each test gets a fresh fixture, so templates placed in the user folder by one test are not seen
// by another. `dir` must stay declared before `folders`, whose initializer calls it.
class WorkbookExport : public ::testing::Test {
protected:
    test::ScratchDir dir{"tk880-export"};
    // The program's folder holds the generated templates; the user folder starts empty.
    TemplateFolders folders{dir.at("user"), TK880_TEMPLATE_DIR};

    void SetUp() override { fs::create_directory(dir.at("user")); }

    json read(const std::string& path) { return readWorkbook(path, dir.path()); }

    // Files in the folder besides the ones named: a temporary file left behind shows up here.
    std::vector<std::string> strayFiles(const fs::path& folder, const std::set<std::string>& expected)
    {
        // The listing covers one level and includes directories, so callers must name "user" as
        // well. A name that is expected but absent is not reported; only extra entries are.
        std::vector<std::string> stray;
        for (const auto& e : fs::directory_iterator(folder))
            if (!expected.count(e.path().filename().string()))
                stray.push_back(e.path().filename().string());
        return stray;
    }
};

// Every cell of a full configuration of each model, read back by an independent reader: the texts
// as written, as text, aligned to the top, and every template cell, caption style and column width
// of the template kept.
TEST_F(WorkbookExport, FullConfigurationsReadBack)
{
    struct Case {
        State state;
        const char* templateName;
    };
    std::vector<Case> cases;
    cases.push_back({fullState(ModelChoice::Kvs600qt, "Modbus TCP主站"), "KVS-600QT.xlsx"});
    cases.push_back({fullState(ModelChoice::Kv610qt, "Modbus TCP从站"), "KV-610QT.xlsx"});
    cases.push_back({fullState(ModelChoice::Kvs600en, "EtherNet/IP从站"), "KVS-600EN.xlsx"});
    // Texts a workbook must carry with care: leading spaces, a control character, an escape-like
    // sequence, an empty value and a number that must stay text.
    CONFIG& port0 = cases[0].state.store().ports[0];
    port0.nodes[0].serverIp = "  10.0.0.1";
    // The hex escape ends at `z` because that is not a hex digit. A letter such as `b` in its
    // place would be read as part of the escape and give one character, 0x2B.
    port0.nodes[1].address = std::string("a\x02z", 3);
    // The spreadsheet format lets `_xHHHH_` stand for a character, so a reader could turn this
    // text into "A". It has to come back exactly as typed.
    port0.nodes[2].address = "_x0041_";
    port0.nodes[3].address = "";
    // Stored as a number this would come back as 7; the "str" type check below catches that too.
    port0[Slot::TcpMasterScanRatio] = "007";

    for (Case& c : cases) {
        SCOPED_TRACE(c.templateName);
        // All cases write to the same path, so from the second one on the export also replaces an
        // existing workbook.
        const std::string out = dir.at("out.xlsx");
        std::string error;
        ASSERT_TRUE(exportWorkbook(c.state, folders, out, error)) << error;
        EXPECT_TRUE(strayFiles(dir.path(), {"out.xlsx", "user", "cli-stdout", "cli-stderr"}).empty());

        const json book = read(out);
        const json original = read(std::string(TK880_TEMPLATE_DIR) + "/" + c.templateName);
        ASSERT_FALSE(book.is_null());
        ASSERT_FALSE(original.is_null());
        EXPECT_EQ(book["sheets"], original["sheets"]);
        EXPECT_EQ(book["widths"], original["widths"]);
        EXPECT_FALSE(book["template"].get<bool>());

        std::set<std::pair<std::string, std::string>> written;
        for (const ExportCell& cell : exportCells(c.state)) {
            const std::string sheet(cell.sheet);
            const std::string ref = cellRef(cell.row, cell.column);
            // Recorded before the empty-text branch, so that cells written as empty are also left
            // out of the comparison with the template further down.
            written.insert({sheet, ref});
            const json& got = book["cells"][sheet][ref];
            SCOPED_TRACE(sheet + "!" + ref);
            // An empty text counts as kept when the cell has no value. The type and alignment
            // checks do not apply to it, hence the `continue`.
            if (cell.text.empty()) {
                EXPECT_TRUE(got.is_null() || got["value"].is_null());
                continue;
            }
            ASSERT_TRUE(got.is_object());
            EXPECT_EQ(got["value"], cell.text);
            EXPECT_EQ(got["type"], "str");
            EXPECT_EQ(got["valign"], "top");
        }
        // The second pass goes the other way, from the template to the output. Cells the export
        // did not write must keep their value, bold setting and horizontal alignment.
        for (const auto& [sheet, cells] : original["cells"].items())
            for (const auto& [ref, cell] : cells.items()) {
                if (written.count({sheet, ref}))
                    continue;
                SCOPED_TRACE(sheet + "!" + ref);
                const json& got = book["cells"][sheet][ref];
                EXPECT_EQ(got["value"], cell["value"]);
                EXPECT_EQ(got["bold"], cell["bold"]);
                EXPECT_EQ(got["halign"], cell["halign"]);
                // Compared with "top" and not with the template's own value, since the export
                // aligns untouched cells on these sheets as well.
                EXPECT_EQ(got["valign"], "top");
            }
    }
}

// A cell past the end of its row is written as text, one placed before a written cell as nodes:
// both come out as the same XML, whatever the text holds.
TEST(WorkbookFill, CellsAppendedAndPlacedAmongOthersAgree)
{
    // The text with a NUL needs its explicit length of 5; built from the literal alone it would
    // stop after "nul".
    const std::string texts[] = {
        "a<b>&c",  "  lead", "trail ", "two\nlines",         "cr\r\nlf",
        "tab\tin", "",       "]]>",    "\"quote\" 'single'", std::string("nul\0x", 5),
        "中文"};
    std::vector<ExportCell> cells;
    // The eleven texts take rows 200 to 210 for the appended cells and 300 to 310 for the placed
    // ones. The offset of 100 keeps the two blocks apart as long as there are no more than 100
    // texts.
    int row = 200;
    for (const std::string& text : texts) {
        cells.push_back({kSheetEthernet, row, 2, text});  // appended
        // Column 5 is E and column 2 is B. E has to come first in the list: with B first, B would
        // simply be appended and the second way of writing would go untested.
        cells.push_back({kSheetEthernet, row + 100, 5, "x"});
        cells.push_back({kSheetEthernet, row + 100, 2, text});  // before the cell at E
        ++row;
    }
    const std::string templatePath = std::string(TK880_TEMPLATE_DIR) + "/KVS-600QT.xlsx";
    std::string out;
    std::string error;
    ASSERT_TRUE(fillWorkbook(test::readFile(templatePath), templatePath, layoutSheets(ExportLayout::Kvs600qt),
                             cells, out, error))
        << error;
    test::ScratchDir dir{"tk880-fill"};
    const std::string path = dir.at("out.xlsx");
    writeBytes(path, out);
    std::string sheet;
    // Looks through the sheet parts until one contains B200, and leaves that part's XML in
    // `sheet`. If none does, cellXml returns "(missing)" and the checks below fail.
    for (int i = 1; i <= 5 && sheet.find("r=\"B200\"") == std::string::npos; ++i)
        sheet = readPart(path, ("xl/worksheets/sheet" + std::to_string(i) + ".xml").c_str());
    auto cellXml = [&](const std::string& ref) {
        const size_t at = sheet.find("<c r=\"" + ref + "\"");
        if (at == std::string::npos)
            return std::string("(missing)");
        const size_t open = sheet.find('>', at);
        // A cell without content may be self-closing, with `/` just before the first `>`.
        // Searching for `</c>` in that case would run on into the next cell. Otherwise the cell
        // ends 4 characters after the start of `</c>`.
        const size_t end = sheet[open - 1] == '/' ? open + 1 : sheet.find("</c>", at) + 4;
        std::string xml = sheet.substr(at, end - at);
        // The reference is the one part that must differ between the two rows, so B200 and B300
        // both become REF before they are compared.
        xml.replace(xml.find(ref), ref.size(), "REF");
        return xml;
    };
    for (int i = 0; i < static_cast<int>(std::size(texts)); ++i) {
        SCOPED_TRACE(texts[i]);
        const std::string appended = cellXml("B" + std::to_string(200 + i));
        // Two missing cells would compare equal, so presence is checked separately.
        EXPECT_NE(appended, "(missing)");
        EXPECT_EQ(appended, cellXml("B" + std::to_string(300 + i)));
    }
    // Agreement between the two ways does not show that either is right, so the exact XML is
    // checked for an escaped text and for one whose leading spaces need `xml:space`.
    EXPECT_NE(cellXml("B200").find("<t>a&lt;b&gt;&amp;c</t>"), std::string::npos) << cellXml("B200");
    EXPECT_NE(cellXml("B201").find("<t xml:space=\"preserve\">  lead</t>"), std::string::npos);
}

// Every sheet of the layout prints its used range one page wide, with the template's captions
// wrapped; an own template's print area of a layout sheet gives way, other sheets keep theirs.
TEST_F(WorkbookExport, SheetsPrintTheirUsedRangeOnePageWide)
{
    makeBrandedTemplate(dir.at("user/KVS-600QT.xlsx"), dir.path());
    struct Case {
        State state;
        const char* templateName;
        TemplateFolders from;
    };
    // The test never creates the folder "none", so these cases use the generated templates even
    // though a branded one lies in the user folder.
    const TemplateFolders generated{dir.at("none"), TK880_TEMPLATE_DIR};
    std::vector<Case> cases;
    cases.push_back({fullState(ModelChoice::Kvs600qt, "Modbus TCP主站"), "KVS-600QT.xlsx", generated});
    cases.push_back({fullState(ModelChoice::Kv610qt, "Modbus TCP从站"), "KV-610QT.xlsx", generated});
    cases.push_back({fullState(ModelChoice::Kvs600en, "EtherNet/IP从站"), "KVS-600EN.xlsx", generated});
    cases.push_back(
        {fullState(ModelChoice::Kvs600qt, "Modbus TCP主站", 3, 4), "own KVS-600QT.xlsx", folders});

    for (Case& c : cases) {
        SCOPED_TRACE(c.templateName);
        const std::string out = dir.at("out.xlsx");
        std::string error;
        ASSERT_TRUE(exportWorkbook(c.state, c.from, out, error)) << error;
        const json book = read(out);
        ASSERT_FALSE(book.is_null());
        const ExportLayout layout = exportLayoutOf(c.state.model);
        const std::vector<std::string_view> sheets = layoutSheets(layout);
        std::map<std::string_view, int> lastRow;
        // Finds the highest row written on each sheet. The map starts a new sheet at 0, so any row
        // replaces it.
        for (const ExportCell& cell : exportCells(c.state))
            lastRow[cell.sheet] = std::max(lastRow[cell.sheet], cell.row);
        for (std::string_view name : sheets) {
            const std::string sheet(name);
            SCOPED_TRACE(sheet);
            const json& print = book["print"][sheet];
            ASSERT_TRUE(print.is_object());
            const std::string dimension = print["dimension"];
            std::string area = dimension;
            // Turns the used range into the absolute form of a print area by putting `$` before
            // each column and each row number. "A1:P12" becomes "$A$1:$P$12"; the 2 gets none
            // because a digit precedes it. The `at++` steps over the inserted sign, so the same
            // character is not examined again.
            for (size_t at = 0; at < area.size(); ++at)
                if (at == 0 || area[at - 1] == ':' ||
                    (std::isdigit(static_cast<unsigned char>(area[at])) &&
                     !std::isdigit(static_cast<unsigned char>(area[at - 1]))))
                    area.insert(at++, "$");
            // Exactly one area is expected, so an area brought along by an own template must be
            // replaced, not added to.
            EXPECT_EQ(print["area"], json::array({area}));
            // The used range reaches the last row written, not only the template's captions.
            EXPECT_GE(std::stoi(dimension.substr(dimension.find_last_not_of("0123456789") + 1)),
                      lastRow[name]);
            EXPECT_TRUE(print["fitToPage"].get<bool>());
            EXPECT_EQ(print["fitToWidth"], 1);
            // A height of 0 sets no limit on the number of pages downwards, so long lists are not
            // shrunk to fit one page.
            EXPECT_EQ(print["fitToHeight"], 0);
        }
        // Only the case with the branded template gets here. Its cover sheet is outside the layout
        // and keeps its settings, and the remaining checks apply to the generated templates alone.
        if (c.from.userDir == folders.userDir) {
            EXPECT_EQ(book["print"]["封面"]["area"], json::array({"$A$1:$F$3"}));
            EXPECT_FALSE(book["print"]["封面"]["fitToPage"].get<bool>());
            continue;
        }
        for (std::string_view name : sheets) {
            const std::string sheet(name);
            EXPECT_EQ(book["print"][sheet]["orientation"], "landscape") << sheet;
            // Every caption of the first row wraps within its column.
            std::vector<std::string> captions;
            // The part from the first digit on must be exactly "1", so A1 and AB1 count as
            // first-row cells while A11 does not.
            for (const auto& [ref, cell] : book["cells"][sheet].items())
                if (ref.size() >= 2 && ref.substr(ref.find_first_of("0123456789")) == "1" &&
                    !cell["value"].is_null())
                    captions.push_back(ref);
            ASSERT_FALSE(captions.empty()) << sheet;
            std::vector<std::string> wrapped;
            for (const std::string ref : book["print"][sheet]["wrapped"])
                if (ref.substr(ref.find_first_of("0123456789")) == "1")
                    wrapped.push_back(ref);
            // The vectors are compared element by element. Captions are put in text order, where
            // AA1 comes before B1, and the wrapped list has to match that order.
            std::sort(captions.begin(), captions.end());
            EXPECT_EQ(wrapped, captions) << sheet;
        }
        // In the sheet XML the page settings sit where the file format wants them.
        const std::string sheetXml = readPart(out, "xl/worksheets/sheet2.xml");
        // `find` returns npos, the largest value, for a text that is absent, so this also fails
        // when the first element is missing altogether.
        EXPECT_LT(sheetXml.find("<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>"),
                  sheetXml.find("<dimension"));
        EXPECT_LT(sheetXml.find("<pageMargins"), sheetXml.find("<pageSetup "));
        const std::string workbookXml = readPart(out, "xl/workbook.xml");
        EXPECT_LT(workbookXml.find("</sheets><definedNames>"), std::string::npos);
        // `localSheetId` counts from 0, so 1 means the second sheet of the workbook. Being less
        // than npos simply means that the text was found.
        EXPECT_LT(
            workbookXml.find("<definedName name=\"_xlnm.Print_Area\" localSheetId=\"1\">'以太网'!$A$1:"),
            std::string::npos);
    }
}

// A company's own template, made by another program: its cover sheet, formulas, merged cells,
// fonts and widths stay; cells the export writes are replaced; the template becomes a workbook.
TEST_F(WorkbookExport, BrandedTemplateInTheUserFolderComesFirst)
{
    makeBrandedTemplate(dir.at("user/KVS-600QT.xlsx"), dir.path());
    State s = test::freshState(ModelChoice::Kvs600qt);
    test::putNode(s, 0, "5", "10.0.0.5", true, "20", "3");
    std::string error;
    ASSERT_TRUE(exportWorkbook(s, folders, dir.at("out.xlsx"), error)) << error;

    const json book = read(dir.at("out.xlsx"));
    ASSERT_FALSE(book.is_null());
    EXPECT_EQ(book["sheets"], json({"封面", "现场总线", "以太网", "以太网命令列表", "串口", "串口命令列表"}));
    EXPECT_FALSE(book["template"].get<bool>());
    const json& cover = book["cells"]["封面"];
    EXPECT_EQ(cover["A1"]["value"], "某某自动化有限公司 调试记录");
    EXPECT_TRUE(cover["A1"]["bold"].get<bool>());
    // Formulas are compared as their source text, not as a calculated result.
    EXPECT_EQ(cover["A3"]["value"], "=1+2");
    EXPECT_EQ(cover["A3"]["valign"], nullptr);  // not a sheet of the layout
    EXPECT_EQ(book["merged"]["封面"], json({"A1:F1"}));

    const json& eth = book["cells"]["以太网"];
    EXPECT_EQ(eth["A1"]["value"], "以太网参数");
    EXPECT_EQ(eth["C2"]["value"], "192.168.0.10");
    EXPECT_TRUE(eth["C2"]["bold"].get<bool>());  // the cell's own format stays
    EXPECT_EQ(eth["B2"]["halign"], "right");
    EXPECT_EQ(eth["B2"]["valign"], "top");
    EXPECT_EQ(eth["P2"]["value"], "=SUM(1,2)");
    // This note lies between rows the export touches, row 2 and row 7. It must keep both its place
    // and its merged range A4:C4.
    EXPECT_EQ(eth["A4"]["value"], "备注");
    EXPECT_EQ(eth["B7"]["value"], "5");
    EXPECT_EQ(eth["F7"]["value"], "3");
    EXPECT_EQ(book["merged"]["以太网"], json({"A4:C4"}));
    // nlohmann::json reads a list of pairs that each start with a string as an object, here with
    // the columns A and C as keys.
    EXPECT_EQ(book["widths"]["以太网"], json({{"A", 31.0}, {"C", 7.0}}));
}

// A sheet as other programs may write it: a namespace prefix, rows and cells without their
// references, indentation, a formula where a value goes and a calculation chain naming it.
TEST_F(WorkbookExport, SheetsWrittenByOtherProgramsAreFilledInPlace)
{
    const std::string templ = dir.at("user/KV-610QT.xlsx");
    fs::copy_file(std::string(TK880_TEMPLATE_DIR) + "/KV-610QT.xlsx", templ);
    const char* main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    // Without references, position decides: the first row holds A1 and B1, the second starts at
    // A2. The second row then jumps to Z2 and the next one is row 9, so the export has to fill
    // gaps both between cells and between rows.
    const std::string sheet =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<x:worksheet xmlns:x=\"") + main +
        "\">\n  <x:sheetData>\n"
        "    <x:row>\n      <x:c t=\"inlineStr\"><x:is><x:t>协议</x:t></x:is></x:c>\n"
        "      <x:c><x:v>7</x:v></x:c>\n    </x:row>\n"
        "    <x:row>\n      <x:c><x:f>1+1</x:f><x:v>2</x:v></x:c>\n"
        "      <x:c r=\"Z2\" t=\"inlineStr\"><x:is><x:t>保留</x:t></x:is></x:c>\n    </x:row>\n"
        "    <x:row r=\"9\"><x:c r=\"A9\" t=\"inlineStr\"><x:is><x:t>页脚</x:t></x:is></x:c></x:row>\n"
        "  </x:sheetData>\n</x:worksheet>\n";
    // The chain names A2, whose formula the export overwrites with text. Keeping the chain would
    // leave an entry for a cell that no longer has a formula.
    const std::string chain =
        std::string("<calcChain xmlns=\"") + main + "\"><c r=\"A2\" i=\"2\"/></calcChain>";
    // A calculation chain needs three things: the part, a relationship from the workbook and a
    // content type. The readPart calls in the argument run before setParts opens the archive for
    // changes.
    setParts(
        templ,
        {{"xl/worksheets/sheet2.xml", sheet},
         {"xl/calcChain.xml", chain},
         {"xl/_rels/workbook.xml.rels",
          insertedBefore(readPart(templ, "xl/_rels/workbook.xml.rels"), "</Relationships>",
                         "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                         "2006/relationships/calcChain\" Target=\"calcChain.xml\"/>")},
         {"[Content_Types].xml",
          insertedBefore(readPart(templ, "[Content_Types].xml"), "</Types>",
                         "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"application/"
                         "vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/>")}});

    State s = test::freshState(ModelChoice::Kv610qt);
    test::putNode(s, 0, "3", "10.0.0.3");
    std::string error;
    ASSERT_TRUE(exportWorkbook(s, folders, dir.at("out.xlsx"), error)) << error;

    const json book = read(dir.at("out.xlsx"));
    ASSERT_FALSE(book.is_null());
    const json& eth = book["cells"]["以太网"];
    EXPECT_EQ(eth["A1"]["value"], "协议");
    // Compared with a number: a cell the export does not write keeps its numeric type.
    EXPECT_EQ(eth["B1"]["value"], 7);
    EXPECT_EQ(eth["A2"]["value"], "Modbus TCP主站");
    // N2 did not exist in the sheet, so it had to be placed between A2 and Z2.
    EXPECT_EQ(eth["N2"]["value"], "忽略");
    EXPECT_EQ(eth["Z2"]["value"], "保留");
    // Row 7 was missing too and has to appear ahead of the footer in row 9.
    EXPECT_EQ(eth["B7"]["value"], "3");
    EXPECT_EQ(eth["A9"]["value"], "页脚");
    EXPECT_EQ(eth["A9"]["valign"], "top");
    // All three traces of the chain must go together, since a leftover relationship or content
    // type would refer to a part that no longer exists.
    EXPECT_EQ(readPart(dir.at("out.xlsx"), "xl/calcChain.xml"), "(missing)");
    EXPECT_EQ(readPart(dir.at("out.xlsx"), "[Content_Types].xml").find("calcChain"), std::string::npos);
    EXPECT_EQ(readPart(dir.at("out.xlsx"), "xl/_rels/workbook.xml.rels").find("calcChain"),
              std::string::npos);
}

// The program's folder still holds a usable template of the same name throughout. The export must
// nevertheless fail with the user's file named in the message, not quietly fall back to the other
// one.
TEST_F(WorkbookExport, UnusableTemplatesAreRefusedWithOneMessage)
{
    const std::string good = std::string(TK880_TEMPLATE_DIR) + "/KVS-600QT.xlsx";
    const std::string bad = dir.at("user/KVS-600QT.xlsx");
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* reason;
    };
    // Each entry builds its broken file at `bad` just before the export, replacing the previous
    // one. The truncated case keeps only the first 900 bytes and so loses the zip directory, which
    // is stored at the end of an archive.
    const Case cases[] = {
        {"not a zip", [&] { writeBytes(bad, "PK this is no workbook"); }, "已损坏：不是 xlsx 文件"},
        {"empty file", [&] { writeBytes(bad, ""); }, "已损坏：不是 xlsx 文件"},
        {"truncated", [&] { writeBytes(bad, test::readFile(good).substr(0, 900)); },
         "已损坏：不是 xlsx 文件"},
        {"sheet not XML",
         [&] { copyWithPart(good, bad, "xl/worksheets/sheet2.xml", "<worksheet><sheetData>"); },
         "已损坏：xl/worksheets/sheet2.xml 不是有效的 XML"},
        {"no workbook part", [&] { copyWithPart(good, bad, "xl/workbook.xml", nullptr); },
         "已损坏：缺少 xl/workbook.xml"},
        {"no styles",
         [&] { copyWithPart(good, bad, "xl/styles.xml", "<styleSheet xmlns=\"x\"><fonts/></styleSheet>"); },
         "已损坏：xl/styles.xml 中没有单元格格式表"},
        {"missing sheet",
         [&] {
             // Lists four of the five sheets the layout needs, leaving out the serial command
             // list. The string lives until the lambda ends, so it outlasts the zip_close that
             // reads it.
             const std::string wb =
                 "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/"
                 "spreadsheetml/2006/main\" xmlns:r=\"http://schemas.openxmlformats.org/"
                 "officeDocument/2006/relationships\"><sheets>"
                 "<sheet name=\"现场总线\" sheetId=\"1\" r:id=\"rId1\"/>"
                 "<sheet name=\"以太网\" sheetId=\"2\" r:id=\"rId2\"/>"
                 "<sheet name=\"以太网命令列表\" sheetId=\"3\" r:id=\"rId3\"/>"
                 "<sheet name=\"串口\" sheetId=\"4\" r:id=\"rId4\"/></sheets></workbook>";
             copyWithPart(good, bad, "xl/workbook.xml", wb.c_str());
         },
         "中没有工作表“串口命令列表”"},
    };
    const State s = fullState(ModelChoice::Kvs600qt, "Modbus TCP主站", 2, 2);
    const std::string out = dir.at("out.xlsx");
    // The target exists beforehand, so that each failed export can be shown to leave the user's
    // earlier file untouched.
    writeBytes(out, "the user's earlier file");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        std::string error;
        EXPECT_FALSE(exportWorkbook(s, folders, out, error));
        // With a start position of 0, `rfind` can match only at the beginning, so this tests that
        // the message starts with the prefix.
        EXPECT_EQ(error.rfind("文档输出失败：", 0), 0u) << error;
        EXPECT_NE(error.find("“" + bad + "”"), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(test::readFile(out), "the user's earlier file");
        EXPECT_TRUE(strayFiles(dir.path(), {"out.xlsx", "user", "cli-stdout", "cli-stderr"}).empty());
    }
}

TEST_F(WorkbookExport, MissingTemplateAndUnwritableFile)
{
    const State s = test::freshState(ModelChoice::Kv610qt);
    std::string error;
    // The user folder is empty and "bin" is never created, so no searched folder has a template.
    const TemplateFolders nowhere{dir.at("user"), dir.at("bin")};
    EXPECT_FALSE(exportWorkbook(s, nowhere, dir.at("out.xlsx"), error));
    EXPECT_NE(error.find("找不到工作簿模板“KV-610QT.xlsx”"), std::string::npos) << error;
    // The message has to tell the user where a template was looked for, so it names the folders as
    // well as the file.
    EXPECT_NE(error.find(dir.at("user")), std::string::npos) << error;
    EXPECT_NE(error.find("share/tk880"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir.at("out.xlsx")));

    // The templates are usable here and only the target's parent folder is missing, so the failure
    // comes from saving and the message names the output file.
    const std::string out = dir.at("no-such-folder/out.xlsx");
    EXPECT_FALSE(exportWorkbook(s, folders, out, error));
    EXPECT_NE(error.find("无法保存文件“" + out + "”"), std::string::npos) << error;
}

TEST(TemplateFolders, UserFolderFromTheEnvironment)
{
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the pointer from getenv. After this, `saved` serves
    // only to tell whether the variable was set.
    const std::string keep = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(defaultUserTemplateDir(), "/cfg/TK-880/templates");
    setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: the XDG base directory rules ignore it
    const char* home = std::getenv("HOME");
    if (home) {
        EXPECT_EQ(defaultUserTemplateDir(), std::string(home) + "/.config/TK-880/templates");
    }
    // The environment is shared by all tests in the process, so it must be put back; a variable
    // that was unset is removed again, not left empty. The checks above are EXPECTs, which let the
    // test reach this point even after a failure.
    if (saved)
        setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");

    // The user folder comes first, then the program's own folder, then share/tk880 beside it:
    // /opt/tk880/bin leads to /opt/tk880/share/tk880.
    const TemplateFolders f{"/u", "/opt/tk880/bin"};
    EXPECT_EQ(templateDirectories(f),
              (std::vector<std::string>{"/u", "/opt/tk880/bin", "/opt/tk880/share/tk880"}));
}

}  // namespace
}  // namespace tk880
