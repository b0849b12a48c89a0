#pragma once
// The commits behind the two in-place editors: what leaving the edit box stores (with the checks
// and the node identity rules), what a choice stores, and the protocol switch. Each works on the
// clicked item, records its grid effects and calls the tree directly for renames and rebuilds.

#include "CellRules.h"
#include "EditEnables.h"
#include "GridEffects.h"
#include "TreeObserver.h"

#include <string>
#include <string_view>

namespace tk880 {

class ConfigTree;
class Prompter;
struct State;

// What was clicked, kept until the next click.
struct ClickState {
    ItemId clickedItem = kNoItem;
    ItemKind clickedItemKind = ItemKind::None;
    int clickedRow = 0;
    int clickedColumn = 0;
};

struct CommitContext {
    State& state;
    ConfigTree& tree;
    EditEnables& enables;  // the protocol switches change "增加节点"
    Prompter& prompter;
    const ClickState& click;
    bool& pulseRowEditable;  // the grid's pulse-row state, which output-mode choices change
    // Set by a commit that refused the typed text, with the rule the text broke ("范围 1～255",
    // the hexadecimal window, ...); the rule is empty where none can be named.
    bool refused = false;
    std::string refusal;

    // The clicked item as it is now (its number follows renumbering). An item that has left the
    // tree gives a target of no kind, so nothing is stored for it.
    CellTarget target() const;
    bool stillSelected() const;
};

// Messages of the node identity rules.
inline constexpr std::string_view kDuplicateNodeAddress = "节点名不能有重复!";
inline constexpr std::string_view kDuplicateAddressAndIp = "节点地址与IP地址的组合不能有重复!";
inline constexpr std::string_view kSetNodeAddressFirst = "请先设置节点地址!";
inline constexpr std::string_view kTooManyAddressAndIp = "目前最多支持设置36个节点地址与IP地址的组合!";
inline constexpr std::string_view kPlcAddressQuestion = "您输入的地址可能是PLC地址，将被转换为协议地址!";
// Second line of the question, before the protocol address that OK stores.
inline constexpr const char* kPlcAddressStoredPrefix = "将保存的协议地址：";
inline constexpr std::string_view kTcpSlaveQuestionWithSerial =
    "确定选择Modbus TCP从站吗？点击确定后会删除Modbus TCP主站及串口信息!";
inline constexpr std::string_view kTcpSlaveQuestion =
    "确定选择Modbus TCP从站吗？点击确定后会删除Modbus TCP主站信息!";

// The edit box was left: checks `editText` for the clicked row and stores it when acceptable.
// Afterwards `editText` holds what the cell shows: the stored value after a rejection, the
// canonical form after some acceptances. Records the extra cells it changes (the byte count).
void commitEditText(CommitContext& ctx, std::string& editText, GridEffects& fx);

enum class ChoiceCommit { Selection, Focus };

// Stores a chosen list text into the field of the clicked row, with the dependent shading.
// Returns false when the row stores nothing on this commit. Row 0 of a port (the protocol) is not
// stored here: see switchProtocol.
bool storeChoice(CommitContext& ctx, std::string_view choice, ChoiceCommit commit, GridEffects& fx);

// Row 0 of a port, chosen in the list: sets the port's Protocol and what follows from it (the
// confirmation and removal of every node and command for "Modbus TCP从站", the "串口" root, the
// nodes of a serial subnet). Returns false when the user declined; the choice list then goes back
// to its first item.
bool switchProtocol(CommitContext& ctx, std::string_view choice, GridEffects& fx);

}  // namespace tk880
