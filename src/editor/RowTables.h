#pragma once
// The rows of a grid kind, described once: caption, store slot, when the value is editable, how
// the value cell is shaded, the choices, the check of a typed value and the help text. The grid
// rows, the cell rules, the commits and the workbook export all read these tables, so they cannot
// disagree about what a row is.

#include "model/ConfigStore.h"
#include "model/Slot.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tk880 {

struct ModelState;

using ChoiceList = std::vector<std::string_view>;

inline constexpr std::string_view kProtocolCaption = "协议类型选择";

// When a value cell is editable (and, for the Modbus TCP rows, how it is shaded).
enum class RowEdit {
    Never,  // grey
    Always,
    StaticIp,       // while the IP mode is not BOOTP or DHCP; grey for those two
    CheckUnitIdOn,  // while "校验单元标识符" is "开启"; grey for "关闭"
    Kv610qt,        // on KV-610QT only, where the row is shown at all
};

// How a typed value is checked before it is stored.
enum class RowCheck {
    None,        // a choice row, or a row whose value is not typed
    Ipv4,        // a dotted-quad address
    Range,       // a number low..high, leading zeros allowed
    NamedRange,  // the same, with a message naming the caption when it fails
};

struct ValueCheck {
    RowCheck kind = RowCheck::None;
    int low = 0;
    int high = 0;
    // The link carries the value in these units: `check` refuses a value that is no multiple of
    // them, which the grid takes and the download would round down.
    int step = 1;
};

// A row of the Ethernet port on DeviceType 4. The Modbus TCP master and slave groups share the
// rows; a group without a slot does not show the row.
struct TcpPortRow {
    std::string_view caption;
    std::optional<Slot> masterSlot;
    std::optional<Slot> slaveSlot;
    RowEdit masterEdit = RowEdit::Never;
    RowEdit slaveEdit = RowEdit::Never;
    const ChoiceList* choices = nullptr;  // null: the edit box
    ValueCheck check;                     // for the groups where the row is not RowEdit::Never
    std::string_view help;
    bool kv610qtOnly = false;  // shown, offered and explained on KV-610QT only
};

// A row of the Ethernet port on DeviceType 5 (EtherNet/IP slave).
struct EipPortRow {
    std::string_view caption;
    Slot slot;
    bool editable = false;
    bool alwaysGrey = false;
    bool greyUnlessStaticIp = false;
    const ChoiceList* choices = nullptr;
    ValueCheck check;
    std::string_view help;
};

// The captioned rows 0..12 of a serial port, the same for every protocol; which slot each shows,
// whether it is editable and what it offers follow the port's protocol (the serial layouts below).
struct SerialPortRow {
    std::string_view caption;
    std::string_view help;
};

const std::vector<SerialPortRow>& serialPortTable();
const SerialPortRow* serialPortRow(int row);

// When a serial port's value cell is editable.
enum class SerialEdit {
    Never,
    Always,
    PulseOutput,             // while the grid's pulse row is editable ("脉冲输出")
    UnlessFrameByTimeout,    // while GeneralFrameEnd is not "字符超时"
    UnlessOption1Off,        // while GeneralOption1 is not "关闭"
    UnlessModbusTcpGateway,  // not on DeviceType 4
};

enum class SerialShow {
    Stored,          // the slot's text
    UnsetAsEmpty,    // the slot's text, "-1" as an empty cell
    OtherInterface,  // the interface that GeneralInterface is not
};

enum class SerialShade { White, Grey, UnlessPulseOutput };

// What a stored choice changes in the grid besides its own cell.
enum class SerialEffect {
    None,
    PulseRow,        // the output mode opens or locks the pulse row
    OtherInterface,  // the general interface rewrites the other-interface row
};

// A row of a serial port under one protocol. A row without a slot is an empty cell; its value is
// typed where it has a check and chosen where it has a list.
struct SerialRow {
    std::optional<Slot> slot;
    SerialShow show = SerialShow::Stored;
    SerialShade shade = SerialShade::White;
    SerialEdit subnetEdit = SerialEdit::Never;  // on the serially configured gateways
    SerialEdit portEdit = SerialEdit::Never;    // on the Ethernet gateways, whatever the port
    const ChoiceList* choices = nullptr;        // the subnets' list
    ValueCheck check;                           // a value typed into a subnet
    SerialEffect effect = SerialEffect::None;
};

// The rows of one protocol, indexed by grid row; every row past them is `pastEnd`.
struct SerialLayout {
    std::vector<SerialRow> rows;
    SerialRow pastEnd;

    const SerialRow& at(int row) const
    {
        return row >= 0 && static_cast<size_t>(row) < rows.size() ? rows[static_cast<size_t>(row)] : pastEnd;
    }
};

// The layout of a port holding `protocol`: one per serial protocol (DeviceType 3 sends
// GeneralInterface as the line interface of the master and the slave), and for any other text
// only the protocol row.
const SerialLayout& serialLayout(const ModelState& model, std::string_view protocol);
bool isSerialProtocol(std::string_view protocol);

// The serial port of the Modbus TCP gateways (and any port of theirs holding a serial protocol):
// its lists and checks go by row whatever the protocol, as the gateway has only one.
struct GatewaySerialRow {
    const ChoiceList* choices = nullptr;  // offered on port 1
    bool protocolSlot = false;            // a choice goes into the protocol's own slot (layout)
    std::optional<Slot> slot;             // a choice (no check) or a typed value (check) goes here
    ValueCheck check;
    bool whilePulse = false;  // typed values are taken only while the pulse row is open
    SerialEffect effect = SerialEffect::None;
    std::string_view help;  // on port 1 in place of the serial port's help
};

const std::vector<GatewaySerialRow>& gatewaySerialRows();
const GatewaySerialRow* gatewaySerialRow(int row);

// The rows a serial choice shades or rewrites.
inline constexpr int kPulseRow = 10;
inline constexpr int kOtherInterfaceRow = 19;

// The pulse row of a Modbus master is open with "脉冲输出" only.
bool pulseOutput(const CONFIG& port);
// "RS485" for "RS232", "RS232" for anything else.
std::string_view otherInterface(std::string_view interfaceText);

// The gateways a row applies to.
enum class Gateways { None, All, Ethernet, ModbusTcp, EtherNetIp };
bool appliesTo(Gateways gateways, const ModelState& model);

// A row of the fieldbus side. Its value is the field's text, or a fixed text where one is given.
struct FieldbusRow {
    std::string_view caption;
    FieldbusField field;
    Gateways shown = Gateways::All;
    Gateways editable = Gateways::None;
    bool grey = false;
    std::string_view fixedText;
    const ChoiceList* choices = nullptr;
    std::string_view help;
};

const std::vector<FieldbusRow>& fieldbusTable();
const FieldbusRow* fieldbusRow(int row);

// The DeviceNet station address and baud rate have no grid row; the workbook names them so.
inline constexpr std::string_view kBusAddressCaption = "站地址";
inline constexpr std::string_view kBusBaudCaption = "波特率";
// The caption a fieldbus field is named by: its grid row's, or the workbook's.
std::string_view fieldbusCaption(FieldbusField field);

// The InputBytes or OutputBytes texts the serial link of this mode can carry, in code order;
// empty for the Ethernet gateways, whose images carry any size. The serial gateways offer no
// fieldbus row, so a value outside this list can only come from a file and `check` refuses it.
std::vector<std::string_view> carriedFieldbusSizes(const ModelState& model, FieldbusField field);

// The fields a node row shows. The address shows "-1" (not set) as an empty cell; the two
// status-mapping rows are grey and locked while the status is not "开启".
enum class NodeField { Address, ServerIp, Status, StatusAddress, StatusBit };

struct NodeRow {
    std::string_view caption;
    NodeField field;
};

const std::string& nodeFieldText(const NodeEntry& node, NodeField field);
// The status address and bit of a node are in use (shown, exported, mapped) only while its
// status is "开启".
bool statusMappingField(NodeField field);
bool statusMappingOn(const NodeEntry& node);

// The five rows of a network node (the Ethernet port and the serially configured gateways'
// subnets) and the four rows of a node of the "串口" root, indexed by grid row.
const std::vector<NodeRow>& networkNodeTable();
const std::vector<NodeRow>& serialNodeTable();

// The rows of a command. A value is editable where its rule allows it for the command's function
// code, and grey where it is not.
enum class CommandField {
    NodeAddress,
    FunctionCode,
    RegisterStart,
    DataCount,
    MapAddress,
    MapBit,
    ByteCount,
    ByteSwap,
    CheckType,
    ScanMode
};

enum class CommandEdit {
    Never,
    Always,
    UnlessSingleWrite,   // not for function codes 5 and 6
    UnlessWordCommand,   // not for 3, 4, 6 and 16
    UnlessFixedSwap,     // not for the bit commands, nor 6 and 16 on DeviceType 3
    UnlessEthernetPort,  // not on port 0
};

struct CommandRow {
    std::string_view caption;
    CommandField field;
    CommandEdit edit;
    std::string_view help;  // the data count's depends on the model (commandDataCountHelp)
};

const std::vector<CommandRow>& commandTable();
const std::string& commandFieldText(const CommandEntry& command, CommandField field);
// A mapping address as written out for the user: its hexadecimal text and the letter H.
std::string withHexSuffix(std::string_view address);
const CommandRow* commandRow(int row);

// The caption of the byte-swap row on DeviceType 3, where it chooses the word/byte mapping.
inline constexpr std::string_view kWordMappingCaption = "字/字节映射";

// Whether the command's swap is fixed (bit commands, and on DeviceType 3 the register writes):
// shown as "不交换" ("全字" on DeviceType 3) without touching the store.
bool fixedByteSwap(const ModelState& model, std::string_view functionCode);
bool commandRowEditable(const CommandRow& row, const ModelState& model, int port,
                        std::string_view functionCode);

// Rows 0..16 and 0..14, indexed by grid row.
const std::vector<TcpPortRow>& tcpPortRows();
const std::vector<EipPortRow>& eipPortRows();

// The row of the table, or null past its end.
const TcpPortRow* tcpPortRow(int row);
const EipPortRow* eipPortRow(int row);

// Whether a typed value passes the check (a range check that names its caption tells the user).
class Prompter;
bool passesCheck(const ValueCheck& check, std::string_view text, std::string_view caption,
                 Prompter& prompter);
// The rule of a check as the status bar names it when a value is refused; empty for none.
std::string checkRule(const ValueCheck& check);

// Help texts shared by several kinds.
namespace help {
inline constexpr std::string_view kPollDelay =
    "一条Modbus命令发完并收到正确响应或响应超时之后，发送下一条Modbus命令之前，延迟的时间";
inline constexpr std::string_view kOutputMode =
    "Modbus写命令（输出命令）有四种输出模式：连续输出，禁止输出，逢变输出，脉冲输出\n"
    "连续输出：与Modbus读命令输出方式相同，根据扫描比率进行扫描输出\n"
    "禁止输出：禁止输出Modbus写命令\n"
    "逢变输出：输出数据有变化时，输出写命令，并在接收到正确响应后停止输出\n"
    "脉冲输出：按照脉冲周期，输出写命令";
inline constexpr std::string_view kScanRatio =
    "慢速扫描周期与快速扫描周期的比值，如果该值设为10，那么快速扫描命令发出10次，慢速扫描命令发出1次";
}  // namespace help

// Choice lists shared by several kinds.
namespace choices {
extern const ChoiceList kOnOff;
extern const ChoiceList kEthernetProtocols;
extern const ChoiceList kIpModes;
extern const ChoiceList kThreeOutputModes;
extern const ChoiceList kTcpNetStatus;
extern const ChoiceList kEipNetStatus;
extern const ChoiceList kReadFunctionCodes;
extern const ChoiceList kEipByteSwaps;
}  // namespace choices

}  // namespace tk880
