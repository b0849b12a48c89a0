#pragma once
// The entries of the function-code picker ("选择命令"): the Modbus functions in code order.
// Only the eight codes the gateway sends add a command; the others are listed but do nothing.

#include <array>
#include <string_view>

namespace tk880 {

inline constexpr std::string_view kPickerCaption = "选择命令";

struct PickerEntry {
    std::string_view text;          // list text, "03 读保持寄存器"
    std::string_view functionCode;  // FunctionCode of the added command; empty: adds nothing
};

inline constexpr std::array<PickerEntry, 14> kPickerEntries = {{
    {"01 读线圈状态", "1"},
    {"02 读输入状态", "2"},
    {"03 读保持寄存器", "3"},
    {"04 读输入寄存器", "4"},
    {"05 写单个线圈", "5"},
    {"06 预置单个寄存器", "6"},
    {"07 读不正常状态", ""},
    {"08 诊断", ""},
    {"11 通讯事件控制", ""},
    {"12 通讯事件记录", ""},
    {"13 程序控制器", ""},
    {"14 查询控制器", ""},
    {"15 写多个线圈", "15"},
    {"16 预置多个寄存器", "16"},
}};

// FunctionCode added by a double-click on list position `position`; empty for the entries that
// add nothing and for positions outside the list.
inline std::string_view pickerFunctionCode(int position)
{
    if (position < 0 || position >= static_cast<int>(kPickerEntries.size()))
        return {};
    return kPickerEntries[static_cast<size_t>(position)].functionCode;
}

}  // namespace tk880
