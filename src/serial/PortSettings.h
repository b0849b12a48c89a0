#pragma once
// The serial settings of the run: the lists of the settings dialog, the port list and its
// refills, and the line settings the chosen indexes stand for.

#include "model/LinkSettings.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tk880::serial {

// The host's line settings, in the dialog's order (not sorted).
constexpr std::array<std::string_view, 8> kBaudList{"300",  "600",  "1200",  "2400",
                                                    "4800", "9600", "19200", "115200"};
constexpr std::array<std::string_view, 5> kParityList{"无", "奇", "偶", "标记", "空格"};
constexpr std::array<std::string_view, 4> kDataBitsList{"8", "7", "6", "5"};
constexpr std::array<std::string_view, 2> kStopBitsList{"1", "2"};
constexpr int kBaudIndex19200 = 6;
constexpr int kBaudIndex115200 = 7;

enum class Parity { None = 0, Odd = 1, Even = 2, Mark = 3, Space = 4 };

struct LineSettings {
    int baud = 19200;
    Parity parity = Parity::None;
    int dataBits = 8;
    int stopBits = 1;
};

// What the four indexes stand for; an index outside its list takes the list's first entry.
LineSettings lineSettings(const LinkSettings& settings);

// The first view update of a new document: the ports found become the list, and the baud
// follows the device type (115200 for DeviceType 2, else 19200).
void refillPortList(LinkSettings& settings, int deviceType, std::vector<ComPort> found);

// When the settings dialog is made for the first time in the run.
void applyFirstDialogDefaults(LinkSettings& settings, int deviceType);

// The baud the serially configured gateways expect: 115200 for DeviceType 2, else 19200. Set
// whenever the settings dialog opens and a port is opened, so a project of another type opened
// later in the run is not sent at the baud of the first one. Other modes leave it.
void followDeviceType(LinkSettings& settings, int deviceType);

// Each opening of the settings dialog reads the ports again. The chosen port stays chosen by
// its path; a typed path that the system does not list is kept at the end.
void refreshPortList(LinkSettings& settings, std::vector<ComPort> found);

// A path typed into the port box: its index in the list, appended when it is not there.
int addTypedPort(LinkSettings& settings, const std::string& device);

// The text the port box shows for a port: the device path, then its by-id name.
std::string portLabel(const ComPort& port);

// The serial ports the system offers: ttyUSB, ttyACM and ttyS devices that exist (a ttyS only
// with hardware behind it), in name order, with their /dev/serial/by-id names. The folders can
// be moved for tests.
struct PortFolders {
    std::string dev = "/dev";
    std::string sysTty = "/sys/class/tty";
    std::string byId = "/dev/serial/by-id";
};
std::vector<ComPort> findComPorts(const PortFolders& folders = {});

}  // namespace tk880::serial
