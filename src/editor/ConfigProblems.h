#pragma once
// Every value of a configuration that the grid's checks would refuse if it were typed, or that a
// download would stop at: nodes without an address, values out of range, mapping addresses
// outside the model's window or past the memory map, and memory claimed twice. The editor keeps
// these out as values are typed; files, uploads and older versions can still bring them in.

#include <string>
#include <vector>

namespace tk880 {

struct State;

struct ConfigProblem {
    // "empty-node-address", "duplicate-node", "empty-server-ip", "empty-map-address", "unset-value",
    // "out-of-range", "outside-window", "outside-map", "download-range", "conflict", "fieldbus"
    std::string kind;
    int port = -1;    // 0..3; -1 for the fieldbus side
    int node = 0;     // 1-based node number, 0 when the problem is not a node's or command's
    int command = 0;  // 1-based command number in its port, 0 when not a command's
    std::string field;    // store field or slot name
    std::string value;    // the stored text
    std::string message;  // what is wrong, in one line
};

// In port order: the fieldbus side, then each port's settings, nodes and commands, then the
// conflicts of the memory map. Reads the state only.
std::vector<ConfigProblem> findConfigProblems(const State& state);

}  // namespace tk880
