/*
 * Builds the names of ports, nodes and commands by joining shorter ones: commandLabel grows into
 * commandName, and the two place functions put the port and node names in front. Numbers are
 * 1-based, with the store slot one lower. A number outside the tables gives a generic name built
 * from that number instead of a table read.
 */
#include "ItemNames.h"

#include "FunctionPicker.h"
#include "TreeLabels.h"

#include "model/ConfigStore.h"
#include "model/ModelState.h"
#include "model/StoreTexts.h"

namespace tk880 {

namespace {

// Empty and kUnsetAddress both read as not set; any other text is inserted unchanged, so "14"
// gives "映射地址14H".
std::string mappingText(const std::string& address)
{
    if (address.empty() || address == text::kUnsetAddress)
        return "映射地址未设置";
    return "映射地址" + address + "H";
}

std::string functionCodeText(const std::string& functionCode)
{
    // Entries without a function code are skipped, otherwise an empty code would match the first
    // of them, "07 读不正常状态". An empty code therefore ends as "功能码未设置" and "7" as "功能码7".
    for (const PickerEntry& entry : kPickerEntries)
        if (!entry.functionCode.empty() && entry.functionCode == functionCode)
            return std::string(entry.text);
    return "功能码" + (functionCode.empty() ? std::string("未设置") : functionCode);
}

}  // namespace

std::string portName(const ModelState& model, int port)
{
    std::string_view root;
    switch (model.deviceType) {
    case 0:
    case 1:
    case 3:
        if (port == 0)
            root = kRootSubnet;
        break;
    case 2: {
        static constexpr std::string_view kSubnets[] = {kRootSubnet1, kRootSubnet2, kRootSubnet3,
                                                        kRootSubnet4};
        if (port >= 0 && port < 4)
            root = kSubnets[port];
        break;
    }
    case 4:
    case 5:
        if (port == 0)
            root = kRootEthernet;
        else if (port == 1 && model.isKvs600qt())
            root = kRootSerial;
        break;
    default: break;
    }
    // An empty root means the mode shows none for this port: port 1 under device type 2 is
    // kRootSubnet2, under type 0 it becomes "端口2".
    return root.empty() ? "端口" + std::to_string(port + 1) : std::string(root);
}

std::string nodeName(const CONFIG& port, int number)
{
    if (number >= 1 && number <= port.nodesInUse()) {
        const std::string& name = port.nodes[static_cast<size_t>(number - 1)].name;
        if (!name.empty())
            return name;
    }
    return "节点" + std::to_string(number);
}

std::string commandLabel(const CommandEntry& command, int number)
{
    return "命令" + std::to_string(number) + " " + functionCodeText(command.functionCode);
}

std::string commandName(const CommandEntry& command, int number)
{
    return commandLabel(command, number) + " " + mappingText(command.mapAddress);
}

std::string commandPlace(const ModelState& model, const ConfigStore& store, int port, int number)
{
    if (port < 0 || port >= kPortCount)
        return {};
    const CONFIG& p = store.ports[static_cast<size_t>(port)];
    // Without an entry there is no node to name, so the place shrinks to port and number: number 9
    // in a port with 3 commands ends in "命令9".
    if (number < 1 || number > p.commandsInUse())
        return portName(model, port) + " / 命令" + std::to_string(number);
    const CommandEntry& c = p.commands[static_cast<size_t>(number - 1)];
    return portName(model, port) + " / " + nodeName(p, c.nodeNumber) + " / " + commandName(c, number);
}

std::string statusPlace(const ModelState& model, const ConfigStore& store, int port, int number)
{
    if (port < 0 || port >= kPortCount)
        return {};
    const CONFIG& p = store.ports[static_cast<size_t>(port)];
    std::string place = portName(model, port) + " / " + nodeName(p, number) + " / 设备状态";
    // The mapping can only be read for a node in use; for other numbers the place ends at "设备状态".
    // An empty status bit is shown as 0.
    if (number >= 1 && number <= p.nodesInUse()) {
        const NodeEntry& n = p.nodes[static_cast<size_t>(number - 1)];
        place += " " + mappingText(n.statusAddress) + " 位" + (n.statusBit.empty() ? "0" : n.statusBit);
    }
    return place;
}

}  // namespace tk880
