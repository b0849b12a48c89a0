/*
 * Turns the state into a tagged binary stream and back. Writer and Reader mirror each other: both
 * take the slot order from the same forEach helpers and number classes and objects with one
 * running counter, so an item added on one side must be added at the same place on the other.
 * Loading has two steps: parse fills a FileContent and throws Damaged on content it cannot accept,
 * and commit moves the result into the state only after parse has succeeded. Saving encodes
 * everything in memory before the file is touched. The format version decides which items the
 * stream holds.
 */
#include "ProjectFile.h"

#include "FileIo.h"
#include "State.h"
#include "TextCodec.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

namespace tk880 {

namespace {

// The class names are part of the file's bytes and the reader compares them exactly, so changing
// one makes existing files unreadable.
constexpr const char* kFieldbusClass = "FIELDBUS";
constexpr const char* kConfigClass = "CONFIG";
constexpr uint16_t kSchema = 1;

// These share one 16-bit space: a new class is 0xFFFF, a known one is 0x8000 plus its index.
// kUnicodeTag appears in text lengths, not in object tags.
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTagFlag = 0x8000;
constexpr uint16_t kUnicodeTag = 0xFFFE;

// Record layout by format version.
bool hasMasterInterface(int32_t version)
{
    // The bound is exclusive, unlike the two below: format 100 lacks the item, 101 has it. A
    // format 125 file thus has the master interface and the EtherNet/IP block but no ModelVariant.
    return version > 100;
}
bool hasEipBlock(int32_t version)
{
    return version >= 120;
}
bool hasModelVariant(int32_t version)
{
    return version >= 130;
}

// The general group (and slot 36) comes before the custom group in the record; the EtherNet/IP
// block has an order of its own.
constexpr Slot kEipOrder[] = {Slot::EipDns1,      Slot::EipDns2,      Slot::EipInput102,  Slot::EipInput112,
                              Slot::EipInput122,  Slot::EipIp,        Slot::EipGateway,   Slot::EipMask,
                              Slot::EipIpMode,    Slot::EipNetStatus, Slot::EipOutput101, Slot::EipOutput111,
                              Slot::EipOutput121, Slot::EipByteSwap};

// Walks the enumerators by number, both ends included. The numeric order of Slot is therefore the
// order in the file, and a new enumerator inside a range changes the layout of every format.
template <typename Fn> void forEachSlotIn(Slot first, Slot last, Fn& fn)
{
    for (int s = slotIndex(first); s <= slotIndex(last); ++s)
        fn(s);
}

// Used by both writePort and readPort, so the two cannot disagree on the order of these slots. The
// EtherNet/IP slots are left to forEachEipSlot, because they follow the node and command tables.
template <typename Fn> void forEachRecordSlot(int32_t version, Fn fn)
{
    fn(slotIndex(Slot::Protocol));
    forEachSlotIn(Slot::MasterBaud, Slot::MasterScanRatio, fn);
    if (hasMasterInterface(version))
        fn(slotIndex(Slot::MasterInterface));
    forEachSlotIn(Slot::SlaveBaud, Slot::SlaveTransferMode, fn);
    forEachSlotIn(Slot::GeneralBaud, Slot::FieldbusExtraOption, fn);
    forEachSlotIn(Slot::CustomBaud, Slot::CustomStopBits, fn);
    forEachSlotIn(Slot::TcpMasterIpMode, Slot::TcpSlaveNetStatus, fn);
}

bool isKv610qtSlot(int s)
{
    return s >= slotIndex(Slot::ReadFunctionCode) && s <= slotIndex(Slot::ReadWriteStart);
}

template <typename Fn> void forEachEipSlot(int32_t version, Fn fn)
{
    if (hasEipBlock(version))
        for (Slot s : kEipOrder)
            fn(slotIndex(s));
}

// Whether a format-200 file with this DeviceType and ModelVariant, read in a run with this
// ModelFlag, holds the three KV-610QT values.
bool kv610qtItemsExpected(int32_t deviceType, int32_t modelVariant, int32_t modelFlag)
{
    // Applies the same ModelFlag rule as a load would, on a scratch model, so writer and reader
    // reach the same answer. DeviceType 4 with variant 0 and flag 0 becomes flag 1 and gives true;
    // with variant 1 the flag becomes 0 and the result is false.
    ModelState model;
    model.deviceType = deviceType;
    model.modelVariant = modelVariant;
    model.modelFlag = modelFlag;
    model.modelFlag = modelFlagAfterLoad(model, kFormatVersion);
    return model.isKv610qt();
}

// ---------------------------------------------------------------------------------------------
// Writing

class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}

    void int32(int32_t v)
    {
        // Shifting is done on the unsigned value, low byte first, so the bytes do not depend on
        // the host's byte order: 200 is written as C8 00 00 00.
        const uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            out_ += static_cast<char>((u >> (8 * i)) & 0xFF);
    }

    void word(uint16_t v)
    {
        out_ += static_cast<char>(v & 0xFF);
        out_ += static_cast<char>(v >> 8);
    }

    // False when the text holds a character GBK cannot hold.
    bool text(const std::string& utf8)
    {
        const std::optional<std::string> gbk = utf8ToGbk(utf8);
        if (!gbk) {
            // Callers stop writing texts after the first failure, so this keeps the text that the
            // error message has to quote.
            badText_ = utf8;
            return false;
        }
        // The length counts GBK bytes, not characters, and takes the shortest prefix that fits:
        // 254 is FE, 300 is FF 2C 01. From 0xFFFE on, the four-byte form is used, because as a
        // 16-bit length 0xFFFE would read as the Unicode tag and 0xFFFF as the mark of the long
        // form.
        const size_t n = gbk->size();
        if (n < 0xFF) {
            out_ += static_cast<char>(n);
        } else if (n < kUnicodeTag) {
            out_ += '\xFF';
            word(static_cast<uint16_t>(n));
        } else {
            out_ += '\xFF';
            word(0xFFFF);
            int32(static_cast<int32_t>(static_cast<uint32_t>(n)));
        }
        out_ += *gbk;
        return true;
    }

    // The class tag of an object: the class itself the first time, its index afterwards.
    void objectTag(const char* className)
    {
        // Classes and objects draw from the same counter, starting at 1. In a project file
        // FIELDBUS takes 1 and its object 2, CONFIG takes 3 and the first port 4, so the other
        // ports are tagged 0x8003.
        auto it = classIndex_.find(className);
        if (it == classIndex_.end()) {
            word(kNewClassTag);
            word(kSchema);
            const size_t len = std::strlen(className);
            word(static_cast<uint16_t>(len));
            out_.append(className, len);
            classIndex_[className] = nextIndex_++;
        } else {
            word(static_cast<uint16_t>(kClassTagFlag | it->second));
        }
        ++nextIndex_;  // the object's own index
    }

    const std::string& badText() const { return badText_; }

private:
    std::string& out_;
    std::map<std::string, uint16_t> classIndex_;
    uint16_t nextIndex_ = 1;
    std::string badText_;
};

// Writes one port's body in the order readPort reads it; the object tag is written by the caller.
// The counts must lie within 0..128, since they index the tables here and readCount refuses
// anything else. After a failed text the integers are still appended, which does no harm as the
// caller discards the output.
bool writePort(Writer& w, const CONFIG& port, int32_t version)
{
    bool ok = true;
    auto slot = [&](int s) { ok = ok && w.text(port.slots[static_cast<size_t>(s)]); };
    forEachRecordSlot(version, slot);
    w.int32(port.nodeCount);
    w.int32(port.commandCount);
    for (int i = 0; ok && i < port.nodeCount; ++i)
        for (int f = 0; ok && f < NodeEntry::kFieldCount; ++f)
            ok = w.text(port.nodes[static_cast<size_t>(i)].field(f));
    for (int i = 0; ok && i < port.commandCount; ++i) {
        const CommandEntry& c = port.commands[static_cast<size_t>(i)];
        for (int f = 0; ok && f < 10; ++f)
            ok = w.text(c.field(f));
        w.int32(c.nodeNumber);
        ok = ok && w.text(c.nodeIp);
    }
    forEachEipSlot(version, slot);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Reading

struct Damaged {
    // Thrown while parsing and caught in loadProject, which puts it behind a general message. Code
    // that uses Reader elsewhere has to catch it itself.
    std::string why;
};

std::string hex4(unsigned v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
    return buf;
}

class Reader {
public:
    explicit Reader(std::string_view data) : data_(data) {}

    size_t pos() const { return pos_; }

    int32_t int32()
    {
        need(4);
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u |= static_cast<uint32_t>(byteAt(pos_ + static_cast<size_t>(i))) << (8 * i);
        pos_ += 4;
        return static_cast<int32_t>(u);
    }

    uint16_t word()
    {
        need(2);
        const uint16_t v = static_cast<uint16_t>(byteAt(pos_) | (byteAt(pos_ + 1) << 8));
        pos_ += 2;
        return v;
    }

    uint8_t byte()
    {
        need(1);
        return byteAt(pos_++);
    }

    std::string text()
    {
        uint32_t length = lengthPrefix(true);
        if (unicode_) {
            unicode_ = false;
            // The length counts UTF-16 units of two bytes each. It is widened first because
            // 0x80000000 * 2 would wrap to 0 in 32 bits and pass the size check.
            const uint64_t bytes = uint64_t{length} * 2;
            need(bytes);
            std::string_view raw = data_.substr(pos_, static_cast<size_t>(bytes));
            pos_ += static_cast<size_t>(bytes);
            return utf16leToUtf8ForGbk(raw);
        }
        need(length);
        std::string_view raw = data_.substr(pos_, length);
        pos_ += length;
        return gbkToUtf8(raw);
    }

    // Reads an object's class tag and checks that it names the expected class.
    void objectTag(const std::string& expected)
    {
        const size_t at = pos_;
        const uint16_t tag = word();
        std::string name;
        // This must be tested before the flag bit, since 0xFFFF has that bit set too.
        if (tag == kNewClassTag) {
            const uint16_t schema = word();
            const uint16_t length = word();
            need(length);
            name.assign(data_.substr(pos_, length));
            pos_ += length;
            if (name != expected)
                throw Damaged{"第 " + std::to_string(at) + " 字节处应为类“" + expected + "”，实为“" +
                              printable(name) + "”"};
            if (schema != kSchema)
                throw Damaged{"类“" + name + "”的版本号为 " + std::to_string(schema) + "，应为 1"};
            // The class takes its index before the object does, as in Writer::objectTag; any other
            // order would make later tags such as 0x8003 point at the wrong entry.
            classes_[nextIndex_++] = name;
        } else if (tag & kClassTagFlag) {
            auto it = classes_.find(static_cast<uint16_t>(tag & ~kClassTagFlag));
            if (it == classes_.end())
                throw Damaged{"第 " + std::to_string(at) + " 字节处的类标记 " + hex4(tag) +
                              " 不指向已读过的类"};
            if (it->second != expected)
                throw Damaged{"第 " + std::to_string(at) + " 字节处应为类“" + expected + "”，实为“" +
                              it->second + "”"};
        } else {
            throw Damaged{"第 " + std::to_string(at) + " 字节处的对象标记 " + hex4(tag) + " 无效"};
        }
        ++nextIndex_;
    }

private:
    // The cast keeps bytes from 0x80 up from being sign-extended, which would set the higher bits
    // when int32 and word combine them.
    uint8_t byteAt(size_t i) const { return static_cast<uint8_t>(data_[i]); }

    void need(uint64_t n) const
    {
        // pos_ never passes the end, because each read calls this before it advances, so the
        // subtraction cannot wrap. Comparing the remaining size with n also avoids an overflow
        // that pos_ + n could have.
        if (n > data_.size() - pos_)
            throw Damaged{"文件在第 " + std::to_string(data_.size()) + " 字节处意外结束"};
    }

    // Length of a text; sets unicode_ when the Unicode tag precedes it.
    uint32_t lengthPrefix(bool allowUnicode)
    {
        // Mirrors the prefix forms of Writer::text and also takes the Unicode form, which the
        // writer does not produce: FF FE FF 05 means five UTF-16 units. The inner call passes
        // false, so a second Unicode tag is refused and the recursion ends after one level.
        const uint8_t b = byte();
        if (b < 0xFF)
            return b;
        const uint16_t w = word();
        if (w == kUnicodeTag) {
            if (!allowUnicode)
                throw Damaged{"第 " + std::to_string(pos_ - 2) + " 字节处的文本长度无效"};
            const uint32_t n = lengthPrefix(false);
            unicode_ = true;
            return n;
        }
        if (w < 0xFFFF)
            return w;
        // Going back to unsigned makes a length with the top bit set a very large count instead of
        // a negative one, which need() then compares with the bytes left.
        return static_cast<uint32_t>(int32());
    }

    static std::string printable(const std::string& s)
    {
        // The name comes from a file that may be damaged, so anything but printable ASCII becomes
        // '?' before it goes into the message.
        std::string out;
        for (char c : s)
            out += (c >= 0x20 && c < 0x7F) ? c : '?';
        return out;
    }

    std::string_view data_;
    size_t pos_ = 0;
    bool unicode_ = false;
    std::map<uint16_t, std::string> classes_;
    uint16_t nextIndex_ = 1;
};

// One port as read, before it is committed to the store.
struct PortRecord {
    // Slots the format does not hold stay empty here, and commit moves them as empty, apart from
    // those it skips. Loading an older file thus clears such slots instead of keeping the previous
    // project's values.
    std::array<std::string, kSlotCount> slots;
    int32_t nodeCount = 0;
    int32_t commandCount = 0;
    std::vector<NodeEntry> nodes;
    std::vector<CommandEntry> commands;
};

struct FileContent {
    int32_t formatVersion = 0;
    int32_t deviceType = 0;
    // Empty for formats below 130; commit then keeps the run's ModelVariant.
    std::optional<int32_t> modelVariant;
    FIELDBUS fieldbus;
    std::array<PortRecord, kPortCount> ports;
    bool hasKv610qtItems = false;
};

int32_t readCount(Reader& r, int port, const char* what)
{
    // Checked before the tables are resized, so a damaged count cannot ask for a huge allocation;
    // 0 and 128 pass, -1 and 129 do not. The message spells out 128, so it has to follow a change
    // of kMaxNodes.
    const int32_t n = r.int32();
    if (n < 0 || n > kMaxNodes)
        throw Damaged{"端口 " + std::to_string(port) + " 的" + what + "为 " + std::to_string(n) +
                      "，超出 0..128"};
    return n;
}

// The index serves the error messages alone. Both counts come before either table, so they are
// read together and the tables sized from them.
void readPort(Reader& r, int32_t version, int index, PortRecord& port)
{
    r.objectTag(kConfigClass);
    auto slot = [&](int s) { port.slots[static_cast<size_t>(s)] = r.text(); };
    forEachRecordSlot(version, slot);
    static_assert(kMaxNodes == kMaxCommands, "one count limit for both tables");
    port.nodeCount = readCount(r, index, "节点数");
    port.commandCount = readCount(r, index, "命令数");
    port.nodes.resize(static_cast<size_t>(port.nodeCount));
    for (NodeEntry& n : port.nodes)
        for (int f = 0; f < NodeEntry::kFieldCount; ++f)
            n.field(f) = r.text();
    port.commands.resize(static_cast<size_t>(port.commandCount));
    for (CommandEntry& c : port.commands) {
        for (int f = 0; f < 10; ++f)
            c.field(f) = r.text();
        c.nodeNumber = r.int32();
        c.nodeIp = r.text();
    }
    forEachEipSlot(version, slot);
}

// Parses a whole file. `modelFlag` is the run's current ModelFlag, which decides (with the file's
// DeviceType and ModelVariant) whether the three KV-610QT items are expected.
FileContent parse(std::string_view bytes, int32_t modelFlag)
{
    Reader r(bytes);
    FileContent f;
    // The model values decide the whole layout and mode; a value no program wrote means the file
    // is damaged (or of a newer program), and reading on would show a project of no gateway.
    f.formatVersion = r.int32();
    if (f.formatVersion < kMinFormatVersion || f.formatVersion > kFormatVersion)
        throw Damaged{"格式版本（FormatVersion）为 " + std::to_string(f.formatVersion) + "，应为 " +
                      std::to_string(kMinFormatVersion) + ".." + std::to_string(kFormatVersion)};
    f.deviceType = r.int32();
    if (f.deviceType < kMinDeviceType || f.deviceType > kMaxDeviceType)
        throw Damaged{"设备类型（DeviceType）为 " + std::to_string(f.deviceType) + "，应为 " +
                      std::to_string(kMinDeviceType) + ".." + std::to_string(kMaxDeviceType)};
    r.objectTag(kFieldbusClass);
    for (std::string& field : f.fieldbus.fields)
        field = r.text();
    for (int p = 0; p < kPortCount; ++p)
        readPort(r, f.formatVersion, p, f.ports[static_cast<size_t>(p)]);
    if (hasModelVariant(f.formatVersion)) {
        f.modelVariant = r.int32();
        if (*f.modelVariant != 0 && *f.modelVariant != 1)
            throw Damaged{"型号变体（ModelVariant）为 " + std::to_string(*f.modelVariant) + "，应为 0 或 1"};
    }

    // These items stand at the very end because the reader needs ModelVariant, read just above, to
    // know whether they follow. They belong to port 0 only.
    if (f.formatVersion == kFormatVersion && f.modelVariant &&
        kv610qtItemsExpected(f.deviceType, *f.modelVariant, modelFlag)) {
        PortRecord& port0 = f.ports[0];
        for (Slot s : {Slot::ReadFunctionCode, Slot::ReadOnlyStart, Slot::ReadWriteStart})
            port0.slots[static_cast<size_t>(slotIndex(s))] = r.text();
        f.hasKv610qtItems = true;
    }
    return f;
}

// Runs only on content that parse has accepted, and reports no failure of its own. It moves the
// strings out, so `f` is spent afterwards.
void commit(State& state, FileContent& f)
{
    ModelState& model = state.model;
    model.deviceType = f.deviceType;
    if (f.modelVariant)
        model.modelVariant = *f.modelVariant;
    // DeviceType and ModelVariant must be set by now, since the flag is derived from them. The new
    // flag in turn decides below which slots are taken over.
    model.modelFlag = modelFlagAfterLoad(model, f.formatVersion);
    const bool kv610qt = model.isKv610qt();

    ConfigStore& store = state.store();
    store.fieldbus = std::move(f.fieldbus);
    for (int p = 0; p < kPortCount; ++p) {
        PortRecord& rec = f.ports[static_cast<size_t>(p)];
        CONFIG& port = store.ports[static_cast<size_t>(p)];
        for (int s = 0; s < kSlotCount; ++s) {
            // Skipped slots keep what the store held: Reserved19 for every model, Reserved1 and
            // the three KV-610QT slots unless the model is now a KV-610QT.
            const bool kvOnly = s == slotIndex(Slot::Reserved1) || isKv610qtSlot(s);
            if (s == slotIndex(Slot::Reserved19) || (kvOnly && !kv610qt))
                continue;
            port.slots[static_cast<size_t>(s)] = std::move(rec.slots[static_cast<size_t>(s)]);
        }
        port.nodeCount = rec.nodeCount;
        port.commandCount = rec.commandCount;
        // Only the first entries are overwritten; those past the counts keep their old content, so
        // readers of the tables have to go by nodeCount and commandCount.
        std::move(rec.nodes.begin(), rec.nodes.end(), port.nodes.begin());
        std::move(rec.commands.begin(), rec.commands.end(), port.commands.begin());
    }
    state.formatVersion = f.formatVersion;
    state.flags.conflictPresent = false;
    state.flags.storeFilled = true;
}

}  // namespace

int32_t modelFlagAfterLoad(const ModelState& model, int32_t formatVersion)
{
    if (hasModelVariant(formatVersion) && model.isModbusTcpGateway()) {
        if (model.modelVariant == 0)
            return 1;
        if (model.modelVariant == 1)
            return 0;
    }
    // Reached for formats below 130, for a DeviceType other than 4 and for a variant other than 0
    // or 1. A format 120 file with DeviceType 4 read while the flag is 1 therefore leaves it at 1.
    return model.modelFlag;
}

bool encodeProject(const State& state, std::string& bytes, std::string& error)
{
    return encodeProjectVersion(state, kFormatVersion, bytes, error);
}

bool encodeProjectVersion(const State& state, int32_t version, std::string& bytes, std::string& error)
{
    const ConfigStore& store = state.store();
    std::string out;
    out.reserve(1 << 16);
    Writer w(out);
    w.int32(version);
    w.int32(state.model.deviceType);
    // Once a text fails, `ok` stays false and no further text is converted. The partial stream
    // lives in `out`, so the caller's `bytes` stay untouched on failure.
    bool ok = true;
    w.objectTag(kFieldbusClass);
    for (const std::string& field : store.fieldbus.fields)
        ok = ok && w.text(field);
    for (const CONFIG& port : store.ports) {
        w.objectTag(kConfigClass);
        ok = ok && writePort(w, port, version);
    }
    if (hasModelVariant(version))
        w.int32(state.model.modelVariant);
    // The three KV-610QT values are written exactly when a reader of this file will expect them.
    // For every model of the selection that is "the model is KV-610QT"; it also keeps a file
    // saved in the mixed state of an older DeviceType 4 file (variant 0, flag 0) readable.
    if (version == kFormatVersion &&
        kv610qtItemsExpected(state.model.deviceType, state.model.modelVariant, state.model.modelFlag)) {
        const CONFIG& port0 = store.ports[0];
        for (Slot s : {Slot::ReadFunctionCode, Slot::ReadOnlyStart, Slot::ReadWriteStart})
            ok = ok && w.text(port0[s]);
    }
    if (!ok) {
        error = "文本“" + w.badText() + "”含有GBK编码无法表示的字符，无法保存";
        return false;
    }
    bytes = std::move(out);
    return true;
}

bool loadProject(State& state, std::string_view bytes, std::string& error)
{
    try {
        // Parsing uses the ModelFlag from before the load, and the state is not changed until
        // commit. Exceptions other than Damaged pass through to the caller.
        FileContent content = parse(bytes, state.model.modelFlag);
        commit(state, content);
        return true;
    } catch (const Damaged& d) {
        error = "项目文件已损坏：" + d.why;
        return false;
    }
}

bool loadProjectFile(State& state, const std::string& path, std::string& error, bool regularOnly)
{
    std::string bytes;
    if (!readWholeFile(path, bytes, error, kMaxInputFileSize, regularOnly))
        return false;
    if (!loadProject(state, bytes, error)) {
        // The parser's message does not know the path, so it is added here; an error from
        // readWholeFile is passed on as it is.
        error = fileMessage("无法打开文件", path, error);
        return false;
    }
    return true;
}

bool saveProjectFile(State& state, const std::string& path, std::string& error)
{
    std::string bytes;
    // Encoding comes first, so a text that GBK cannot hold stops the save before the file at
    // `path` is touched.
    if (!encodeProject(state, bytes, error))
        return false;
    if (!writeFileAtomically(path, bytes, error))
        return false;
    // The state is updated only once the write has succeeded. A project loaded from an older
    // format counts as format 200 from here on, because that is what the file now holds.
    state.formatVersion = kFormatVersion;
    state.flags.conflictPresent = false;
    markUnmodified(state);
    return true;
}

}  // namespace tk880
