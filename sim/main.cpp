// tk880-sim: a virtual gateway on loopback (Ethernet) or on a pseudo-terminal (--serial).
#include "sim/SimMain.h"

#include <cstring>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--serial") == 0)
            return tk880::sim::runSerialGateway(argc, argv);
    return tk880::sim::runEthernetGateway(argc, argv);
}
