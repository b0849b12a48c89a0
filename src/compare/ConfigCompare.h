#pragma once
// What differs between two configurations, named as the tree and the grid name it: the model
// first, then the fieldbus side, each port's settings, and the nodes (matched by address, and by
// server address on the Ethernet port) with their commands (matched by node and by their order
// within it). Values are compared as a gateway reads them, so "0014" and "14" are one mapping
// address; a difference no link carries (a node's name, the settings of another protocol) is
// marked as held only in the project file. A value a link carries is compared even where no grid
// row shows its text (a fixed text in its place, no row at all), under its row's caption or the
// one the program names it by elsewhere; such a value that no link carries is left out.

#include "model/UploadLimits.h"

#include <string>
#include <string_view>
#include <vector>

namespace tk880 {

struct ConfigSnapshot;
struct ModelState;

enum class DifferenceKind { Model, Changed, Added, Removed, Moved };

struct Difference {
    DifferenceKind kind = DifferenceKind::Changed;
    // Where the item lives: on the first side, or on the second for an added item. port -1 is the
    // model or the fieldbus side; node and command are 1-based, 0 when not a node's or command's.
    int port = -1;
    int node = 0;
    int command = 0;
    // The item's command number on the second side, for a moved command.
    int otherCommand = 0;
    bool fieldbus = false;
    int row = -1;        // the grid row of the field, -1 for a whole item
    std::string place;   // "以太网 / 节点-3 / 命令2 03 读保持寄存器"
    std::string field;   // the grid's caption
    std::string before;  // as the grid shows them
    std::string after;
    bool projectOnly = false;  // no link carries it

    // "以太网 / 节点-3 / 命令2 03 读保持寄存器: 映射地址 14H → 20H".
    std::string line() const;
    // "model", "changed", "added", "removed", "moved".
    std::string_view kindName() const;
};

inline constexpr std::string_view kProjectOnlyNote = "（仅在项目文件中）";

// What the read-back after a download says: all is as sent, or the gateway holds something else
// (the differences follow, one a line).
inline constexpr std::string_view kReadBackPassedText = "下载校验通过";
inline constexpr std::string_view kReadBackFailedText = "下载校验失败，网关中的配置与下载的配置不同：";
// What the comparison with a gateway says when the gateway holds the project.
inline constexpr std::string_view kGatewayEqualText = "网关中的配置与项目相同";

// Every difference of `b` against `a`, in tree order. What differs only in what no link of the
// first side's model carries is marked projectOnly.
std::vector<Difference> compareConfigurations(const ConfigSnapshot& a, const ConfigSnapshot& b);

// What a gateway holds differently from the project: only what `link` carries, as an upload over it
// gives it back (`gateway` is that upload).
std::vector<Difference> compareWithGateway(const ConfigSnapshot& project, const ConfigSnapshot& gateway,
                                           LinkKind link);

// The links a model's configuration travels on (both Ethernet images for the KV-610QT).
std::vector<LinkKind> linksOf(const ModelState& model);

// "KV-610QT", or "设备类型2" for the serially configured gateways.
std::string modelTitle(const ModelState& model);

}  // namespace tk880
