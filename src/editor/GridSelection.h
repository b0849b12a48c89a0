#pragma once
// Which tree item the property grid shows, as the selection handler classified it.

namespace tk880 {

enum class GridKind { None, Fieldbus, EthernetPort, SerialPort, NetworkNode, SerialNode, Command };

struct GridSelection {
    GridKind kind = GridKind::None;
    int port = 0;           // port of the selected item; 0 for the fieldbus side
    int nodeNumber = 0;     // 1-based; last node item selected
    int commandNumber = 0;  // 1-based; last command item selected
};

}  // namespace tk880
