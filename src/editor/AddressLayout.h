#pragma once
// The automatic layout of the mapping addresses: the device-status bits first, then the register
// commands on even bytes, then the bit commands, densely in the input and output areas.

#include <cstdint>
#include <string>
#include <string_view>

namespace tk880 {

struct State;
class Prompter;

inline constexpr std::string_view kLayoutQuestion = "确定要映射自动计算地址么?";
inline constexpr std::string_view kLayoutInputOver244 = "输入命令的映射地址越界(最大支持到244)";
inline constexpr std::string_view kLayoutOutputOver244 = "输出命令的映射地址越界(最大支持到244)";
inline constexpr std::string_view kLayoutInputOver224 = "输入命令的映射地址越界(最大支持到224)";
inline constexpr std::string_view kLayoutOutputOver224 = "输出命令的映射地址越界(最大支持到224)";
inline constexpr std::string_view kLayoutSumOver224 = "输入命令和输出命令的映射地址之和越界(最大支持到224)";

struct LayoutResult {
    bool confirmed = false;         // the question was answered Yes and the store was laid out
    int64_t inputBytes = 0;         // final input byte counter (status bytes included)
    int64_t outputBytes = 0;        // final output byte counter
    std::string_view limitMessage;  // the limit that was passed, or empty
    std::string firstOverflow;      // the first command placed past that limit, named
};

// Second line of the limit message: the command that did not fit.
inline constexpr std::string_view kLayoutFirstOverflow = "第一个超出的命令：";

// Sets ConflictChecked and clears ConflictPresent, then asks the question. On Yes, lays out every
// status bit and command of ports 0 and 1 (port 1's commands only on the KVS-600QT), shows at most
// one limit message, naming on a second line the first command placed past the limit (the layout
// stays either way) and sets Modified. The caller rebuilds the tree
// after a confirmed run.
LayoutResult computeMappingAddresses(State& state, Prompter& prompter);

}  // namespace tk880
