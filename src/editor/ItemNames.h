#pragma once
// Names of the store's nodes and commands as a user finds them in the tree: the port's root, the
// node's label, the command's number in its port, its function code and its mapping address.
// The conflict check, the layout's limit message and tk880-cli's check name items with these.

#include <string>
#include <string_view>

namespace tk880 {

class ConfigStore;
struct CommandEntry;
struct CONFIG;
struct ModelState;

// The tree root of a port in this mode ("以太网", "串口", "子网", "子网1" ...); "端口N" (1-based) for
// a port the mode shows no root for.
std::string portName(const ModelState& model, int port);

// The tree label of node `number` (1-based) of the port; "节点N" for a slot without a label or
// a number outside the port.
std::string nodeName(const CONFIG& port, int number);

// "命令3 03 读保持寄存器": the command's number in its port and the picker's text of its function
// code.
std::string commandLabel(const CommandEntry& command, int number);

// "命令3 03 读保持寄存器 映射地址14H": the command's number in its port, the picker's text of its
// function code and its mapping address as the grid shows it.
std::string commandName(const CommandEntry& command, int number);

// "以太网 / 节点-1 / 命令3 03 读保持寄存器 映射地址14H".
std::string commandPlace(const ModelState& model, const ConfigStore& store, int port, int number);

// "以太网 / 节点-1 / 设备状态 映射地址0H 位3".
std::string statusPlace(const ModelState& model, const ConfigStore& store, int port, int number);

}  // namespace tk880
