#pragma once
// The operating mode of the run: which kind of gateway is being configured.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tk880 {

struct SharedFlags;

// The models the user can pick, in the order the selection dialog lists them.
enum class ModelChoice { Kv610qt = 0, Kvs600en = 1, Kvs600qt = 2 };

constexpr std::array<std::string_view, 3> kModelNames = {"KV-610QT", "KVS-600EN", "KVS-600QT"};

std::string_view modelName(ModelChoice choice);
std::optional<ModelChoice> modelFromName(std::string_view name);

struct ModelState {
    // 0..3 serially configured gateways, 4 KV-610QT / KVS-600QT, 5 KVS-600EN. Values read from a
    // file or device outside 0..5 are kept as they are.
    int32_t deviceType = 0;
    // Tells apart the two DeviceType 4 models: 0 KV-610QT, 1 KVS-600QT. Saved in the project file.
    int32_t modelVariant = 0;
    // 1 when KV-610QT was chosen, 0 when KVS-600QT was chosen.
    int32_t modelFlag = 0;

    bool isKv610qt() const { return deviceType == 4 && modelFlag == 1; }
    bool isKvs600qt() const { return deviceType == 4 && modelVariant == 1; }
    bool isKvs600en() const { return deviceType == 5; }
    // The serially configured gateways (DeviceType 0..3), whose ports are all serial subnets.
    bool isSerialGateway() const { return deviceType >= 0 && deviceType <= 3; }
    // DeviceType 4: KV-610QT or KVS-600QT, port 0 a Modbus TCP master or slave.
    bool isModbusTcpGateway() const { return deviceType == 4; }
    // The gateways configured over Ethernet (DeviceType 4 and 5).
    bool isEthernetGateway() const { return isModbusTcpGateway() || isKvs600en(); }
    // DeviceType 2: the serially configured gateway with four subnets (ports 0..3).
    bool hasFourSubnets() const { return deviceType == 2; }
    // DeviceType 3: the serially configured Profibus gateway, which maps data word by word.
    bool isProfibusSerialGateway() const { return deviceType == 3; }

    // Sets the mode as the selection table gives it. KVS-600EN sets DeviceType alone.
    void apply(ModelChoice choice);
};

// What OK in the model selection dialog does: set the mode and count the configuration as not
// yet checked for conflicts.
void chooseModel(ModelState& model, SharedFlags& flags, ModelChoice choice);

// The serially configured gateways the selection dialog offers after the three models, for an
// engineer who has only such a gateway: no search can find it, so nothing else leads there.
struct SerialGatewayEntry {
    int32_t deviceType;
    std::string_view name;
};
constexpr std::array<SerialGatewayEntry, 3> kSerialGateways = {{
    {0, "串口配置网关 (DeviceNet)"},
    {1, "串口配置网关 (Profibus)"},
    {2, "串口配置网关 (四子网)"},
}};

// An entry of the selection dialog: one of the models, or a serially configured gateway type.
struct DeviceChoice {
    std::optional<ModelChoice> model;
    int32_t serialType = -1;

    DeviceChoice(ModelChoice choice) : model(choice) {}  // NOLINT: a model is a choice
    static DeviceChoice serial(int32_t deviceType)
    {
        DeviceChoice c(ModelChoice::Kv610qt);
        c.model.reset();
        c.serialType = deviceType;
        return c;
    }
    bool operator==(const DeviceChoice& other) const
    {
        return model == other.model && serialType == other.serialType;
    }
};

// OK in the selection dialog with any entry. A serial type is set as a project file of that type
// sets it: DeviceType and ModelVariant 0 from the file, ModelFlag kept; the new document's reset
// then loads that type's defaults.
void chooseDevice(ModelState& model, SharedFlags& flags, const DeviceChoice& choice);

}  // namespace tk880
