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

}  // namespace tk880
