#pragma once
// What an upload cannot give back: the parts of a configuration that a link does not carry, so a
// gateway never holds them and an upload fills them from its own defaults. One list serves the
// round-trip tests, the comparison of a project with a gateway and the manual's table.

#include <string_view>
#include <vector>

namespace tk880 {

struct State;

// The links, with the Ethernet images apart: each carries a different part of the store.
enum class LinkKind { Serial, EthernetFixed, EthernetCompact, EtherNetIp };

struct UncarriedPart {
    std::vector<LinkKind> links;
    std::string_view what;  // as the tree and the grid name it
    std::string_view why;   // what the upload gives in its place
    // Sets the part to the mode's defaults, so two configurations compare equal on what the
    // link carries.
    void (*forget)(State& state, const State& defaults, LinkKind link);
};

const std::vector<UncarriedPart>& uncarriedParts();

// Applies every part of the list that concerns `link` to `state`, against the defaults of the
// state's own mode.
void forgetUncarried(State& state, LinkKind link);

}  // namespace tk880
