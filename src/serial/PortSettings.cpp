/*
 * Translates the dialog's indexes into line settings, maintains the port list and baud choice in
 * LinkSettings, and scans the system for serial ports. findComPorts reads the folders and touches
 * no settings; refillPortList and refreshPortList take such a result and put it in place of the
 * old list. Nothing is kept between calls except in the LinkSettings passed in, where portIndex is
 * a position in comPorts and has to be worked out again when the list changes order.
 */
#include "PortSettings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

namespace tk880::serial {

namespace fs = std::filesystem;

namespace {

// The sign is tested before the cast, since a negative index would turn into a huge size_t. A
// baudIndex of 9 is outside the eight entries and gives "300".
template <size_t N> std::string_view entryOr0(const std::array<std::string_view, N>& list, int index)
{
    return index >= 0 && static_cast<size_t>(index) < N ? list[static_cast<size_t>(index)] : list[0];
}

// Expects digits only, with a value that fits an int; an empty text gives 0. "192" runs through 1,
// 19 and 192.
int number(std::string_view text)
{
    int v = 0;
    for (char c : text)
        v = v * 10 + (c - '0');
    return v;
}

// Accepts a known prefix followed by at least one digit and nothing else: "ttyUSB0" passes, "ttyS"
// and "ttyUSB0x" do not.
bool isPortName(const std::string& name)
{
    for (const char* prefix : {"ttyUSB", "ttyACM", "ttyS"}) {
        const std::string p(prefix);
        if (name.size() > p.size() && name.compare(0, p.size(), p) == 0 &&
            std::all_of(name.begin() + static_cast<std::ptrdiff_t>(p.size()), name.end(),
                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
            return true;
    }
    return false;
}

// The kernel makes every 8250 ttyS node, present or not; one with no UART type has nothing
// behind it.
bool hasHardware(const fs::path& sysEntry, const std::string& name)
{
    std::error_code ec;
    if (!fs::exists(sysEntry / "device", ec))
        return false;
    // Only ttyS names need the UART test; for the others the device entry is proof enough.
    if (name.compare(0, 4, "ttyS") != 0)
        return true;
    std::ifstream type(sysEntry / "type");
    int uart = -1;
    // When the type cannot be read the port stays in the list; only a type read as 0 hides it.
    if (!(type >> uart))
        return true;
    return uart != 0;
}

// ttyS2 before ttyS10.
bool nameOrder(const ComPort& a, const ComPort& b)
{
    // Splits the file name into its text and its trailing number, so "/dev/ttyS10" becomes
    // {"ttyS", 10}. Pairs compare the text first and then the number, which puts 2 before 10 where
    // plain text order would not.
    const auto split = [](const std::string& path) {
        const std::string name = fs::path(path).filename().string();
        size_t digits = name.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
            --digits;
        return std::pair{name.substr(0, digits), number(std::string_view(name).substr(digits))};
    };
    return split(a.device) < split(b.device);
}

}  // namespace

LineSettings lineSettings(const LinkSettings& s)
{
    LineSettings line;
    line.baud = number(entryOr0(kBaudList, s.baudIndex));
    // The index is cast straight to Parity, so kParityList and the enum's values must keep the
    // same order.
    line.parity = s.parityIndex >= 0 && static_cast<size_t>(s.parityIndex) < kParityList.size()
                      ? static_cast<Parity>(s.parityIndex)
                      : Parity::None;
    line.dataBits = number(entryOr0(kDataBitsList, s.dataBitsIndex));
    line.stopBits = number(entryOr0(kStopBitsList, s.stopBitsIndex));
    return line;
}

// Typed paths in the old list are dropped here, unlike in refreshPortList, and portIndex is left
// as it is.
void refillPortList(LinkSettings& settings, int deviceType, std::vector<ComPort> found)
{
    settings.comPorts = std::move(found);
    settings.baudIndex = deviceType == 2 ? kBaudIndex115200 : kBaudIndex19200;
}

void applyFirstDialogDefaults(LinkSettings& settings, int deviceType)
{
    if (!settings.firstDialogPending)
        return;
    if (deviceType == 0 || deviceType == 1 || deviceType == 3)
        settings.baudIndex = kBaudIndex19200;
    else if (deviceType == 2)
        settings.baudIndex = kBaudIndex115200;
    // Cleared for every device type, also one that matched neither branch and kept its baud, so
    // later calls change nothing.
    settings.firstDialogPending = false;
}

void followDeviceType(LinkSettings& settings, int deviceType)
{
    if (deviceType == 2)
        settings.baudIndex = kBaudIndex115200;
    else if (deviceType >= 0 && deviceType <= 3)
        settings.baudIndex = kBaudIndex19200;
}

void refreshPortList(LinkSettings& settings, std::vector<ComPort> found)
{
    const std::vector<ComPort>& old = settings.comPorts;
    const bool hadChoice = settings.portIndex >= 0 && static_cast<size_t>(settings.portIndex) < old.size();
    // Copied, not referenced: the list that `old` refers to is replaced below, before the path is
    // looked up again.
    const std::string chosen =
        hadChoice ? old[static_cast<size_t>(settings.portIndex)].device : std::string();
    // Typed paths (not found by the scan before) stay in the list.
    std::vector<ComPort> typed;
    // A scanned port without a by-id name looks like a typed one, so the name decides: an
    // unplugged /dev/ttyUSB0 is dropped, while a typed /dev/pts/3 stays.
    for (const ComPort& p : old)
        if (p.byId.empty() &&
            std::none_of(found.begin(), found.end(),
                         [&](const ComPort& f) { return f.device == p.device; }) &&
            !isPortName(fs::path(p.device).filename().string()))
            typed.push_back(p);
    settings.comPorts = std::move(found);
    settings.comPorts.insert(settings.comPorts.end(), typed.begin(), typed.end());
    if (!hadChoice)
        return;
    const auto it = std::find_if(settings.comPorts.begin(), settings.comPorts.end(),
                                 [&](const ComPort& p) { return p.device == chosen; });
    // A chosen port that is gone falls back to index 0, even when the list is now empty, so
    // readers still have to check the index against the size.
    settings.portIndex = it == settings.comPorts.end() ? 0 : static_cast<int>(it - settings.comPorts.begin());
}

int addTypedPort(LinkSettings& settings, const std::string& device)
{
    auto& ports = settings.comPorts;
    // A by-id path finds its port too. The test for an empty byId keeps an empty text from
    // matching a port that has no such name.
    const auto it = std::find_if(ports.begin(), ports.end(), [&](const ComPort& p) {
        return p.device == device || (!p.byId.empty() && p.byId == device);
    });
    if (it != ports.end())
        return static_cast<int>(it - ports.begin());
    // The empty by-id name is one of the signs by which refreshPortList recognises a typed path.
    ports.push_back({device, {}});
    return static_cast<int>(ports.size() - 1);
}

std::string portLabel(const ComPort& port)
{
    return port.byId.empty() ? port.device : port.device + "  " + port.byId;
}

std::vector<ComPort> findComPorts(const PortFolders& folders)
{
    std::error_code ec;
    std::map<std::string, std::string> byId;  // device path -> by-id path
    // A missing by-id folder sets ec and skips the loop; the ports are then listed without by-id
    // names.
    for (fs::directory_iterator it(folders.byId, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code linkError;
        const fs::path target = fs::canonical(it->path(), linkError);
        // Only the file name of the link's target is used, joined to folders.dev, so the key
        // equals the device path built in the next loop even when the folders are moved. If two
        // links lead to one device, emplace keeps the first one met.
        if (!linkError)
            byId.emplace((fs::path(folders.dev) / target.filename()).string(), it->path().string());
    }

    std::vector<ComPort> ports;
    for (fs::directory_iterator it(folders.sysTty, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!isPortName(name) || !hasHardware(it->path(), name))
            continue;
        const fs::path device = fs::path(folders.dev) / name;
        std::error_code existsError;
        if (!fs::exists(device, existsError))
            continue;
        const auto id = byId.find(device.string());
        ports.push_back({device.string(), id == byId.end() ? std::string() : id->second});
    }
    // A directory is read in no particular order, so the list is sorted to give the same sequence
    // each time.
    std::sort(ports.begin(), ports.end(), nameOrder);
    return ports;
}

}  // namespace tk880::serial
