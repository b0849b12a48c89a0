/*
 * Defines which commands the tool offers and how their options are explained. commandTable builds
 * one list on first use from the entries written here and those of linkCommands, then wraps the
 * gateway commands for JSON results. optionHelp makes the help rows of one Command from the shared
 * option catalogue, with the value word in the command's usage line and the command's own meanings
 * overriding it. Option names must therefore be spelled alike in the usage line, the option sets
 * and the catalogue.
 */
#include "Cli.h"
#include "CliCommands.h"
#include "LinkDiagnostics.h"

#include "model/ModelState.h"

#include <algorithm>

namespace tk880::cli {

namespace {

// One row of the option catalogue, matched by name in optionHelp. The texts are plain pointers, so
// a row needs string literals or other storage that lives as long as the program.
struct SharedOption {
    const char* name;
    const char* value;
    const char* meaning;
    // What holds when the option is left out. A command cannot override it, but optionHelp blanks
    // it where the command requires the option.
    const char* defaultText;
};

// What each option means wherever it appears; a command's optionMeanings override the meaning.
const SharedOption kOptions[] = {
    {"-o", "FILE", "写入的文件（经临时文件写入，成功后才替换原文件）", ""},
    {"--model", "M", "项目的网关型号：KV-610QT、KVS-600EN 或 KVS-600QT", ""},
    {"--run-model", "M",
     "先选定型号 M（KV-610QT、KVS-600EN 或 KVS-600QT）并载入其默认配置，如程序启动时所选；"
     "项目文件的读法可能取决于此",
     "不选型号（DeviceType 0，配置为空）"},
    {"--firmware", "X.Y", "网关的固件版本，数字形式 X.Y（如 2.0）", "该型号每种固件布局的规则都适用"},
    {"--yes", "", "对下载前的问题回答“是”", "回答“否”"},
    {"--into", "FILE.chg", "作为基础的项目文件，应答中没有的设置取自该文件", ""},
    {"--template-dir", "DIR", "先在此文件夹中找模板",
     "用户模板文件夹（$XDG_CONFIG_HOME/TK-880/templates），再到程序旁"},
    {"--port", "DEVICE", "串口设备路径：/dev/ttyUSB0、/dev/serial/by-id/… 或伪终端", ""},
    {"--run-type", "N", "上载前的 DeviceType（0..3），决定所接受的参数块形式和包大小", "0"},
    {"--trace", "", "每收发一帧就在 stderr 上打印一行：时间、链路、方向、对端、解码内容和判定", "不打印"},
    {"--capture", "FILE.pcapng",
     "把本次通信的每一帧写入 pcapng 捕获文件（可用 Wireshark 和 tk880-cli log 查看）", "不写"},
    {"--fast", "", "快速传输：每个应答一到齐就读取（请求帧、顺序和判断不变）", "按原有的轮询时序"},
    {"--ip", "IP", "网关的 IPv4 地址（直接询问该地址）", ""},
    {"--direct", "IP", "只直接询问该 IPv4 地址", "广播搜索"},
    {"--broadcast", "ADDR", "搜索所用的广播地址", "255.255.255.255，并在每个接口上广播"},
    {"--gateway-port", "P", "网关的搜索（UDP）和配置（TCP）端口", "18801"},
    {"--local-port", "L", "本机 UDP 端口，应答发回此端口；0 任选空闲端口", "10002"},
    {"--monitor-port", "M", "网关的 I/O 数据监视端口（UDP）", "18802"},
    {"--connect-wait-ms", "MS", "TCP 连接的最长等待（毫秒，1..600000）", "3000"},
    {"--restart-signature", "XXXXXXXX", "重启帧中网关要求的八个 ASCII 字符", "TK880RST"},
    {"--restart", "", "下载成功后对重启提示回答“确定”", "不重启"},
    {"--seconds", "N", "监视 N 秒后发送停止帧并结束", "直到 Ctrl+C 或连接中断"},
    {"--json", "", "每个结果（每处差异、找到的网关、传输的结果及其提示）输出一个 JSON 对象（每行一个）",
     "供人阅读的文字"},
    {"--no-verify", "", "下载后不读回比较（下载校验）", "读回网关中的配置并比较"},
    {"--save", "FILE.txt", "把监视记录写入该文本文件：找到网关后才打开，写入第一条记录时才替换原有内容",
     "不保存"},
    {"--by-command", "",
     "按 FILE.chg 中的命令解读每条数据：每个元素一行，含名称、地址、类型和值；显示方式取自 FILE.tags",
     "按字节列出"},
    {"--from", "FILE", "导入的工作簿（.xlsx）或 CSV 文件", ""},
    {"--dry-run", "", "只预览，不写文件", "全部单元格通过检查时写出 -o 所给的文件"},
    {"--partial", "", "有不能导入的单元格时，仍写出通过检查的单元格", "有不能导入的单元格时不写文件"},
    {"--json", "", "以一个 JSON 对象输出", "逐行文字"},
    {"--csv", "OUT.csv",
     "与 --by-command 一起：每条数据一行写入按命令的 CSV 文件；找到网关后才打开，写入第一行时才替换原有内容",
     "不写"},
};

// The word after `name` in a usage line ("OUT.bin" of "... -o OUT.bin [...]"), or nothing.
std::string usageValue(const std::string& usage, const std::string& name)
{
    // Looks for the name followed by a space and goes on searching when the match does not begin a
    // word, so a short name such as -o is not taken from the tail of a longer one.
    for (size_t at = usage.find(name + " "); at != std::string::npos; at = usage.find(name + " ", at + 1)) {
        if (at > 0 && usage[at - 1] != ' ' && usage[at - 1] != '[')
            continue;
        // In "check FILE.chg [--firmware X.Y] [--run-model M]" the name --firmware starts at 16
        // and is 10 long, so the value starts at 27 and ends before the bracket at 30, giving X.Y.
        const size_t start = at + name.size() + 1;
        const size_t end = usage.find_first_of(" ]|", start);
        // With no delimiter left, end is npos and is passed on as the length, so the value runs to
        // the end of the line.
        const std::string value = usage.substr(start, end == std::string::npos ? end : end - start);
        // A word that begins another option or a bracketed group is not a value.
        return value.empty() || value[0] == '-' || value[0] == '[' ? std::string() : value;
    }
    return {};
}

}  // namespace

// Within the required options, the other value options and the flags, names keep the sorted order
// of std::set. For the command new that set runs --model, --run-model, -o, and the help lists
// --model, -o, --run-model.
std::vector<OptionHelp> optionHelp(const Command& command)
{
    std::vector<OptionHelp> out;
    const auto add = [&](const std::string& name, bool flag) {
        OptionHelp help;
        help.name = name;
        help.required = command.requiredOptions.count(name) != 0;
        const auto shared = std::find_if(std::begin(kOptions), std::end(kOptions),
                                         [&](const SharedOption& o) { return name == o.name; });
        if (shared != std::end(kOptions)) {
            help.value = flag ? "" : shared->value;
            help.meaning = shared->meaning;
            // image requires --firmware, so its help shows no default for it; check does not, so
            // it shows the shared one.
            help.defaultText = help.required ? "" : shared->defaultText;
        }
        // The usage line's own name for the value ("-o OUT.bin"), where it gives one.
        if (!flag)
            if (std::string value = usageValue(command.usage, name); !value.empty())
                help.value = value;
        // Applied after the catalogue so that the command's own text wins. Only the meaning is
        // replaced: verify rewords --yes but keeps its shared default.
        if (auto own = command.optionMeanings.find(name); own != command.optionMeanings.end())
            help.meaning = own->second;
        out.push_back(std::move(help));
    };
    // Required options first, as the usage line names them.
    for (bool required : {true, false})
        for (const std::string& name : command.valueOptions)
            if (command.requiredOptions.count(name) == (required ? 1u : 0u))
                add(name, false);
    for (const std::string& name : command.flagOptions)
        add(name, true);
    return out;
}

// Every command of tk880-cli: name, usage line, options with a value, flags, entry point.
const std::vector<Command>& commandTable()
{
    // Built inside the function because kVerifyUsage is a std::string from another source file,
    // and a table filled during static initialisation could read it before it is constructed. For
    // the same reason commandTable must not be called from a static initialiser.
    static const std::vector<Command> table = [] {
        // The values follow the member order of Command, so a member inserted in the middle there
        // would shift these entries. A name in requiredOptions must also stand in valueOptions, or
        // optionHelp does not list it. The serial transfers take a CommandLog besides Args, so
        // logged adapts them to the one-argument form of run.
        std::vector<Command> t = {
            {"new",
             kNewUsage,
             {"--model", "-o", "--run-model"},
             {},
             runNew,
             "写出某型号的默认项目（如程序选定该型号后不作修改即保存）",
             {"--model", "-o"},
             {{"-o", "写入的项目文件（.chg）"}}},
            {"to-json",
             kToJsonUsage,
             {"--run-model"},
             {},
             runToJson,
             "把项目文件以一个 JSON 对象打印出来（UTF-8，键序固定）",
             {}},
            {"from-json",
             kFromJsonUsage,
             {"-o", "--run-model"},
             {},
             runFromJson,
             "由 JSON 写出项目文件；读回后与所给不同的内容一律拒绝",
             {"-o"},
             {{"-o", "写入的项目文件（.chg），格式版本同 JSON 所写"}}},
            {"image",
             kImageUsage,
             {"--firmware", "-o", "--run-model"},
             {"--yes"},
             runImage,
             "写出下载到该固件版本网关时发送的配置映像（先做下载前的检查）",
             {"--firmware", "-o"},
             {{"-o", "写入的配置映像（字节与下载时发送的相同）"}}},
            {"decode-image",
             kDecodeUsage,
             {"--into", "--firmware", "-o", "--run-model"},
             {},
             runDecodeImage,
             "把网关的读配置应答解码到项目的副本中，如以太网上载",
             {"--into", "--firmware", "-o"},
             {{"-o", "写入的项目文件（.chg）"}, {"--firmware", "发出该应答的网关的固件版本 X.Y"}}},
            {"layout",
             kLayoutUsage,
             {"-o", "--run-model"},
             {},
             runLayout,
             "自动计算映射地址（问题回答“是”）并写出结果",
             {"-o"},
             {{"-o", "写入的项目文件（.chg）"}}},
            {"conflicts",
             kConflictsUsage,
             {"--run-model"},
             {},
             runConflicts,
             "以 JSON 打印冲突检测所画的内存映射，及超出映射区的项目",
             {}},
            {"check",
             kCheckUsage,
             {"--firmware", "--run-model"},
             {},
             runCheck,
             "列出编辑器或下载会拒绝的每个值，每个一行 JSON；有则退出码为 1",
             {},
             {{"--firmware", "按该固件版本（X.Y）网关的以太网配置映像检查"}}},
            {"export",
             kExportUsage,
             {"-o", "--run-model", "--template-dir"},
             {"--csv"},
             runExport,
             "把配置写入该型号模板工作簿的副本，或写成一个 CSV 文件",
             {"-o"},
             {{"-o", "写入的工作簿（.xlsx），用 --csv 时为 CSV 文件"},
              {"--csv", "写出同样的单元格，所有工作表在一个 CSV 文件中（UTF-8，逗号分隔），而不是工作簿"}}},
            {"export-cells",
             kExportCellsUsage,
             {"--run-model"},
             {},
             runExportCells,
             "打印文档输出所写的单元格，每个一行 JSON",
             {}},
            {"import",
             kImportUsage,
             {"--from", "-o", "--run-model"},
             {"--dry-run", "--json", "--partial"},
             runImport,
             "把导出的工作簿或 CSV 文件导入项目的副本：预览写到标准输出，不能导入的单元格写到标准错误",
             {"--from", "-o"},
             {{"--from", "导入的工作簿（.xlsx）或 CSV 文件（UTF-8 或 GBK，逗号或分号分隔）"},
              {"-o", "写入的项目文件（.chg）；有不能导入的单元格时不写，除非用 --partial"},
              {"--json", "以一个 JSON 对象输出预览和不能导入的单元格"}}},
            {"serial-ports", kSerialPortsUsage, {}, {}, runSerialPorts, "列出串口设置对话框提供的串口", {}},
            {"serial-download",
             kSerialDownloadUsage,
             {"--port", kCaptureOption},
             {"--yes", "--fast", "--no-verify", kTraceFlag},
             logged("serial-download", runSerialDownload),
             "通过串口把项目下载到网关，再读回比较",
             {"--port"},
             {{"--yes", "对冲突提示回答“是”"}, {"--no-verify", "下载后不读回比较（下载校验）"}}},
            {"serial-upload",
             kSerialUploadUsage,
             {"--port", "-o", "--run-type", kCaptureOption},
             {"--fast", kTraceFlag},
             logged("serial-upload", runSerialUpload),
             "通过串口把网关的配置上载到项目文件",
             {"--port", "-o"},
             {{"-o", "上载成功后才写入的项目文件（.chg）"}}},
            {"log", kLogUsage, {}, {}, runLog, "打印捕获文件中的帧：解码后的内容与判定，如通信日志所列", {}},
        };
        // The returned vector lives until the loop ends, so its elements can be moved out.
        for (Command& c : linkCommands())
            t.push_back(std::move(c));
        t.push_back({"diff",
                     kDiffUsage,
                     {"--run-model"},
                     {"--json"},
                     runDiff,
                     "逐项列出两个项目的差异，每处一行（或一个 JSON 对象）",
                     {}});
        // Neither --ip nor --port is marked required, because one of them is enough; their
        // meanings state the rule, as requiredOptions can only name options one by one.
        t.push_back({"verify",
                     kVerifyUsage,
                     withEthernetSettings({"--ip", "--port", "--run-model"}),
                     {"--yes"},
                     runVerify,
                     "把项目与网关中的配置比较（以太网或串口），列出网关中不同的内容",
                     {},
                     {{"--yes", "对切换配置模式的问题回答“是”"},
                      {"--ip", "经以太网比较：网关的 IPv4 地址；--ip 与 --port 二选一（必需）"},
                      {"--port", "经串口比较：串口设备路径；--ip 与 --port 二选一（必需）"}}});
        // Must follow the last insertion, since search, download, upload and monitor come from
        // linkCommands. The choice is by name, so a new or renamed gateway command gets --json
        // only when it is entered here. diff declares --json itself and stays out.
        for (Command& c : t)
            if (c.name == "search" || c.name == "download" || c.name == "upload" || c.name == "monitor" ||
                c.name == "verify" || c.name == "serial-download" || c.name == "serial-upload")
                c = withJsonResult(std::move(c));
        return t;
    }();
    return table;
}

}  // namespace tk880::cli
