#include "CommandRecord.h"

#include "ChoiceFields.h"
#include "ConfigStore.h"
#include "MapAddress.h"
#include "TextNumber.h"

namespace tk880 {

namespace {

std::string& fieldText(CommandEntry& c, std::string_view name)
{
    for (int i = 0; i < CommandEntry::kTextFieldCount; ++i)
        if (CommandEntry::fieldName(i) == name)
            return c.field(i);
    return c.mapBit;  // not reached: every table name is a command field
}

const std::string& fieldText(const CommandEntry& c, std::string_view name)
{
    return fieldText(const_cast<CommandEntry&>(c), name);
}

template <size_t N>
std::optional<uint32_t> numberOf(const std::array<ChoiceEntry, N>& table, std::string_view text)
{
    for (const ChoiceEntry& e : table)
        if (e.text == text)
            return e.number;
    return std::nullopt;
}

template <size_t N>
std::optional<std::string_view> textOf(const std::array<ChoiceEntry, N>& table, uint32_t number)
{
    for (const ChoiceEntry& e : table)
        if (e.number == number)
            return e.text;
    return std::nullopt;
}

// The number a field's text travels as; nothing when it does not fit the field. Choice texts
// outside their lists travel as the last choice, as the gateways' tools have always sent them.
std::optional<uint32_t> wireValue(const RecordField& f, const std::string& text)
{
    switch (f.value) {
    case RecordValue::Decimal:
    case RecordValue::Hexadecimal: {
        const int64_t v = f.value == RecordValue::Decimal ? leadingDecimal(text) : MapAddress::lenient(text);
        const int64_t largest = (int64_t{1} << (8 * f.width)) - 1;
        if (v < 0 || v > largest)
            return std::nullopt;
        return static_cast<uint32_t>(v);
    }
    case RecordValue::ScanMode: return text == text::kFastScan ? 0u : 1u;
    case RecordValue::ByteSwap:
        if (auto n = numberOf(choice_detail::kByteSwap, text))
            return *n;
        if (auto n = numberOf(choice_detail::kWordParts, text))
            return *n;
        return 2u;
    }
    return std::nullopt;
}

uint32_t readField(const RecordField& f, const uint8_t* in)
{
    uint32_t v = 0;
    for (size_t i = 0; i < f.width; ++i)
        v = v << 8 | in[f.offset + i];
    return v;
}

}  // namespace

std::optional<RecordRefusal> commandRecordRefusal(const CommandEntry& command)
{
    for (const RecordField& f : kCommandRecordFields) {
        const std::string& text = fieldText(command, f.name);
        if (!wireValue(f, text))
            return RecordRefusal{std::string(f.name), text};
    }
    return std::nullopt;
}

std::optional<RecordRefusal> encodeCommandRecord(const CommandEntry& command, uint8_t* out)
{
    if (auto refusal = commandRecordRefusal(command))
        return refusal;
    for (const RecordField& f : kCommandRecordFields) {
        const uint32_t v = *wireValue(f, fieldText(command, f.name));
        for (size_t i = 0; i < f.width; ++i)
            out[f.offset + i] = static_cast<uint8_t>(v >> (8 * (f.width - 1 - i)) & 0xFF);
    }
    return std::nullopt;
}

std::string commandRefusalText(std::string_view where, int command, const RecordRefusal& refusal)
{
    // Named as the grid names the field; the store name only if the table had no such field.
    std::string_view caption = refusal.field;
    for (const RecordField& f : kCommandRecordFields)
        if (f.name == refusal.field)
            caption = f.caption;
    return commandRefusalText(where, command, caption, refusal.value);
}

std::string commandRefusalText(std::string_view where, int command, std::string_view caption,
                               const std::string& value)
{
    return std::string(where) + "命令" + std::to_string(command + 1) + "的" + std::string(caption) + "“" +
           value + "”超出配置报文能携带的范围，未下载配置";
}

void decodeCommandRecord(const uint8_t* in, RecordDialect dialect, CommandEntry& command)
{
    const bool ethernet = dialect == RecordDialect::Ethernet;
    for (const RecordField& f : kCommandRecordFields) {
        const uint32_t v = readField(f, in);
        std::string& text = fieldText(command, f.name);
        switch (f.value) {
        case RecordValue::Decimal: text = std::to_string(v); break;
        case RecordValue::Hexadecimal: text = MapAddress::textOf(v); break;
        case RecordValue::ScanMode:
            if (ethernet)
                text = std::string(*kScanModeChoice.text(v));
            else if (auto t = textOf(choice_detail::kScanMode, v))
                text = std::string(*t);
            break;
        case RecordValue::ByteSwap:
            if (ethernet)
                text = std::string(*kByteSwapChoice.text(v));
            else if (auto t = textOf(dialect == RecordDialect::SerialWordParts ? choice_detail::kWordParts
                                                                               : choice_detail::kByteSwap,
                                     v))
                text = std::string(*t);
            break;
        }
    }
}

}  // namespace tk880
