/*
 * Holds the command set as compile-time data that the enable rules and the wiring code share
 * through the ids. Each id has one row in kCommands, and the ids with a button appear a second
 * time in kToolbarLayout, which sets the order and the separators. Adding a command therefore
 * means an id, a row and, for a button, an icon number and a layout entry. A command without a
 * case in commandEnabled is enabled as soon as its row exists.
 */
#pragma once
// The program's command set: ids, where each command appears, its text with access key and
// accelerator, its toolbar icon and tooltip.

#include <array>
#include <string_view>

namespace tk880 {

namespace cmd {
// The values must stay distinct, since they are case labels in commandEnabled, and nonzero, since
// 0 is the separator in kToolbarLayout. Their numeric order carries no meaning.
inline constexpr int FileNew = 57600;
inline constexpr int FileOpen = 57601;
inline constexpr int FileSave = 57603;
inline constexpr int FileSaveAs = 57604;
inline constexpr int FileRecent = 57616;
inline constexpr int AppExit = 57665;
inline constexpr int EditUndo = 57643;
inline constexpr int EditRedo = 57646;
inline constexpr int AddNode = 32771;
inline constexpr int DeleteNode = 32772;
inline constexpr int AddCommand = 32773;
inline constexpr int DeleteCommand = 32774;
inline constexpr int SerialSettings = 32775;
inline constexpr int EthernetSettings = 32789;
inline constexpr int Upload = 32776;
inline constexpr int Download = 32777;
inline constexpr int ConflictCheck = 32779;
inline constexpr int AutoAddress = 32792;
inline constexpr int Export = 32780;
inline constexpr int ExportCsv = 32793;
inline constexpr int Import = 32794;
inline constexpr int IoMonitor = 32787;
inline constexpr int HelpContents = 32786;
inline constexpr int About = 57664;
// The context menu has ids of its own even where EditWiring runs the same operation as for the
// Edit menu, so a rule for AddNode has to name ContextAddNode too. Copy and paste exist only in
// this form.
inline constexpr int ContextAddNode = 32781;
inline constexpr int ContextDeleteNode = 32782;
inline constexpr int ContextAddCommand = 32783;
inline constexpr int ContextDeleteCommand = 32784;
inline constexpr int ContextCopyNode = 32790;
inline constexpr int ContextPasteNode = 32791;
}  // namespace cmd

// The menu a command belongs to. A toolbar button does not depend on it: it follows from the icon
// number, and ToolbarOnly marks a command that has a button but no menu entry.
enum class CommandPlace { FileMenu, EditMenu, ToolsMenu, HelpMenu, ToolbarOnly, ContextMenu };

// The string views own nothing, so they must refer to text that outlives the table, as the
// literals below do.
struct CommandInfo {
    int id;
    CommandPlace place;
    // The accelerator's name after the tab is only text; the key itself comes from shortcut, so
    // the two have to be changed together.
    std::string_view text;      // menu text; "\t" separates the accelerator's name
    std::string_view shortcut;  // key sequence of the accelerator, empty for none
    // Separators are not counted: AddNode is the fifth entry of kToolbarLayout but has icon 4.
    int icon;                   // 1-based toolbar position, 0 for no button
    std::string_view tooltip;   // toolbar tooltip, empty for no button
};

// The size must match the number of rows. With too many rows the array does not compile, but with
// too few it does, and the rest become entries with id 0, the separator's value.
inline constexpr std::array<CommandInfo, 30> kCommands = {{
    {cmd::FileNew, CommandPlace::FileMenu, "新建(&N)\tCtrl+N", "Ctrl+N", 1, "新建"},
    {cmd::FileOpen, CommandPlace::FileMenu, "打开(&O)...\tCtrl+O", "Ctrl+O", 2, "打开"},
    {cmd::FileSave, CommandPlace::FileMenu, "保存(&S)\tCtrl+S", "Ctrl+S", 3, "保存"},
    {cmd::FileSaveAs, CommandPlace::FileMenu, "另存为(&A)...", "", 0, ""},
    {cmd::FileRecent, CommandPlace::FileMenu, "最近文件", "", 0, ""},
    {cmd::AppExit, CommandPlace::FileMenu, "退出(&X)", "", 0, ""},
    // Their menu texts name the step they take back or do again (UndoActions).
    {cmd::EditUndo, CommandPlace::EditMenu, "撤销(&U)\tCtrl+Z", "Ctrl+Z", 0, ""},
    {cmd::EditRedo, CommandPlace::EditMenu, "重做(&R)\tCtrl+Y", "Ctrl+Y", 0, ""},
    {cmd::AddNode, CommandPlace::EditMenu, "增加节点(&N)", "", 4, "增加节点"},
    {cmd::DeleteNode, CommandPlace::EditMenu, "删除节点(&D)", "", 5, "删除节点"},
    {cmd::AddCommand, CommandPlace::EditMenu, "增加命令(&I)", "", 6, "增加命令"},
    {cmd::DeleteCommand, CommandPlace::EditMenu, "删除命令(&E)", "", 7, "删除命令"},
    {cmd::SerialSettings, CommandPlace::ToolsMenu, "串口配置(&P)", "", 0, ""},
    {cmd::EthernetSettings, CommandPlace::ToolsMenu, "以太网配置(&E)", "", 0, ""},
    {cmd::Upload, CommandPlace::ToolsMenu, "上载配置(&U)", "", 8, "上载配置"},
    {cmd::Download, CommandPlace::ToolsMenu, "下载配置(&D)", "", 9, "下载配置"},
    {cmd::ConflictCheck, CommandPlace::ToolsMenu, "冲突检测(&T)", "", 10, "冲突检测"},
    {cmd::AutoAddress, CommandPlace::ToolbarOnly, "自动计算映射地址", "", 11, "自动计算映射地址"},
    {cmd::Export, CommandPlace::ToolsMenu, "文挡输出(&O)", "", 12, "文档输出"},
    {cmd::ExportCsv, CommandPlace::ToolsMenu, "CSV输出(&V)", "", 0, ""},
    {cmd::Import, CommandPlace::ToolsMenu, "导入(&I)...", "", 0, ""},
    {cmd::IoMonitor, CommandPlace::ToolsMenu, "I/O数据监视(&S)", "", 13, "I/O数据监视"},
    {cmd::HelpContents, CommandPlace::HelpMenu, "内容(&C)", "", 0, ""},
    {cmd::About, CommandPlace::HelpMenu, "关于(&A)...", "", 0, ""},
    {cmd::ContextAddNode, CommandPlace::ContextMenu, "增加节点", "", 0, ""},
    {cmd::ContextDeleteNode, CommandPlace::ContextMenu, "删除节点", "", 0, ""},
    {cmd::ContextAddCommand, CommandPlace::ContextMenu, "增加命令", "", 0, ""},
    {cmd::ContextDeleteCommand, CommandPlace::ContextMenu, "删除命令", "", 0, ""},
    {cmd::ContextCopyNode, CommandPlace::ContextMenu, "复制节点", "", 0, ""},
    {cmd::ContextPasteNode, CommandPlace::ContextMenu, "粘贴节点", "", 0, ""},
}};

// Toolbar buttons in order; 0 marks a separator.
inline constexpr std::array<int, 18> kToolbarLayout = {
    cmd::FileNew,
    cmd::FileOpen,
    cmd::FileSave,
    0,
    cmd::AddNode,
    cmd::DeleteNode,
    cmd::AddCommand,
    cmd::DeleteCommand,
    0,
    cmd::Upload,
    cmd::Download,
    0,
    cmd::ConflictCheck,
    0,
    cmd::AutoAddress,
    0,
    cmd::Export,
    cmd::IoMonitor,
};

// The command with this id, or nullptr.
const CommandInfo* findCommand(int id);

}  // namespace tk880
