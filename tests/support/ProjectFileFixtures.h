#pragma once
// Project files written by hand, independent of the program's writer: the archive primitives, a
// fully filled state and a writer for every format version. Used by the project-file tests and by
// the tool that makes the fuzz seeds.

#include "model/ConfigStore.h"
#include "model/ModelState.h"
#include "model/Slot.h"
#include "model/State.h"
#include "model/TextCodec.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tk880::test {

// An archive written by hand, independent of the program's writer, so the reader is checked
// against the format itself and older versions can be produced.
class Archive {
public:
    Archive& int32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
        return *this;
    }
    Archive& word(uint16_t v)
    {
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>(v >> 8);
        return *this;
    }
    Archive& raw(std::string_view s)
    {
        bytes += s;
        return *this;
    }
    // A text given in UTF-8, stored as GBK with the shortest prefix.
    Archive& text(std::string_view utf8)
    {
        const std::string gbk = *utf8ToGbk(utf8);
        if (gbk.size() < 0xFF) {
            bytes += static_cast<char>(gbk.size());
        } else {
            bytes += '\xFF';
            word(static_cast<uint16_t>(gbk.size()));
        }
        return raw(gbk);
    }
    Archive& newClass(std::string_view name, uint16_t schema = 1)
    {
        word(0xFFFF).word(schema).word(static_cast<uint16_t>(name.size()));
        return raw(name);
    }
    std::string bytes;
};

// A fully filled state whose every text is distinct, so misplaced fields show.
inline std::unique_ptr<State> sampleState(ModelChoice choice)
{
    auto s = std::make_unique<State>();
    chooseModel(s->model, s->flags, choice);
    ConfigStore& st = s->store();
    st.reset(s->model, s->flags);
    for (int f = 0; f < kFieldbusFieldCount; ++f)
        st.fieldbus.fields[static_cast<size_t>(f)] = "fb" + std::to_string(f) + "值";
    for (int p = 0; p < kPortCount; ++p) {
        CONFIG& port = st.ports[static_cast<size_t>(p)];
        for (int sl = 0; sl < kSlotCount; ++sl)
            if (!isReservedSlot(sl))
                port.slots[static_cast<size_t>(sl)] = "p" + std::to_string(p) + "s" + std::to_string(sl);
        port.nodeCount = 2 + p;
        port.commandCount = 3 + p;
        for (int i = 0; i < port.nodeCount; ++i)
            for (int f = 0; f < NodeEntry::kFieldCount; ++f)
                port.nodes[static_cast<size_t>(i)].field(f) =
                    "节点" + std::to_string(p) + "." + std::to_string(i) + "." + std::to_string(f);
        for (int i = 0; i < port.commandCount; ++i) {
            CommandEntry& c = port.commands[static_cast<size_t>(i)];
            for (int f = 0; f < CommandEntry::kTextFieldCount; ++f)
                c.field(f) = "c" + std::to_string(p) + "." + std::to_string(i) + "." + std::to_string(f);
            c.nodeNumber = 1 + i % port.nodeCount;
        }
    }
    return s;
}

// Writes a file of an older (or the current) format version from a state, by the table of
// versions: what each version lacks is left out.
inline std::string writeVersion(const State& s, int32_t version)
{
    Archive a;
    a.int32(version).int32(s.model.deviceType);
    a.newClass("FIELDBUS");
    for (const std::string& f : s.store().fieldbus.fields)
        a.text(f);
    for (int p = 0; p < kPortCount; ++p) {
        if (p == 0)
            a.newClass("CONFIG");
        else
            a.word(0x8003);
        const CONFIG& port = s.store().ports[static_cast<size_t>(p)];
        auto slot = [&](int sl) { a.text(port.slots[static_cast<size_t>(sl)]); };
        slot(0);
        for (int sl = 2; sl <= 11; ++sl)
            slot(sl);
        if (version > 100)
            slot(12);
        for (int sl = 13; sl <= 18; ++sl)
            slot(sl);
        for (int sl = 24; sl <= 36; ++sl)
            slot(sl);
        for (int sl = 20; sl <= 23; ++sl)
            slot(sl);
        for (int sl = 37; sl <= 61; ++sl)
            slot(sl);
        a.int32(port.nodeCount).int32(port.commandCount);
        for (int i = 0; i < port.nodeCount; ++i)
            for (int f = 0; f < NodeEntry::kFieldCount; ++f)
                a.text(port.nodes[static_cast<size_t>(i)].field(f));
        for (int i = 0; i < port.commandCount; ++i) {
            const CommandEntry& c = port.commands[static_cast<size_t>(i)];
            for (int f = 0; f < 10; ++f)
                a.text(c.field(f));
            a.int32(c.nodeNumber).text(c.nodeIp);
        }
        if (version >= 120)
            for (int sl : {69, 70, 71, 73, 75, 66, 68, 67, 65, 77, 72, 74, 76, 78})
                slot(sl);
    }
    if (version >= 130)
        a.int32(s.model.modelVariant);
    if (version == 200 && s.model.isKv610qt())
        for (Slot sl : {Slot::ReadFunctionCode, Slot::ReadOnlyStart, Slot::ReadWriteStart})
            a.text(s.store().ports[0][sl]);
    return a.bytes;
}

}  // namespace tk880::test
