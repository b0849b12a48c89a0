// Reads arbitrary bytes as the monitor's side file of register decodes: a text it takes writes
// back to a text that reads to the same choices, and a text it refuses changes nothing. Each
// CSV line the recording could meet splits without reading past it.

#include "editor/TagCsv.h"
#include "editor/TagMap.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tk880::TagSettings settings;
    settings.set(2, 5, {tk880::WordForm::Hex, tk880::WideType::None, tk880::WordOrder::HighFirst});
    const auto before = settings.entries();
    if (settings.fromText(text)) {
        if (settings.entries() != before)
            __builtin_trap();
    } else {
        tk880::TagSettings again;
        if (again.fromText(settings.toText()) || again.entries() != settings.entries())
            __builtin_trap();
    }
    const auto fields = tk880::TagCsv::splitLine(text);
    if (fields.empty())
        __builtin_trap();
    for (const auto& f : fields) {
        (void)tk880::TagCsv::parseTitle(f);
        (void)tk880::TagCsv::rawOf("float", f);
        (void)tk880::TagCsv::rawOf("int16", f);
    }
    return 0;
}
