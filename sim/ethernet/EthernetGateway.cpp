#include "sim/SimMain.h"

#include <cstdio>

namespace tk880::sim {

// The Ethernet gateway is not built yet.
int runEthernetGateway(int, char**)
{
    std::fputs("tk880-sim: the Ethernet gateway is not available in this build\n", stderr);
    return 1;
}

}  // namespace tk880::sim
