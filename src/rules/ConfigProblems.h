#pragma once
// Every value of a configuration that the grid's checks would refuse if it were typed, or that a
// download would stop at: nodes without an address, values out of range, mapping addresses
// outside the model's window or past the memory map, memory claimed twice, and what the gateway's
// image layout cannot hold. The editor keeps most of these out as values are typed; files,
// uploads and older versions can still bring them in. Every rule a download applies before it
// sends is one of these, so a configuration without problems downloads.

#include <string>
#include <vector>

namespace tk880 {

struct State;

struct ConfigProblem {
    // "empty-node-address", "duplicate-node", "empty-server-ip", "empty-map-address", "unset-value",
    // "out-of-range", "outside-window", "outside-map", "download-range", "conflict", "fieldbus",
    // "image-layout", "record"
    std::string kind;
    int port = -1;        // 0..3; -1 for the fieldbus side
    int node = 0;         // 1-based node number, 0 when the problem is not a node's or command's
    int command = 0;      // 1-based command number in its port, 0 when not a command's
    std::string field;    // store field or slot name
    std::string value;    // the stored text
    std::string message;  // what is wrong, in one line
};

// In port order: the fieldbus side, then each port's settings, nodes and commands, then the
// conflicts of the memory map. Reads the state only. `firmware` ("X.Y") is the gateway's, which
// decides the Ethernet image layout; without it, what any layout of the model refuses is listed,
// each message naming the firmware it applies to.
std::vector<ConfigProblem> findConfigProblems(const State& state, const std::string& firmware = {});

// "以太网 / 节点-1 / 命令3 03 读保持寄存器 映射地址14H": the item a problem is about, as the tree
// names it ("现场总线" for the fieldbus side).
std::string problemPlace(const State& state, const ConfigProblem& problem);

}  // namespace tk880
