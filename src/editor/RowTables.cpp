/*
 * Holds the tables behind the property grid: captions, the store fields shown, the lists and value
 * checks for editing, and the rules for grey and editable cells. The table functions return static
 * vectors built on first use. A row's index is its grid row, so the builders that count rows and
 * lookups such as commandRow agree as long as the order is kept. serialLayout picks a serial
 * port's rows by protocol and gateway, while serialPortTable keeps their captions and help.
 * Functions such as commandRowEditable and passesCheck decide what depends on the model, the
 * function code or the typed text.
 */
#include "RowTables.h"

#include "model/FieldbusSizes.h"

#include "ValueChecks.h"

#include "model/ChoiceFields.h"
#include "model/ModelState.h"
#include "model/StoreTexts.h"

// The tables of this file are laid out by hand, one case or row a line.
// clang-format off

namespace tk880 {

using namespace text;

namespace choices {
// The rows store the address of a list, not a copy, so these lists have to outlive the tables.
const ChoiceList kOnOff = {kOn, kOff};
const ChoiceList kEthernetProtocols = {kTcpMaster, kTcpSlave};
// The grid lists of these fields are the image's literals in the image's order.
const ChoiceList kIpModes = kIpModeChoice.texts();
// Has no pulse output; kFourOutputModes below is the list that adds it.
const ChoiceList kThreeOutputModes = kOutputModeChoice.texts();
const ChoiceList kTcpNetStatus = kTcpNetStatusChoice.texts();
const ChoiceList kEipNetStatus = kEipNetStatusChoice.texts();
const ChoiceList kReadFunctionCodes = kReadFunctionCodeChoice.texts();
const ChoiceList kEipByteSwaps = kEipByteSwapChoice.texts();
}  // namespace choices

namespace {

using choices::kEthernetProtocols;
using choices::kIpModes;
using choices::kOnOff;
using choices::kReadFunctionCodes;
using choices::kTcpNetStatus;
using choices::kThreeOutputModes;

constexpr ValueCheck kNoCheck{};
constexpr ValueCheck kIpv4{RowCheck::Ipv4, 0, 0};

constexpr ValueCheck range(int low, int high)
{
    return {RowCheck::Range, low, high};
}

// The serial parameter block carries these times in units of 10 ms.
constexpr ValueCheck tenMs(int low, int high)
{
    // The 10 is the step that goes with the unit. passesCheck and checkRule read the two bounds
    // and not the step.
    return {RowCheck::Range, low, high, 10};
}

constexpr ValueCheck named(int low, int high)
{
    return {RowCheck::NamedRange, low, high};
}

}  // namespace

const std::vector<TcpPortRow>& tcpPortRows()
{
    using E = RowEdit;
    using S = Slot;
    // The two slots and the two edit rules are given master first, then slave. The response
    // timeout row, for example, can be edited on a master and not on a slave, though both show a
    // value. A null slot, as for the network status on the master side, leaves the row blank.
    static const std::vector<TcpPortRow> rows = {
        {kProtocolCaption, S::Protocol, S::Protocol, E::Always, E::Always, &kEthernetProtocols,
         kNoCheck, {}, false},
        {"IP设定方式", S::TcpMasterIpMode, S::TcpSlaveIpMode, E::Always, E::Always, &kIpModes,
         kNoCheck, {}, false},
        {"IP地址", S::TcpMasterIp, S::TcpSlaveIp, E::StaticIp, E::StaticIp, nullptr, kIpv4, {},
         false},
        {"子网掩码", S::TcpMasterMask, S::TcpSlaveMask, E::StaticIp, E::StaticIp, nullptr, kIpv4, {},
         false},
        {"网关地址", S::TcpMasterGateway, S::TcpSlaveGateway, E::StaticIp, E::StaticIp, nullptr, kIpv4,
         {}, false},
        {"DNS1", S::TcpMasterDns1, S::TcpSlaveDns1, E::Never, E::Never, nullptr, kNoCheck, {},
         false},
        {"DNS2", S::TcpMasterDns2, S::TcpSlaveDns2, E::Never, E::Never, nullptr, kNoCheck, {},
         false},
        {"校验单元标识符", S::TcpMasterCheckUnitId, S::TcpSlaveCheckUnitId, E::Never, E::Always, &kOnOff,
         kNoCheck, "\"校验单元标识符\"选项：开启、关闭", false},
        {"单元标识符(1～255)", S::TcpMasterUnitId, S::TcpSlaveUnitId, E::Never, E::CheckUnitIdOn,
         nullptr, range(1, 255), {}, false},
        {"响应等待时间(300～60000ms)", S::TcpMasterResponseTimeout, S::TcpSlaveResponseTimeout,
         E::Always, E::Never, nullptr, range(300, 60000), "当Modbus TCP主站发送命令后，等待从站响应的时间",
         false},
        {"轮询延时时间(0～2500ms)", S::TcpMasterPollDelay, S::TcpSlavePollDelay, E::Always, E::Never,
         nullptr, range(0, 2500), help::kPollDelay, false},
        {"输出命令轮询方式", S::TcpMasterOutputMode, S::TcpSlaveOutputMode, E::Always, E::Never,
         &kThreeOutputModes, kNoCheck, help::kOutputMode, false},
        {"扫描比率(1～255)", S::TcpMasterScanRatio, S::TcpSlaveScanRatio, E::Never, E::Never, nullptr,
         kNoCheck, help::kScanRatio, false},
        {"网络状态指示", std::nullopt, S::TcpSlaveNetStatus, E::Never, E::Always, &kTcpNetStatus,
         kNoCheck, {}, false},
        {"Modbus TCP主站读取数据功能码", std::nullopt, S::ReadFunctionCode, E::Never, E::Kv610qt,
         &kReadFunctionCodes, kNoCheck,
         "选项：04读取DP到以太网数据，03回读写入数据；03读取DP到以太网数据，04回读写入数据", true},
        {"只读寄存器首地址（数据方向DP到以太网）", std::nullopt, S::ReadOnlyStart, E::Never, E::Kv610qt,
         nullptr, range(0, 65535), "范围0 - 65535", true},
        {"读写寄存器首地址（数据方向以太网到DP）", std::nullopt, S::ReadWriteStart, E::Never, E::Kv610qt,
         nullptr, range(0, 65535), "范围0 - 65535", true},
    };
    return rows;
}

const std::vector<EipPortRow>& eipPortRows()
{
    using S = Slot;
    // Inputs are held to 5 to 248 bytes and outputs to 1 to 244 for the three instance pairs. The
    // help texts quote the same numbers, so a bound and its text have to change together.
    static const std::vector<EipPortRow> rows = {
        {kProtocolCaption, S::Protocol, false, true, false, &kEthernetProtocols, kNoCheck, {}},
        {"IP设定方式", S::EipIpMode, true, false, false, &kIpModes, kNoCheck, {}},
        {"IP地址", S::EipIp, true, false, true, nullptr, kIpv4, {}},
        {"子网掩码", S::EipMask, true, false, true, nullptr, kIpv4, {}},
        {"网关地址", S::EipGateway, true, false, true, nullptr, kIpv4, {}},
        {"DNS1", S::EipDns1, false, true, false, nullptr, kNoCheck, {}},
        {"DNS2", S::EipDns2, false, true, false, nullptr, kNoCheck, {}},
        {"输入字节数Instance102", S::EipInput102, true, false, false, nullptr, named(5, 248),
         "输入字节数Instance102，范围5 ~ 248字节，默认值248"},
        {"输出字节数Instance101", S::EipOutput101, true, false, false, nullptr, named(1, 244),
         "输出字节数Instance101，范围1 ~ 244字节，默认值244"},
        {"输入字节数Instance112", S::EipInput112, true, false, false, nullptr, named(5, 248),
         "输入字节数Instance112，范围5 ~ 248字节，默认值248"},
        {"输出字节数Instance111", S::EipOutput111, true, false, false, nullptr, named(1, 244),
         "输出字节数Instance111，范围1 ~ 244字节，默认值244"},
        {"输入字节数Instance122", S::EipInput122, true, false, false, nullptr, named(5, 248),
         "输入字节数Instance122，范围5 ~ 248字节，默认值248"},
        {"输出字节数Instance121", S::EipOutput121, true, false, false, nullptr, named(1, 244),
         "输出字节数Instance121，范围1 ~ 244字节，默认值244"},
        {"网络状态指示", S::EipNetStatus, true, false, false, &choices::kEipNetStatus, kNoCheck, {}},
        {"数据字节交换方式", S::EipByteSwap, true, false, false, &choices::kEipByteSwaps, kNoCheck, {}},
    };
    return rows;
}

const std::vector<SerialPortRow>& serialPortTable()
{
    // The 13 captions stay the same whatever the protocol; serialLayout supplies the values for
    // the same indexes. A row moved here has to move in the layouts and in gatewaySerialRows as
    // well.
    static const std::vector<SerialPortRow> rows = {
        {kProtocolCaption, {}},
        {"Modbus通讯波特率", "Modbus端口的通讯波特率"},
        {"数据位", "每个字节的数据位个数"},
        {"奇偶校验方式", "奇偶校验方式"},
        {"停止位", "停止位个数"},
        {"从站地址", "若协议类型为Modbus从站，则为该从站的地址，范围是1～255"},
        {"通讯传输模式", "数据符合MODBUS协议时，有两种通讯传输模式：RTU和ASCII"},
        {"响应等待时间(300～60000ms)", "当Modbus主站发送命令后，等待从站响应的时间"},
        {"轮循延时时间(0～2500ms)", help::kPollDelay},
        {"输出命令轮循模式", help::kOutputMode},
        {"脉冲输出时间(200～2500ms)", "当输出命令轮循模式是脉冲输出时，输出命令的时间间隔"},
        {"扫描比率(1～255)", help::kScanRatio},
        {"通信接口", "通信接口，RS485或RS232"},
    };
    return rows;
}

namespace {

// These four names are also what isSerialProtocol and serialLayout test for; a name added here
// alone would get the one-row layout of an unknown protocol.
const ChoiceList kSerialProtocols = {kModbusMaster, kModbusSlave, kCustomProtocol, kGeneralMode};
// The subnets offer the pulse output that the Ethernet gateways leave out.
const ChoiceList kFourOutputModes = [] {
    ChoiceList modes = kOutputModeChoice.texts();
    modes.push_back(kPulseOutput);
    return modes;
}();
const ChoiceList kSerialPortBauds = {"1200",  "2400",  "9600",   "19200",
                                     "38400", "57600", "115200", "230400"};
// The serial frame protocol's baud codes; 230400 is read back for the Modbus master only.
const ChoiceList kSubnetBauds = {"300",   "600",   "1200",  "2400",  "9600",
                                 "19200", "38400", "57600", "115200"};
const ChoiceList kSubnetMasterBauds = {"300",   "600",   "1200",   "2400",  "9600",
                                       "19200", "38400", "57600", "115200", "230400"};
const ChoiceList kDataBits = {"8", "7"};
const ChoiceList kParities = kParityChoice.texts();
const ChoiceList kStopBits = {"1", "2"};
const ChoiceList kTransferModes = {kRtu, kAscii};
const ChoiceList kInterfaces = kInterfaceChoice.texts();
const ChoiceList kFrameEnds = {kFrameByTimeout, "字符个数"};

using E = SerialEdit;
using Show = SerialShow;
using Shade = SerialShade;

// Shade and edit rule are separate: this cell is drawn grey although both of its edit rules say
// Always.
const SerialRow kProtocolRow{Slot::Protocol, Show::Stored, Shade::Grey, E::Always, E::Always,
                             &kSerialProtocols, kNoCheck, SerialEffect::None};
// An empty cell, grey where the protocol has no such setting.
constexpr SerialRow kGreyRow{std::nullopt, Show::Stored, Shade::Grey, E::Never, E::Never,
                             nullptr, kNoCheck, SerialEffect::None};
constexpr SerialRow kEmptyRow{};
// The interface the general one is not, shown beside it.
constexpr SerialRow kOtherInterfaceCell{Slot::GeneralInterface, Show::OtherInterface, Shade::Grey,
                                        E::Never, E::Never, nullptr, kNoCheck, SerialEffect::None};

// A setting of the line, chosen on every gateway.
SerialRow lineRow(Slot slot, const ChoiceList& list, SerialEdit portEdit = E::Always)
{
    // Keeps the address of the list, so a temporary passed here would leave the row with a
    // dangling pointer. The subnet rule is fixed at Always; the last argument changes just the
    // port rule.
    return {slot, Show::Stored, Shade::White, E::Always, portEdit, &list, kNoCheck, SerialEffect::None};
}

// A number typed into a subnet.
SerialRow numberRow(Slot slot, ValueCheck check, SerialEdit portEdit = E::Always)
{
    // Shows a stored -1 as an empty cell, whereas lineRow and choiceRow show the stored text as it
    // is.
    return {slot, Show::UnsetAsEmpty, Shade::White, E::Always, portEdit, nullptr, check,
            SerialEffect::None};
}

SerialRow choiceRow(Slot slot, const ChoiceList& list, SerialEffect effect = SerialEffect::None)
{
    return {slot, Show::Stored, Shade::White, E::Always, E::Never, &list, kNoCheck, effect};
}

SerialLayout masterLayout(Slot lineInterface)
{
    SerialRow outputMode = lineRow(Slot::MasterOutputMode, kFourOutputModes);
    outputMode.effect = SerialEffect::PulseRow;
    SerialRow pulse = numberRow(Slot::MasterPulseTime, tenMs(200, 2500), E::PulseOutput);
    // Three settings tie this row to the output mode: its shade and both edit rules. numberRow
    // sets Always for the subnet rule, so that one has to be replaced here.
    pulse.shade = Shade::UnlessPulseOutput;
    pulse.subnetEdit = E::PulseOutput;
    // The Ethernet gateways other than DeviceType 4 edit every row of a master but the address.
    SerialRow pastEnd = kEmptyRow;
    pastEnd.portEdit = E::UnlessModbusTcpGateway;
    // Thirteen rows in the order of serialPortTable. The grey one at index 5 stands in the place
    // of the slave address, which a master does not have; dropping it would put the transfer mode
    // under the wrong caption.
    return {{kProtocolRow, lineRow(Slot::MasterBaud, kSubnetMasterBauds),
             lineRow(Slot::MasterDataBits, kDataBits, E::UnlessModbusTcpGateway),
             lineRow(Slot::MasterParity, kParities), lineRow(Slot::MasterStopBits, kStopBits), kGreyRow,
             lineRow(Slot::MasterTransferMode, kTransferModes, E::UnlessModbusTcpGateway),
             numberRow(Slot::MasterResponseTimeout, range(300, 60000)),
             numberRow(Slot::MasterPollDelay, tenMs(0, 2500)), outputMode, pulse,
             numberRow(Slot::MasterScanRatio, range(1, 255)), lineRow(lineInterface, kInterfaces)},
            pastEnd};
}

SerialLayout slaveLayout(bool type3)
{
    // The Ethernet gateways leave the master's rows of a slave editable.
    SerialRow masterRow = kGreyRow;
    masterRow.portEdit = E::Always;
    // These are 12 rows, indexes 0 to 11, with the last five grey where a master has its timeout
    // and polling settings. The address row shows its stored text unchanged, so a stored -1 would
    // be visible as such.
    SerialLayout layout{{kProtocolRow,
                         lineRow(Slot::SlaveBaud, kSubnetBauds),
                         lineRow(Slot::SlaveDataBits, kDataBits),
                         lineRow(Slot::SlaveParity, kParities),
                         lineRow(Slot::SlaveStopBits, kStopBits),
                         {Slot::SlaveAddress, Show::Stored, Shade::White, E::Always, E::Always, nullptr,
                          range(1, 255), SerialEffect::None},
                         lineRow(Slot::SlaveTransferMode, kTransferModes),
                         masterRow, masterRow, masterRow, masterRow, masterRow},
                        kEmptyRow};
    if (type3) {
        // Six grey rows take indexes 12 to 17, which puts the interface at 18 and its counterpart
        // at 19, where generalLayout has them too.
        layout.rows.insert(layout.rows.end(), 6, kGreyRow);
        layout.rows.push_back(
            choiceRow(Slot::GeneralInterface, kInterfaces, SerialEffect::OtherInterface));
        layout.rows.push_back(kOtherInterfaceCell);
    }
    return layout;
}

SerialLayout customLayout()
{
    return {{kProtocolRow, lineRow(Slot::CustomBaud, kSubnetBauds),
             lineRow(Slot::CustomDataBits, kDataBits), lineRow(Slot::CustomParity, kParities),
             lineRow(Slot::CustomStopBits, kStopBits), kGreyRow, kGreyRow, kGreyRow, kGreyRow,
             kGreyRow, kGreyRow, kGreyRow},
            kEmptyRow};
}

SerialLayout generalLayout()
{
    // One edit rule serves both the subnet and the port. The stored text is shown unchanged, with
    // no empty cell for -1 as in numberRow.
    const auto typed = [](Slot slot, ValueCheck check, SerialEdit edit) {
        return SerialRow{slot, Show::Stored, Shade::White, edit, edit, nullptr, check,
                         SerialEffect::None};
    };
    const auto chosen = [](Slot slot, const ChoiceList& list,
                           SerialEffect effect = SerialEffect::None) {
        return SerialRow{slot, Show::Stored, Shade::White, E::Always, E::Always, &list, kNoCheck,
                         effect};
    };
    SerialLayout layout{{kProtocolRow, lineRow(Slot::GeneralBaud, kSubnetBauds),
                         lineRow(Slot::GeneralDataBits, kDataBits),
                         lineRow(Slot::GeneralParity, kParities),
                         lineRow(Slot::GeneralStopBits, kStopBits)},
                        kEmptyRow};
    // Seven empty rows take indexes 5 to 11, so the frame settings start at 12. The number has to
    // change with the rows before it.
    layout.rows.insert(layout.rows.end(), 7, kEmptyRow);
    // Takes indexes 12 to 19. The frame length and the first option's value have edit rules that
    // depend on another row's choice, and the interface row determines the text of the cell after
    // it.
    layout.rows.insert(layout.rows.end(),
                       {chosen(Slot::GeneralFrameEnd, kFrameEnds),
                        typed(Slot::GeneralFrameTimeout, range(0, 65535), E::Always),
                        typed(Slot::GeneralFrameLength, range(0, 255), E::UnlessFrameByTimeout),
                        chosen(Slot::GeneralOption1, kOnOff),
                        typed(Slot::GeneralOption1Value, range(0, 65535), E::UnlessOption1Off),
                        chosen(Slot::GeneralOption2, kOnOff),
                        chosen(Slot::GeneralInterface, kInterfaces, SerialEffect::OtherInterface),
                        kOtherInterfaceCell});
    return layout;
}

// A protocol the grid does not know shows its protocol row only; the Ethernet gateways leave
// every row of it editable.
SerialLayout otherLayout()
{
    SerialRow pastEnd = kEmptyRow;
    pastEnd.portEdit = E::Always;
    return {{kProtocolRow}, pastEnd};
}

}  // namespace

const SerialLayout& serialLayout(const ModelState& model, std::string_view protocol)
{
    // All seven layouts are built on the first call and live until the program ends, so the
    // returned reference stays valid.
    static const SerialLayout master = masterLayout(Slot::MasterInterface);
    static const SerialLayout masterType3 = masterLayout(Slot::GeneralInterface);
    static const SerialLayout slave = slaveLayout(false);
    static const SerialLayout slaveType3 = slaveLayout(true);
    static const SerialLayout custom = customLayout();
    static const SerialLayout general = generalLayout();
    static const SerialLayout other = otherLayout();
    // The gateway type matters for the master, whose interface comes from another slot, and for
    // the slave, which gains eight rows.
    const bool type3 = model.isProfibusSerialGateway();
    if (protocol == kModbusMaster)
        return type3 ? masterType3 : master;
    if (protocol == kModbusSlave)
        return type3 ? slaveType3 : slave;
    if (protocol == kCustomProtocol)
        return custom;
    if (protocol == kGeneralMode)
        return general;
    return other;
}

bool isSerialProtocol(std::string_view protocol)
{
    return isOneOf(protocol, {kModbusMaster, kModbusSlave, kCustomProtocol, kGeneralMode});
}

const std::vector<GatewaySerialRow>& gatewaySerialRows()
{
    using S = Slot;
    // A typed number has a slot and a check but no list; whilePulse is set for the pulse time
    // alone.
    const auto typed = [](Slot slot, ValueCheck check, bool whilePulse = false) {
        return GatewaySerialRow{nullptr, false, slot, check, whilePulse, SerialEffect::None, {}};
    };
    const auto line = [](const ChoiceList* list) {
        return GatewaySerialRow{list, true, std::nullopt, kNoCheck, false, SerialEffect::None, {}};
    };
    // The same 13 settings in the same order as serialPortTable, so an index means the same
    // setting in both. The bounds are its own, though: the slave address may be 0 here, while
    // slaveLayout starts at 1.
    static const std::vector<GatewaySerialRow> rows = {
        // Port 1 is a Modbus master for good: its protocol row opens nothing (CellRules).
        {nullptr, false, std::nullopt, kNoCheck, false, SerialEffect::None,
         "子网协议类型:Modbus主站"},
        line(&kSerialPortBauds),
        line(nullptr),
        line(&kParities),
        line(&kStopBits),
        typed(S::SlaveAddress, range(0, 255)),
        line(&kTransferModes),
        typed(S::MasterResponseTimeout, range(300, 60000)),
        typed(S::MasterPollDelay, range(0, 2500)),
        {&choices::kThreeOutputModes, false, S::MasterOutputMode, kNoCheck, false,
         SerialEffect::PulseRow, {}},
        // 0, not the 200 of the caption.
        typed(S::MasterPulseTime, range(0, 2500), true),
        typed(S::MasterScanRatio, range(1, 255)),
        {&kInterfaces, false, S::MasterInterface, kNoCheck, false, SerialEffect::None, {}},
    };
    return rows;
}

bool pulseOutput(const CONFIG& port)
{
    // Reads the master's output mode without looking at the protocol, so a caller that needs a
    // master has to test the protocol itself, as PropertyGridModel::select does.
    return port[Slot::MasterOutputMode] == kPulseOutput;
}

std::string_view otherInterface(std::string_view interfaceText)
{
    // Any text other than kRs232, an empty one included, gives kRs232.
    return interfaceText == kRs232 ? kRs485 : kRs232;
}

bool appliesTo(Gateways gateways, const ModelState& model)
{
    switch (gateways) {
    case Gateways::None: return false;
    case Gateways::All: return true;
    case Gateways::Ethernet: return model.isEthernetGateway();
    case Gateways::ModbusTcp: return model.isModbusTcpGateway();
    case Gateways::EtherNetIp: return model.isKvs600en();
    }
    return false;
}

const std::vector<FieldbusRow>& fieldbusTable()
{
    using G = Gateways;
    // The size rows appear on the Ethernet gateways and show kSetByProfibusMaster in place of the
    // stored size. fieldbusRows counts hidden rows too, so the last row has index 3 on every
    // model, shown or not.
    static const std::vector<FieldbusRow> rows = {
        {"总线类型", FieldbusField::BusType, G::All, G::None, true, {}, nullptr, "连接到网关的现场总线类型"},
        {"Profibus输入字节数", FieldbusField::InputBytes, G::Ethernet, G::EtherNetIp, true,
         kSetByProfibusMaster, nullptr, "Profibus输入字节数"},
        {"Profibus输出字节数", FieldbusField::OutputBytes, G::Ethernet, G::EtherNetIp, true,
         kSetByProfibusMaster, nullptr, "Profibus输出字节数"},
        {"双误清零", FieldbusField::DoubleErrorClear, G::ModbusTcp, G::ModbusTcp, false, {}, &kOnOff,
         "当某条Modbus读命令连续两次未收到正确响应时，设置此条读命令对应的Profibus输入数据到零。\n"
         "选择\"开启\"，此功能生效；选择\"关闭\"，此功能不使用。"},
    };
    return rows;
}

std::string_view fieldbusCaption(FieldbusField field)
{
    for (const FieldbusRow& r : fieldbusTable())
        if (r.field == field)
            return r.caption;
    // The bus address has no row in the table, and any other field without one gets the baud
    // caption.
    return field == FieldbusField::BusAddress ? kBusAddressCaption : kBusBaudCaption;
}

std::vector<std::string_view> carriedFieldbusSizes(const ModelState& model, FieldbusField field)
{
    std::vector<std::string_view> sizes;
    const auto take = [&sizes](const auto& table) {
        for (const CodeText& e : table)
            sizes.push_back(e.text);
    };
    const bool input = field == FieldbusField::InputBytes;
    if (!input && field != FieldbusField::OutputBytes)
        return sizes;
    // Type 0 has separate lists for input and output; types 1 and 3 use one list for both; type 2
    // offers a single size; any other type gives an empty list.
    switch (model.deviceType) {
    case 0:
        if (input)
            take(kDeviceNetInputSizes);
        else
            take(kDeviceNetOutputSizes);
        break;
    case 1:
    case 3:
        take(kProfibusSizes);
        break;
    case 2:
        sizes.push_back(kFourSubnetMapSize);
        break;
    default:
        break;
    }
    return sizes;
}

const std::vector<NodeRow>& networkNodeTable()
{
    // The server address at index 1 moves the later rows down by one compared with
    // serialNodeTable, so a row number has meaning only together with its table.
    static const std::vector<NodeRow> rows = {
        {"单元标识符(1～255)", NodeField::Address},
        {"要访问服务器的IP地址", NodeField::ServerIp},
        {"设备状态", NodeField::Status},
        {"内存映射地址(十六进制)", NodeField::StatusAddress},
        {"内存映射位偏移量(0～7)", NodeField::StatusBit},
    };
    return rows;
}

const std::vector<NodeRow>& serialNodeTable()
{
    static const std::vector<NodeRow> rows = {
        {"从地址(1～255)", NodeField::Address},
        {"设备状态", NodeField::Status},
        {"内存映射起始地址(十六进制)", NodeField::StatusAddress},
        {"内存映射位偏移量", NodeField::StatusBit},
    };
    return rows;
}

// Returns a reference into the node, not a copy, so it shows whatever that slot holds after a
// later change.
const std::string& nodeFieldText(const NodeEntry& node, NodeField field)
{
    switch (field) {
    case NodeField::Address: return node.address;
    case NodeField::ServerIp: return node.serverIp;
    case NodeField::Status: return node.statusEnabled;
    case NodeField::StatusAddress: return node.statusAddress;
    case NodeField::StatusBit: return node.statusBit;
    }
    return node.address;
}

bool statusMappingField(NodeField field)
{
    return field == NodeField::StatusAddress || field == NodeField::StatusBit;
}

bool statusMappingOn(const NodeEntry& node)
{
    // Any text other than kOn counts as off, an empty one too.
    return node.statusEnabled == kOn;
}

const std::vector<CommandRow>& commandTable()
{
    using F = CommandField;
    using CE = CommandEdit;
    // Four rows are never editable: node address, function code, byte count and check type.
    // refreshCommand fills the first and last of them from the node and the port's transfer mode,
    // so they follow those settings and not an edit.
    static const std::vector<CommandRow> rows = {
        {"从地址(1～255)", F::NodeAddress, CE::Never, "Modbus从站地址"},
        {"功能码", F::FunctionCode, CE::Never, "Modbus功能码"},
        {"Modbus寄存器起始地址", F::RegisterStart, CE::Always,
         "Modbus从站设备中寄存器/开关量/线圈等起始地址：0～65535"},
        {"数据个数", F::DataCount, CE::UnlessSingleWrite, {}},
        {"内存映射起始地址(十六进制)", F::MapAddress, CE::Always,
         "数据在模块内存中映射的地址范围,用户可以点击“自动计算映射地址”来让软件计算"},
        {"内存映射位偏移量(0～7)", F::MapBit, CE::UnlessWordCommand,
         "在一些Modbus功能码中，数据的长度是以位为计量的，偏移量指从映射地址字节的特定位开始，"
         "范围：0～7"},
        {"字节个数", F::ByteCount, CE::Never, {}},
        {"字节交换", F::ByteSwap, CE::UnlessFixedSwap,
         "有三种类型：不交换，二字节交换，四字节交换\n Modbus、Profibus-DP "
         "字节排列顺序为最高有效字节(MSB)优先\n  用户可能需要交换字节顺序才能得到正确的数值"},
        {"校验类型", F::CheckType, CE::Never, {}},
        {"扫描方式", F::ScanMode, CE::UnlessEthernetPort,
         "有两种扫描方式：快速扫描，慢速扫描\n适应用户对不同的命令的快速扫描或慢速扫描的要求\n"
         "慢速扫描等于快速扫描乘以扫描比率"},
    };
    return rows;
}

const std::string& commandFieldText(const CommandEntry& command, CommandField field)
{
    switch (field) {
    case CommandField::NodeAddress: return command.nodeAddress;
    case CommandField::FunctionCode: return command.functionCode;
    case CommandField::RegisterStart: return command.registerStart;
    case CommandField::DataCount: return command.dataCount;
    case CommandField::MapAddress: return command.mapAddress;
    case CommandField::MapBit: return command.mapBit;
    case CommandField::ByteCount: return command.byteCount;
    case CommandField::ByteSwap: return command.byteSwap;
    case CommandField::CheckType: return command.checkType;
    case CommandField::ScanMode: return command.scanMode;
    }
    return command.nodeAddress;
}

std::string withHexSuffix(std::string_view address)
{
    // Adds the letter without looking at the text: an empty address would become a lone H, which
    // is why mapAddressDisplay filters first.
    return std::string(address) + "H";
}

bool fixedByteSwap(const ModelState& model, std::string_view functionCode)
{
    // Codes 1, 2, 5 and 15 work on single bits, where swapping bytes has no meaning. A Profibus
    // serial gateway adds 6 and 16, so code 16 is fixed there and free elsewhere, while 3 and 4
    // are free on both.
    return isOneOf(functionCode, {"1", "2", "5", "15"}) ||
           (model.isProfibusSerialGateway() && isOneOf(functionCode, {"6", "16"}));
}

bool commandRowEditable(const CommandRow& row, const ModelState& model, int port,
                        std::string_view functionCode)
{
    switch (row.edit) {
    case CommandEdit::Never: return false;
    case CommandEdit::Always: return true;
    // Codes 5 and 6 write a single coil or register, so the count cannot be chosen.
    case CommandEdit::UnlessSingleWrite: return !isOneOf(functionCode, {"5", "6"});
    // Codes 3, 4, 6 and 16 address whole registers, so a bit offset has no use; codes 1, 2, 5 and
    // 15 keep the row editable.
    case CommandEdit::UnlessWordCommand: return !isOneOf(functionCode, {"3", "4", "6", "16"});
    case CommandEdit::UnlessFixedSwap: return !fixedByteSwap(model, functionCode);
    case CommandEdit::UnlessEthernetPort: return port != 0;
    }
    return false;
}

namespace {

template <typename Row> const Row* rowAt(const std::vector<Row>& rows, int row)
{
    // The sign is tested before the cast, as -1 would turn into a huge unsigned index. Past the
    // end gives nullptr: with the 10 command rows, 9 is the last index that finds one. The tables
    // are static, so the pointer stays valid.
    return row >= 0 && static_cast<size_t>(row) < rows.size() ? &rows[static_cast<size_t>(row)]
                                                              : nullptr;
}

}  // namespace

const SerialPortRow* serialPortRow(int row)
{
    return rowAt(serialPortTable(), row);
}

const GatewaySerialRow* gatewaySerialRow(int row)
{
    return rowAt(gatewaySerialRows(), row);
}

const FieldbusRow* fieldbusRow(int row)
{
    return rowAt(fieldbusTable(), row);
}

const CommandRow* commandRow(int row)
{
    return rowAt(commandTable(), row);
}

const TcpPortRow* tcpPortRow(int row)
{
    // Rows 14 to 16 are found on any model, so the caller has to test kv610qtOnly itself, as
    // ethernetPortRows does.
    return rowAt(tcpPortRows(), row);
}

const EipPortRow* eipPortRow(int row)
{
    return rowAt(eipPortRows(), row);
}

bool passesCheck(const ValueCheck& check, std::string_view text, std::string_view caption,
                 Prompter& prompter)
{
    // The caption and the prompter are used for NamedRange alone; Ipv4 and Range just return a
    // verdict, so telling the user is left to the caller.
    switch (check.kind) {
    case RowCheck::None: return true;
    case RowCheck::Ipv4: return isIpv4Address(text);
    case RowCheck::Range: return looseInRange(text, check.low, check.high);
    case RowCheck::NamedRange:
        return namedRangeCheck(text, caption, check.low, check.high, prompter);
    }
    return false;
}

std::string checkRule(const ValueCheck& check)
{
    // The rule text is built from the bounds that passesCheck uses, so the two agree. Both range
    // kinds share one wording, and a row without a check gives an empty text.
    switch (check.kind) {
    case RowCheck::None: break;
    case RowCheck::Ipv4: return std::string(kIpv4Rule);
    case RowCheck::Range:
    case RowCheck::NamedRange: return rangeRule(check.low, check.high);
    }
    return {};
}

}  // namespace tk880
// clang-format on
