#pragma once
// The two gateways tk880-sim plays. Each takes the command line after the program name and
// returns the exit code.

namespace tk880::sim {

int runEthernetGateway(int argc, char** argv);  // sim/ethernet
int runSerialGateway(int argc, char** argv);    // sim/serial, chosen by --serial

}  // namespace tk880::sim
