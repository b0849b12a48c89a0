#pragma once
// The rows the property grid shows for each kind of tree item: captions, values as the store holds
// them (with the few display conversions) and the grey cells. Pure functions of the state, so the
// selection handler, the value commits and tests all see the same rows.

#include "GridContent.h"
#include "GridSelection.h"
#include "ItemRef.h"

#include <string>
#include <string_view>

namespace tk880 {

class ConfigStore;
struct State;

// The grid kind of a tree item: port roots split into the Ethernet port and serial ports, nodes
// into the nodes of the "串口" root and the network nodes of every other port.
GridKind gridKindOf(const ItemRef& item);

// The rows of the kind; an empty grid for GridKind::None.
GridContent propertyRows(const State& state, const GridSelection& selection);

GridContent fieldbusRows(const State& state);
GridContent ethernetPortRows(const State& state, int port);
GridContent serialPortRows(const State& state, int port);
GridContent networkNodeRows(const State& state, int port, int nodeNumber);
GridContent serialNodeRows(const State& state, int port, int nodeNumber);
GridContent commandRows(const State& state, int port, int commandNumber);

// Before a command is shown: NodeAddress follows its node's Address and CheckType the port's
// transfer mode ("RTU" -> "CRC", "ASCII" -> "LRC"). Does not count as a change.
void refreshCommand(ConfigStore& store, int port, int commandNumber);

// The pulse-time row of a serial Modbus master is editable only with "脉冲输出".
bool pulseRowEditable(const State& state, int port);

// Display conversion of most numeric cells: a stored "-1" (not set) shows as an empty cell.
std::string unsetAsEmpty(std::string_view stored);
// A mapping address as shown: hexadecimal text with "H" appended, empty when not set.
std::string mapAddressDisplay(std::string_view stored);

}  // namespace tk880
