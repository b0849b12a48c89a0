// Cells the grid would refuse are refused with one line naming sheet, row, caption, text and
// rule; files that are no export of the model are refused whole; GBK and semicolons are read.

#include "ImportFixtures.h"

#include "model/TextCodec.h"
#include "support/CliRunner.h"

#include <sstream>

namespace tk880::importtest {
namespace {

// A KVS-600QT with nodes and commands on both ports.
State typical()
{
    // Tests below count on its exact rows, among them three Ethernet nodes, six serial commands
    // and a first Ethernet command with data count 1.
    return test::ethernetConfig(ModelChoice::Kvs600qt, "2.0", test::ConfigSize::Typical);
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    // Each line is cut at its first CR, so CRLF and LF texts give the same lines; the final line
    // ending adds no empty line.
    for (std::string line; std::getline(in, line);)
        out.push_back(line.substr(0, line.find('\r')));
    return out;
}

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += l + "\r\n";
    return out;
}

std::vector<std::string> splitCells(const std::string& line)
{
    // Starts with one cell, so n commas give n + 1 cells. Quotes have no meaning here: a quoted
    // comma would split its cell, so this suits only tables without such text.
    std::vector<std::string> out(1);
    for (char c : line)
        if (c == ',')
            out.emplace_back();
        else
            out.back() += c;
    return out;
}

// The index of data line `k` (1-based) under the header whose first cells are `sheet,caption`.
size_t lineOf(const std::vector<std::string>& lines, const std::string& sheet, const std::string& caption,
              int k)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(sheet + "," + caption + ",", 0) == 0 ||
            lines[i].rfind("\xEF\xBB\xBF" + sheet + "," + caption + ",", 0) == 0)
            return i + static_cast<size_t>(k);
    ADD_FAILURE() << "no header " << sheet << "," << caption;
    // Index 0 lets the caller go on within the text after the failure is recorded.
    return 0;
}

// The CSV of `state` with one cell replaced: the data line `k` of the table, column `column`
// after the sheet name.
std::string withCell(const State& state, const std::string& sheet, const std::string& caption, int k,
                     int column, const std::string& text)
{
    std::vector<std::string> lines = splitLines(exportCsv(state));
    const size_t at = lineOf(lines, sheet, caption, k);
    std::vector<std::string> cells = splitCells(lines[at]);
    // A short line grows with empty cells until `column` exists. Cell 0 is the sheet name, so
    // `column` counts captions from 1.
    cells.resize(std::max(cells.size(), static_cast<size_t>(column) + 1));
    cells[static_cast<size_t>(column)] = text;
    // Joined without quoting, so `text` must hold no comma.
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i)
        line += (i ? "," : "") + cells[i];
    lines[at] = line;
    return joinLines(lines);
}

ImportResult importCsvText(const State& base, const std::string& csv, const std::string& name = "in.csv")
{
    test::ScratchDir dir("tk880-import");
    std::string error;
    EXPECT_TRUE(writeFileAtomically(dir.at(name), csv, error)) << error;
    return importFile(base.snapshot(), dir.at(name));
}

// One edit of the typical export and the exact error lines it must cause. `sheet` and `caption`
// together find the table, as a sheet such as 以太网 holds both port settings and nodes.
struct BadCell {
    const char* name;
    const char* sheet;
    const char* caption;  // first caption of the table
    int line;             // data line of the table
    // Counted from 1 after the sheet name: column 6 of the command table is 数据个数.
    int column;
    const char* text;
    std::vector<std::string> errors;
};

const char* const kCmds = "以太网命令列表";
const char* const kCmdNo = "命令号";
const char* const kEth = "以太网";
const char* const kNodeNo = "节点号";

class RefusedCell : public ::testing::TestWithParam<BadCell> {};

TEST_P(RefusedCell, NamesSheetRowCaptionTextAndRule)
{
    const BadCell& c = GetParam();
    const State base = typical();
    const ImportResult r = importCsvText(base, withCell(base, c.sheet, c.caption, c.line, c.column, c.text));
    EXPECT_EQ(r.fileError, "");
    EXPECT_EQ(errorLines(r), c.errors);
    // A refused cell keeps the value it would have replaced.
    State back;
    back.restore(r.config);
    // Both directions are needed: one finds cells the import changed or added, the other cells it
    // lost.
    EXPECT_EQ(cellsNotIn(exportCells(back), exportCells(base)), std::vector<std::string>());
    EXPECT_EQ(cellsNotIn(exportCells(base), exportCells(back)), std::vector<std::string>());
}

// Some texts are refused for their form: 1.0 and 0100 are numbers in range, but not written the
// way the grid takes them. Others are refused for their context: 4000 is a map address for writes,
// while command 1 reads; node 2 gets address 1, which node 1 already has with the same IP address;
// byte count 9 conflicts with data count 1, which needs 2. The line numbers follow from the row
// counts of the typical configuration and move when those change.
const BadCell kBadCells[] = {
    {"DataCountOverLimit",
     kCmds,
     kCmdNo,
     1,
     6,
     "200",
     {"工作表“以太网命令列表”（CSV第10行）“数据个数”：“200”不符合规则：范围 1～112"}},
    {"NumberTypedAsOnePointZero",
     kCmds,
     kCmdNo,
     1,
     6,
     "1.0",
     {"工作表“以太网命令列表”（CSV第10行）“数据个数”：“1.0”不符合规则：范围 1～112"}},
    {"MapBitOutOfRange",
     kCmds,
     kCmdNo,
     3,
     9,
     "8",
     {"工作表“以太网命令列表”（CSV第12行）“内存映射位偏移量(0～7)”：“8”不符合规则：范围 0～7"}},
    {"MapAddressOutsideReadWindow",
     kCmds,
     kCmdNo,
     1,
     8,
     "4000",
     {"工作表“以太网命令列表”（CSV第10行）“内存映射起始地址(十六进制)”：“4000”不符合规则：十六进制地址 "
      "0000H～01FFH"}},
    {"RegisterStartNotCanonical",
     kCmds,
     kCmdNo,
     1,
     5,
     "0100",
     {"工作表“以太网命令列表”（CSV第10行）“Modbus寄存器起始地址”：“0100”不符合规则：范围 0～65535"}},
    {"UnknownFunctionCode",
     kCmds,
     kCmdNo,
     1,
     4,
     "7",
     {"工作表“以太网命令列表”（CSV第10行）“功能码”：“7”不符合规则：须为以下之一：1、2、3、4、5、6、15、16"}},
    {"ByteSwapNotInList",
     kCmds,
     kCmdNo,
     1,
     10,
     "乱序",
     {"工作表“以太网命令列表”（CSV第10行）“字节交换”：“乱序”不符合规则：须为以下之一：不交换、二字节交换、四"
      "字节交换"}},
    {"ByteCountAgainstRule",
     kCmds,
     kCmdNo,
     1,
     7,
     "9",
     {"工作表“以太网命令列表”（CSV第10行）“字节个数”：“9”不符合规则：字节个数由数据个数计算，应为 2"}},
    {"ScanModeLockedOnEthernet",
     kCmds,
     kCmdNo,
     1,
     11,
     "慢速扫描",
     {"工作表“以太网命令列表”（CSV第10行）“扫描方式”：“慢速扫描”不符合规则：表格中不可修改的值，须与导出时相"
      "同"}},
    {"CommandNumberOutOfOrder",
     kCmds,
     kCmdNo,
     2,
     1,
     "9",
     {"工作表“以太网命令列表”（CSV第11行）“命令号”：“9”不符合规则：应为 2"}},
    {"CommandWithoutNode",
     kCmds,
     kCmdNo,
     1,
     2,
     "99",
     {"工作表“以太网命令列表”（CSV第10行）“从地址(1～255)”：“99”不符合规则：没有这个地址与IP地址的节点"}},
    {"NodeAddressOutOfRange",
     kEth,
     kNodeNo,
     1,
     2,
     "256",
     {"工作表“以太网”（CSV第6行）“单元标识符(1～255)”：“256”不符合规则：范围 1～255"}},
    {"NodeAddressAndIpTwice",
     kEth,
     kNodeNo,
     2,
     2,
     "1",
     {"工作表“以太网”（CSV第7行）“单元标识符(1～255)”：“1”不符合规则：节点地址与IP地址的组合不能有重复!"}},
    {"ServerIpNotAnAddress",
     kEth,
     kNodeNo,
     1,
     3,
     "1.2.3",
     {"工作表“以太网”（CSV第6行）“要访问服务器的IP地址”：“1.2."
      "3”不符合规则：IP地址：四段0～255的数字，以点分隔"}},
    {"StatusNotAChoice",
     kEth,
     kNodeNo,
     1,
     4,
     "是",
     {"工作表“以太网”（CSV第6行）“设备状态”：“是”不符合规则：须为以下之一：开启、关闭"}},
    {"SerialNodeAddressTwice",
     "串口",
     kNodeNo,
     2,
     2,
     "1",
     {"工作表“串口”（CSV第23行）“从地址(1～255)”：“1”不符合规则：节点名不能有重复!"}},
    {"PortIpOutOfRange",
     kEth,
     "协议类型选择",
     1,
     3,
     "256.1.1.1",
     {"工作表“以太网”（CSV第4行）“IP地址”：“256.1.1.1”不符合规则：IP地址：四段0～255的数字，以点分隔"}},
    {"ResponseTimeoutTooShort",
     kEth,
     "协议类型选择",
     1,
     10,
     "100",
     {"工作表“以太网”（CSV第4行）“响应等待时间(300～60000ms)”：“100”不符合规则：范围 300～60000"}},
    {"ProtocolSwitch",
     kEth,
     "协议类型选择",
     1,
     1,
     "Modbus TCP从站",
     {"工作表“以太网”（CSV第4行）“协议类型选择”：“Modbus "
      "TCP从站”不符合规则：协议类型须在程序中切换（切换会删除节点和命令）"}},
    {"GreyDns",
     kEth,
     "协议类型选择",
     1,
     6,
     "1.1.1.1",
     {"工作表“以太网”（CSV第4行）“DNS1”：“1.1.1.1”不符合规则：表格中不可修改的值，须与导出时相同"}},
    {"FixedText",
     "现场总线",
     "总线类型",
     1,
     3,
     "9600",
     {"工作表“现场总线”（CSV第2行）“波特率”：“9600”不符合规则：固定为“自适应”"}},
    {"SerialBaudNotInList",
     "串口",
     "协议类型选择",
     1,
     2,
     "12345",
     {"工作表“串口”（CSV第20行）“Modbus通讯波特率”：“12345”不符合规则：须为以下之一：1200、2400、9600、19200"
      "、38400、57600、115200、230400"}},
};

INSTANTIATE_TEST_SUITE_P(EveryRule, RefusedCell, ::testing::ValuesIn(kBadCells),
                         [](const ::testing::TestParamInfo<BadCell>& param) {
                             // The case name replaces the running index, so a failure shows which
                             // rule it concerns.
                             return std::string(param.param.name);
                         });

TEST(Import, TakesCellsThatPassAndFollowsTheByteCount)
{
    const State base = typical();
    // Column 6 is the data count. Column 7 still says 2, the value before the edit, and is taken
    // as unchanged; the new count then makes it 6.
    const ImportResult r = importCsvText(base, withCell(base, kCmds, kCmdNo, 1, 6, "3"));
    ASSERT_TRUE(r.ok()) << ::testing::PrintToString(errorLines(r));
    const CommandEntry& c = r.config.store().ports[0].commands[0];
    EXPECT_EQ(c.dataCount, "3");
    EXPECT_EQ(c.byteCount, "6");
    ASSERT_EQ(r.changes.size(), 2u);
    EXPECT_EQ(r.changes[0].line(), "以太网 / 节点-192.168.0.20-1 / 命令1 03 读保持寄存器: 数据个数 1 → 3");
    EXPECT_EQ(r.changes[1].line(),
              "以太网 / 节点-192.168.0.20-1 / 命令1 03 读保持寄存器: 字节个数 2 → 6（仅在项目文件中）");
}

TEST(Import, AddsAndRemovesRowsAndRefusesAGap)
{
    const State base = typical();
    std::vector<std::string> lines = splitLines(exportCsv(base));
    // The last serial command goes, an Ethernet node comes.
    lines.pop_back();
    // The new row goes in after the third node and takes the next number, 4. Its status is off,
    // and both status cells are left empty.
    const size_t node = lineOf(lines, kEth, kNodeNo, 3);
    lines.insert(lines.begin() + static_cast<long>(node) + 1, "以太网,4,9,192.168.0.99,关闭,,");
    const ImportResult r = importCsvText(base, joinLines(lines));
    ASSERT_TRUE(r.ok()) << ::testing::PrintToString(errorLines(r));
    std::vector<std::string> preview;
    for (const ImportChange& c : r.changes)
        preview.push_back(c.line());
    // The Ethernet change is listed before the serial one, although the serial row was edited
    // first.
    EXPECT_EQ(preview,
              (std::vector<std::string>{"以太网 / 节点-192.168.0.99-9: 新增（仅在项目文件中）",
                                        "串口 / 节点-2 / 命令6 16 预置多个寄存器: 删除 映射地址 406aH"}));
    EXPECT_EQ(r.config.store().ports[0].nodeCount, 4);
    EXPECT_EQ(r.config.store().ports[1].commandCount, 5);

    // An empty line inside the command table leaves a row nobody meant.
    std::vector<std::string> gap = splitLines(exportCsv(base));
    gap.insert(gap.begin() + static_cast<long>(lineOf(gap, kCmds, kCmdNo, 3)), "");
    const ImportResult g = importCsvText(base, joinLines(gap));
    EXPECT_EQ(errorLines(g),
              (std::vector<std::string>{"工作表“以太网命令列表”（CSV第12行）：表中间不能有空行"}));
    // The configuration stays as it was: rows after the gap are not taken for removed ones.
    EXPECT_TRUE(g.config.store() == base.store());
}

TEST(Import, ReadsGbkAndSemicolonsAndSaysWhich)
{
    const State base = typical();
    // Drops the three bytes of the byte order mark, which belongs to UTF-8 and has no place in the
    // GBK text made from this.
    const std::string utf8 = exportCsv(base).substr(3);
    const ImportResult gbk = importCsvText(base, *utf8ToGbk(utf8));
    EXPECT_TRUE(gbk.ok()) << ::testing::PrintToString(errorLines(gbk));
    EXPECT_EQ(gbk.encoding, "GBK");
    EXPECT_TRUE(gbk.changes.empty());

    // A refused cell of a GBK file reads as in UTF-8.
    const std::string bad = withCell(base, kEth, kNodeNo, 1, 4, "是").substr(3);
    EXPECT_EQ(errorLines(importCsvText(base, *utf8ToGbk(bad))),
              (std::vector<std::string>{
                  "工作表“以太网”（CSV第6行）“设备状态”：“是”不符合规则：须为以下之一：开启、关闭"}));

    std::string semicolons = utf8;
    // Swaps every comma, which keeps the columns intact as long as no cell contains one.
    std::replace(semicolons.begin(), semicolons.end(), ',', ';');
    const ImportResult s = importCsvText(base, semicolons);
    EXPECT_TRUE(s.ok()) << ::testing::PrintToString(errorLines(s));
    EXPECT_EQ(s.encoding, "UTF-8");
    EXPECT_TRUE(s.config.store() == base.store());
}

TEST(Import, RefusesAFileThatIsNoExportOfTheModel)
{
    const State base = typical();
    std::string header = exportCsv(base);
    header.replace(header.find("数据个数"), std::string("数据个数").size(), "数量");
    const ImportResult h = importCsvText(base, header);
    EXPECT_NE(h.fileError.find("CSV第9行：工作表“以太网命令列表”的表头第6列应为“数据个数”，实为“数量”"),
              std::string::npos)
        << h.fileError;

    // A KVS-600EN's CSV has none of the KVS-600QT's node tables.
    const State en = test::ethernetConfig(ModelChoice::Kvs600en, "2.0", test::ConfigSize::Typical);
    const ImportResult other = importCsvText(base, exportCsv(en));
    EXPECT_NE(other.fileError.find("CSV第1行：工作表“现场总线”的表头第2列应为“站地址”"), std::string::npos)
        << other.fileError;
    // A refused file still returns a configuration, the base one unchanged.
    EXPECT_TRUE(other.config.store() == base.store());
}

// Workbooks edited with openpyxl (Debian's python3-openpyxl): a formula, a number with a
// fraction, an integer number, an extra sheet.
void editWorkbook(const std::string& path, const std::string& code, const std::filesystem::path& io)
{
    // `code` runs between loading and saving, and the workbook is saved over itself, so the edits
    // of several calls add up.
    const std::string script = "import openpyxl, sys\nwb = openpyxl.load_workbook(sys.argv[1])\n" + code +
                               "\nwb.save(sys.argv[1])\n";
    const test::CliResult r = test::runCli(TK880_PYTHON, {"-c", script, path}, io);
    ASSERT_EQ(r.exitCode, 0) << r.err;
}

TEST(Import, WorkbookCellsAsASpreadsheetProgramLeavesThem)
{
    const State base = typical();
    test::ScratchDir dir("tk880-import");
    const std::string path = dir.at("edited.xlsx");
    exportTo(base, path, false);
    // Row 1 holds the captions and there is no sheet name column, so F2 to F4 are the data counts
    // of commands 1 to 3, and E4 is the register start of command 3.
    editWorkbook(path,
                 "ws = wb['以太网命令列表']\nws['F2'] = '=1+1'\nws['F3'] = 2.5\nws['F4'] = 3\n"
                 "ws['E4'] = 7",
                 dir.path());
    const ImportResult r = importFile(base.snapshot(), path);
    EXPECT_EQ(errorLines(r),
              (std::vector<std::string>{
                  "工作表“以太网命令列表”第2行“数据个数”：“=1+1”不符合规则：只接受数值或文本，不接受公式",
                  "工作表“以太网命令列表”第3行“数据个数”：“2.5”不符合规则：范围 1～112",
              }));
    // The integer numbers are taken, with the byte count that follows.
    const CommandEntry& third = r.config.store().ports[0].commands[2];
    // The numeric cells 3 and 7 arrive as the texts "3" and "7", without a decimal part.
    EXPECT_EQ(third.dataCount, "3");
    EXPECT_EQ(third.registerStart, "7");

    editWorkbook(path, "wb.create_sheet('备注')", dir.path());
    // The two bad cells of the first edit are still in the file, yet the unknown sheet gives the
    // only line: it refuses the workbook as a whole.
    EXPECT_EQ(errorLines(importFile(base.snapshot(), path)),
              (std::vector<std::string>{"工作表“备注”：这个型号的工作簿没有这个工作表"}));
}

}  // namespace
}  // namespace tk880::importtest
