/*
 * Maps a gateway's model and firmware to the image layout, and tells a download whether the stored
 * configuration fits it. chooseDownloadLayout asks imageLayoutFor for the layout, then
 * layoutRefusals for what that layout cannot take. The first refusal stops the download, while
 * settings the fixed image merely leaves out bring notices and let it go on. linkKindFor turns the
 * same layout into the link kind used for uploads, so both directions rest on one decision.
 */
#include "LayoutChoice.h"

#include "model/ChoiceFields.h"
#include "protocol/EthernetProtocol.h"

#include "model/Prompter.h"
#include "model/State.h"
#include "model/TextNumber.h"

#include <algorithm>

namespace tk880 {

namespace {

const char* const kNoReadFunctionCode = "该固件版本不支持Modbus TCP主站读取数据功能码功能，其他配置正常下载";
const char* const kNoReadOnlyStart = "该固件版本不支持只读寄存器首地址功能，其他配置正常下载";
const char* const kNoReadWriteStart = "该固件版本不支持读写寄存器首地址功能，其他配置正常下载";
const char* const kDigitsOnly = "请填写正确的地址!必须全为数字";

// The fixed image has 48 slots per port; sending part of a port's commands would leave the
// gateway with a configuration nobody wrote, so such a download is refused.
std::string tooManyCommands(std::string_view portName, int count)
{
    return "该网关每个端口最多支持" + std::to_string(kFixedCommandSlots) + "条命令，" +
           std::string(portName) + "端口现有" + std::to_string(count) + "条命令，请删减后重新下载!";
}

bool allDigits(const std::string& text)
{
    // Empty text passes, since all_of holds for an empty range; the caller has already let a start
    // with leading number 0 through.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

int firmwareMajor(std::string_view firmware)
{
    const int64_t major = leadingDecimal(firmware);
    // Clamped while still 64 bits wide, so a very long digit run cannot wrap when narrowed to int.
    return static_cast<int>(std::clamp<int64_t>(major, -1000000, 1000000));
}

LinkKind linkKindFor(const ModelState& model, std::string_view firmware)
{
    // A mode without an Ethernet image falls back to the fixed layout here, so the caller gets a
    // link kind in that case too.
    switch (imageLayoutFor(model, firmware).value_or(ImageLayout::Fixed)) {
    case ImageLayout::Compact: return LinkKind::EthernetCompact;
    case ImageLayout::EtherNetIp: return LinkKind::EtherNetIp;
    case ImageLayout::Fixed: break;
    }
    return LinkKind::EthernetFixed;
}

std::optional<ImageLayout> imageLayoutFor(const ModelState& model, std::string_view firmware)
{
    if (model.isKvs600en())
        return ImageLayout::EtherNetIp;
    if (!model.isModbusTcpGateway())
        return std::nullopt;
    // "2.0" gives 2 and takes the compact image; "1.3" gives 1 and stays with the fixed one.
    // Firmware matters for no other model.
    if (model.isKv610qt() && firmwareMajor(firmware) >= 2)
        return ImageLayout::Compact;
    return ImageLayout::Fixed;
}

std::vector<LayoutRefusal> layoutRefusals(const ConfigSnapshot& state, ImageLayout layout)
{
    std::vector<LayoutRefusal> refusals;
    const ConfigStore& store = state.store();
    if (layout == ImageLayout::Fixed) {
        const std::pair<const char*, int> ports[] = {{"以太网", store.ports[0].commandsInUse()},
                                                     {"串口", store.ports[1].commandsInUse()}};
        for (int p = 0; p < 2; ++p) {
            const auto& [name, count] = ports[p];
            // 48 commands still fit, 49 are refused. Each port is counted by itself, so both can
            // be refused.
            if (count > kFixedCommandSlots)
                refusals.push_back({p, std::nullopt, std::to_string(count), tooManyCommands(name, count)});
        }
    }
    if (layout == ImageLayout::Compact && state.model.isKv610qt()) {
        const CONFIG& ethernet = store.ports[0];
        for (Slot slot : {Slot::ReadOnlyStart, Slot::ReadWriteStart}) {
            const std::string& start = ethernet[slot];
            // "12.5" is refused: its leading number is 12, but the point is no digit. A start that
            // reads as 0 is left alone.
            if (leadingDecimal(start) != 0 && !allDigits(start))
                refusals.push_back({0, slot, start, kDigitsOnly});
        }
    }
    return refusals;
}

LayoutDecision chooseDownloadLayout(const ConfigSnapshot& state, std::string_view firmware,
                                    Prompter& prompter)
{
    LayoutDecision decision;
    const auto layout = imageLayoutFor(state.model, firmware);
    if (!layout) {
        decision.go = false;
        return decision;
    }
    decision.layout = *layout;
    const std::vector<LayoutRefusal> refusals = layoutRefusals(state, *layout);
    if (!refusals.empty()) {
        decision.go = false;
        // Only the first refusal is shown, so the order in which layoutRefusals lists them decides
        // the message.
        decision.message = refusals.front().message;
        prompter.inform(decision.message, {}, PromptIcon::Warning);
        return decision;
    }

    // The fixed image has no room for these: told, then left out.
    const CONFIG& ethernet = state.store().ports[0];
    // These notices leave decision.go true, and up to three can follow one another.
    if (state.model.isKv610qt() && *layout == ImageLayout::Fixed) {
        if (ethernet[Slot::ReadFunctionCode] != text::kReadFunctionCodeDefault)
            prompter.inform(kNoReadFunctionCode, {}, PromptIcon::Information);
        if (leadingDecimal(ethernet[Slot::ReadOnlyStart]) != 0)
            prompter.inform(kNoReadOnlyStart, {}, PromptIcon::Information);
        if (leadingDecimal(ethernet[Slot::ReadWriteStart]) != 0)
            prompter.inform(kNoReadWriteStart, {}, PromptIcon::Information);
    }
    return decision;
}

}  // namespace tk880
