#include "sim/SimMain.h"

#include <cstdio>

namespace tk880::sim {

// The serial gateway is not built yet.
int runSerialGateway(int, char**)
{
    std::fputs("tk880-sim: the serial gateway is not available in this build\n", stderr);
    return 1;
}

}  // namespace tk880::sim
