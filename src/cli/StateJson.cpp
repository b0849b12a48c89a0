#include "StateJson.h"

#include "model/TextCodec.h"
#include "model/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <set>
#include <vector>

namespace tk880::cli {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

constexpr const char* kNodeNumber = "NodeNumber";
constexpr const char* kTopLevel = "顶层";

// ---------------------------------------------------------------------------------------------
// Reading

struct Refused {
    // Path of the offending value, such as ports[0].nodes[2]. The readers throw this struct and
    // stateFromJson() catches it, joining both parts with ": ".
    std::string where;
    std::string what;
};

// Keys come from the document: they are shown shortened and escaped.
std::string join(const std::string& path, std::string_view key)
{
    // join("ports[0]", "slots") gives "ports[0].slots"; with an empty path the key stands alone,
    // without a leading dot.
    const std::string shown = shownText(key);
    return path.empty() ? shown : path + "." + shown;
}

std::string indexed(const std::string& path, size_t i)
{
    return path + "[" + std::to_string(i) + "]";
}

std::string describe(const json& v)
{
    if (v.is_object() || v.is_array())
        return std::string(v.is_object() ? "对象" : "数组");
    const char* type = v.is_string() ? "字符串" : v.is_number() ? "数字" : v.is_boolean() ? "布尔值" : "";
    return std::string(type) + (*type ? " " : "") + shownText(v.dump());
}

// Joins the payload bits of one UTF-8 sequence of 1 to 4 bytes. E4 BD A0 gives 0x4000 | 0xF40 |
// 0x20 = U+4F60. The cast through unsigned char keeps bytes from 0x80 up from being sign-extended.
uint32_t codePoint(std::string_view seq)
{
    const auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(seq[i])); };
    switch (seq.size()) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    }
}

// Names the first character of `text` that GBK cannot hold.
std::string gbkProblem(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const size_t n = std::min(utf8SequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
        const std::string_view seq(text.data() + i, n);
        if (!utf8ToGbk(seq)) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(codePoint(seq)));
            return "字符 " + std::string(hex) + " “" + shownText(seq) +
                   "”无法存入项目文件（GBK 中没有该字符）";
        }
        i += n;
    }
    return "文本无法存入项目文件（GBK 无法表示）";
}

// Checks that `v` is an object with exactly `keys`.
void expectKeys(const json& v, const std::string& path, const std::vector<std::string>& keys)
{
    const std::string where = path.empty() ? kTopLevel : path;
    if (!v.is_object())
        throw Refused{where, "应为对象，实为" + describe(v)};
    std::vector<std::string> missing;
    for (const std::string& k : keys)
        if (!v.contains(k))
            missing.push_back("“" + shownText(k) + "”");
    std::string missingText;
    for (size_t i = 0; i < missing.size() && i < 5; ++i)
        missingText += (i ? "、" : "") + missing[i];
    if (missing.size() > 5)
        missingText += "……";
    for (const auto& item : v.items()) {
        if (std::find(keys.begin(), keys.end(), item.key()) == keys.end())
            throw Refused{where, "未知的键“" + shownText(item.key()) + "”" +
                                     (missing.empty() ? "" : "（缺少 " + missingText + "）")};
    }
    if (!missing.empty())
        throw Refused{where, "缺少键 " + missingText};
}

std::string text(const json& v, const std::string& path)
{
    if (!v.is_string())
        throw Refused{path, "应为字符串，实为" + describe(v)};
    const std::string& s = v.get_ref<const std::string&>();
    if (!utf8ToGbk(s))
        throw Refused{path, gbkProblem(s)};
    return s;
}

int32_t integer(const json& v, const std::string& path, int64_t lo, int64_t hi)
{
    if (!v.is_number_integer())
        throw Refused{path, "应为整数，实为" + describe(v)};
    bool inRange;
    int64_t n = 0;
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        inRange = u <= static_cast<uint64_t>(hi);
        n = inRange ? static_cast<int64_t>(u) : 0;
    } else {
        n = v.get<int64_t>();
        inRange = n >= lo && n <= hi;
    }
    if (!inRange)
        throw Refused{path, v.dump() + " 超出 " + std::to_string(lo) + ".." + std::to_string(hi)};
    return static_cast<int32_t>(n);
}

int32_t int32(const json& v, const std::string& path)
{
    return integer(v, path, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

const json& array(const json& v, const std::string& path)
{
    if (!v.is_array())
        throw Refused{path, "应为数组，实为" + describe(v)};
    return v;
}

// Entry i is the name of field i. readPort() depends on that when it uses a field number as an
// index into the key list.
std::vector<std::string> names(int count, std::string_view (*name)(int))
{
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.emplace_back(name(i));
    return out;
}

// Reserved slots are left out, so a position in this list is not a slot number. readPort()
// therefore asks slotName() for each key instead of indexing the list.
std::vector<std::string> slotKeys()
{
    std::vector<std::string> out;
    for (int s = 0; s < kSlotCount; ++s)
        if (!isReservedSlot(s))
            out.emplace_back(slotName(s));
    return out;
}

// Reads a counter and its table; the two must agree.
template <typename Entry, typename ReadEntry>
int32_t readTable(const json& port, const std::string& path, const char* countKey, const char* arrayKey,
                  std::array<Entry, kMaxNodes>& table, ReadEntry readEntry)
{
    const std::string countPath = join(path, countKey);
    const std::string arrayPath = join(path, arrayKey);
    const int32_t count = integer(port[countKey], countPath, 0, kMaxNodes);
    const json& entries = array(port[arrayKey], arrayPath);
    if (entries.size() != static_cast<size_t>(count))
        throw Refused{countPath, std::to_string(count) + " 与 " + arrayPath + " 的 " +
                                     std::to_string(entries.size()) + " 项不符"};
    for (size_t i = 0; i < entries.size(); ++i)
        readEntry(entries[i], indexed(arrayPath, i), table[i]);
    return count;
}

void readPort(const json& v, const std::string& path, CONFIG& port)
{
    // The key lists are static, built on the first call and reused for each later port.
    static const std::vector<std::string> portKeys = {"slots", "NodeCount", "CommandCount", "nodes",
                                                      "commands"};
    static const std::vector<std::string> slots = slotKeys();
    static const std::vector<std::string> nodeKeys = names(NodeEntry::kFieldCount, NodeEntry::fieldName);
    // The text fields come first and NodeNumber is appended, so commandKeys[f] still matches text
    // field f.
    static const std::vector<std::string> commandKeys = [] {
        std::vector<std::string> k = names(CommandEntry::kTextFieldCount, CommandEntry::fieldName);
        k.emplace_back(kNodeNumber);
        return k;
    }();

    expectKeys(v, path, portKeys);
    const std::string slotsPath = join(path, "slots");
    const json& slotValues = v["slots"];
    expectKeys(slotValues, slotsPath, slots);
    for (int s = 0; s < kSlotCount; ++s) {
        // Skipped here because the document has no key for them; stateFromJson() fills these slots
        // after this function returns.
        if (isReservedSlot(s))
            continue;
        const std::string name(slotName(s));
        port.slots[static_cast<size_t>(s)] = text(slotValues[name], join(slotsPath, name));
    }

    port.nodeCount = readTable(v, path, "NodeCount", "nodes", port.nodes,
                               [&](const json& e, const std::string& at, NodeEntry& node) {
                                   expectKeys(e, at, nodeKeys);
                                   for (int f = 0; f < NodeEntry::kFieldCount; ++f)
                                       node.field(f) = text(e[nodeKeys[static_cast<size_t>(f)]],
                                                            join(at, nodeKeys[static_cast<size_t>(f)]));
                               });
    port.commandCount = readTable(v, path, "CommandCount", "commands", port.commands,
                                  [&](const json& e, const std::string& at, CommandEntry& command) {
                                      expectKeys(e, at, commandKeys);
                                      for (int f = 0; f < CommandEntry::kTextFieldCount; ++f) {
                                          const std::string& key = commandKeys[static_cast<size_t>(f)];
                                          command.field(f) = text(e[key], join(at, key));
                                      }
                                      // Unlike the counters, this number may take the full int32_t
                                      // range, negative values included.
                                      command.nodeNumber = int32(e[kNodeNumber], join(at, kNodeNumber));
                                  });
}

// ---------------------------------------------------------------------------------------------
// Parsing: the library's event interface builds the document, so every refusal (syntax, a number
// that does not fit, a fraction, a duplicate key) can name the place it happened.

// What the document may hold at each place. The parser checks every value against it as it
// reads, so an unknown key, an extra entry or a container where a text belongs is refused before
// it costs memory: what is kept is the document's own shape, never more than its input.
struct Shape {
    enum class Kind { Text, Integer, Object, Array };
    Kind kind;
    std::vector<std::pair<std::string, const Shape*>> fields{};  // Object: the keys it allows
    const Shape* element = nullptr;                              // Array: each entry
    size_t maxEntries = 0;                                       // Array: at most this many

    const Shape* field(const std::string& key) const
    {
        for (const auto& [name, shape] : fields)
            if (name == key)
                return shape;
        return nullptr;
    }
    const char* expected() const
    {
        switch (kind) {
        case Kind::Text: return "字符串";
        case Kind::Integer: return "整数";
        case Kind::Object: return "对象";
        case Kind::Array: return "数组";
        }
        return "";
    }
};

const Shape& documentShape()
{
    static const Shape text{Shape::Kind::Text};
    static const Shape integer{Shape::Kind::Integer};
    const auto textFields = [](int count, std::string_view (*name)(int)) {
        Shape object{Shape::Kind::Object};
        for (int i = 0; i < count; ++i)
            object.fields.emplace_back(std::string(name(i)), &text);
        return object;
    };
    static const Shape fieldbus = textFields(kFieldbusFieldCount, fieldbusFieldName);
    static const Shape node = textFields(NodeEntry::kFieldCount, NodeEntry::fieldName);
    static const Shape command = [&] {
        Shape object = textFields(CommandEntry::kTextFieldCount, CommandEntry::fieldName);
        object.fields.emplace_back(kNodeNumber, &integer);
        return object;
    }();
    static const Shape slots = [] {
        Shape object{Shape::Kind::Object};
        for (int s = 0; s < kSlotCount; ++s)
            if (!isReservedSlot(s))
                object.fields.emplace_back(std::string(slotName(s)), &text);
        return object;
    }();
    static const Shape nodes{Shape::Kind::Array, {}, &node, static_cast<size_t>(kMaxNodes)};
    static const Shape commands{Shape::Kind::Array, {}, &command, static_cast<size_t>(kMaxCommands)};
    static const Shape port{Shape::Kind::Object,
                            {{"slots", &slots},
                             {"NodeCount", &integer},
                             {"CommandCount", &integer},
                             {"nodes", &nodes},
                             {"commands", &commands}}};
    static const Shape ports{Shape::Kind::Array, {}, &port, static_cast<size_t>(kPortCount)};
    static const Shape top{Shape::Kind::Object,
                           {{"formatVersion", &integer},
                            {"deviceType", &integer},
                            {"modelVariant", &integer},
                            {"modelFlag", &integer},
                            {"fieldbus", &fieldbus},
                            {"ports", &ports}}};
    return top;
}

struct Frame {
    json* value = nullptr;
    bool isArray = false;
    size_t index = 0;
    std::string key;
    std::set<std::string> keys;
    const Shape* shape = nullptr;
};

class Builder : public nlohmann::json_sax<json> {
public:
    explicit Builder(json& root) : root_(root) {}

    bool null() override { return scalar() && add(json(nullptr)); }
    bool boolean(bool v) override { return scalar() && add(json(v)); }
    bool number_integer(number_integer_t v) override { return scalar() && add(json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return scalar() && add(json(v)); }
    bool number_float(number_float_t, const string_t& given) override
    {
        // The document's numbers are all integers; a fraction is refused as given, not as
        // whatever double it would become.
        return scalar() && refuse(valuePath() + "：应为整数，实为数字 " + shownText(given));
    }
    bool string(string_t& v) override { return scalar() && add(json(std::move(v))); }
    bool binary(binary_t&) override { return refuse(valuePath() + "：不应有二进制值"); }
    bool start_object(std::size_t) override { return open(json::object(), false); }
    bool key(string_t& k) override
    {
        Frame& f = frames_.back();
        if (!f.shape->field(k)) {
            const std::string where = valuePath(frames_.size() - 1);
            return refuse(where + "：未知的键“" + shownText(k) + "”");
        }
        f.key = k;
        if (!f.keys.insert(k).second)
            return refuse(valuePath() + "：键重复");
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(json::array(), true); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t position, const std::string& lastToken,
                     const nlohmann::detail::exception& e) override
    {
        const std::string where = frames_.empty() ? kTopLevel : valuePath();
        if (e.id == 406) {  // a number beyond what a double holds (1e400, 100,000 digits)
            return refuse(where + "：数字 " + shownText(lastToken) + " 超出范围");
        }
        // Drop the library's "[json.exception.parse_error.101] " prefix.
        std::string what = e.what();
        const size_t end = what.find("] ");
        if (what.rfind("[json.exception", 0) == 0 && end != std::string::npos)
            what = what.substr(end + 2);
        return refuse("JSON 无效（第 " + std::to_string(position) + " 字节，" + where + " 附近）：" +
                      shownText(what, 200));
    }

    const std::string& error() const { return error_; }

private:
    // The path of the value that comes next (with `depth`, of the container at that depth).
    std::string valuePath(size_t depth = std::numeric_limits<size_t>::max()) const
    {
        std::string path;
        for (size_t i = 0; i < frames_.size() && i < depth; ++i) {
            const Frame& f = frames_[i];
            path = f.isArray ? indexed(path, f.index) : join(path, f.key);
        }
        return path.empty() ? kTopLevel : path;
    }

    // The shape of the value that comes next; refuses an entry beyond what its array holds.
    const Shape* nextShape()
    {
        if (frames_.empty())
            return &documentShape();
        const Frame& f = frames_.back();
        if (!f.isArray)
            return f.shape->field(f.key);
        if (f.index >= f.shape->maxEntries) {
            refuse(valuePath(frames_.size() - 1) + "：多于 " + std::to_string(f.shape->maxEntries) + " 项");
            return nullptr;
        }
        return f.shape->element;
    }

    // A text, number, boolean or null is refused here only past the end of an array; a wrong
    // type is named by the reader of the document, which knows the ranges too.
    bool scalar() { return nextShape() != nullptr; }

    bool refuse(std::string message)
    {
        // Keeps the first message, which is the one closest to the cause. The fixed false result
        // lets callbacks write "return refuse(...)".
        if (error_.empty())
            error_ = std::move(message);
        return false;
    }

    // Stores the value where the parser stands: as the root, at the end of the open array, or
    // under the current key. The returned address lets open() use a new container as the next
    // frame's target.
    json* place(json&& v)
    {
        if (frames_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Frame& f = frames_.back();
        if (f.isArray) {
            f.value->push_back(std::move(v));
            ++f.index;
            return &f.value->back();
        }
        json& slot = (*f.value)[f.key];
        slot = std::move(v);
        return &slot;
    }

    bool add(json&& v)
    {
        place(std::move(v));
        return true;
    }

    bool open(json&& container, bool isArray)
    {
        // Nothing nests deeper than the document's shape, and each container only where it has one.
        const Shape* shape = nextShape();
        if (!shape)
            return false;
        const bool fits = isArray ? shape->kind == Shape::Kind::Array : shape->kind == Shape::Kind::Object;
        if (!fits)
            return refuse(valuePath() + "：应为" + shape->expected() + "，实为" +
                          (isArray ? "数组" : "对象"));
        json* at = place(std::move(container));
        // Array indexes count values once they are complete; place() already counted this one.
        if (!frames_.empty() && frames_.back().isArray)
            --frames_.back().index;
        frames_.push_back(Frame{at, isArray, 0, {}, {}, shape});
        return true;
    }

    bool close()
    {
        // After the pop, back() is the parent; if that is an array, one of its elements is now
        // complete and gets counted.
        frames_.pop_back();
        if (!frames_.empty() && frames_.back().isArray)
            ++frames_.back().index;
        return true;
    }

    // The caller's object, filled in place, so it has to outlive the builder. After a refusal it
    // holds a partial document.
    json& root_;
    std::vector<Frame> frames_;
    std::string error_;
};

}  // namespace

// ordered_json keeps keys in the order they are inserted, so the order of the statements here is
// the order of keys in the output.
ordered_json stateToJson(const State& state)
{
    const ConfigStore& store = state.store();
    ordered_json doc;
    doc["formatVersion"] = state.formatVersion;
    doc["deviceType"] = state.model.deviceType;
    doc["modelVariant"] = state.model.modelVariant;
    doc["modelFlag"] = state.model.modelFlag;

    ordered_json fieldbus = ordered_json::object();
    for (int f = 0; f < kFieldbusFieldCount; ++f)
        fieldbus[std::string(fieldbusFieldName(f))] = store.fieldbus.fields[static_cast<size_t>(f)];
    doc["fieldbus"] = std::move(fieldbus);

    ordered_json ports = ordered_json::array();
    for (const CONFIG& port : store.ports) {
        ordered_json p = ordered_json::object();
        ordered_json slots = ordered_json::object();
        for (int s = 0; s < kSlotCount; ++s)
            if (!isReservedSlot(s))
                slots[std::string(slotName(s))] = port.slots[static_cast<size_t>(s)];
        p["slots"] = std::move(slots);
        p["NodeCount"] = port.nodeCount;
        p["CommandCount"] = port.commandCount;

        ordered_json nodes = ordered_json::array();
        // Writes the entries in use, while NodeCount above is the stored counter. readTable()
        // refuses a document in which the two disagree.
        for (int i = 0; i < port.nodesInUse(); ++i) {
            ordered_json n = ordered_json::object();
            for (int f = 0; f < NodeEntry::kFieldCount; ++f)
                n[std::string(NodeEntry::fieldName(f))] = port.nodes[static_cast<size_t>(i)].field(f);
            nodes.push_back(std::move(n));
        }
        p["nodes"] = std::move(nodes);

        ordered_json commands = ordered_json::array();
        for (int i = 0; i < port.commandsInUse(); ++i) {
            const CommandEntry& c = port.commands[static_cast<size_t>(i)];
            ordered_json e = ordered_json::object();
            for (int f = 0; f < CommandEntry::kTextFieldCount; ++f)
                e[std::string(CommandEntry::fieldName(f))] = c.field(f);
            // Added after the text fields and kept as a number, matching the key list that
            // readPort() expects.
            e[kNodeNumber] = c.nodeNumber;
            commands.push_back(std::move(e));
        }
        p["commands"] = std::move(commands);
        ports.push_back(std::move(p));
    }
    doc["ports"] = std::move(ports);
    return doc;
}

bool stateFromJson(const json& doc, State& state, std::string& error)
{
    static const std::vector<std::string> topKeys = {"formatVersion", "deviceType", "modelVariant",
                                                     "modelFlag",     "fieldbus",   "ports"};
    static const std::vector<std::string> fieldbusKeys = names(kFieldbusFieldCount, fieldbusFieldName);
    try {
        expectKeys(doc, "", topKeys);
        ModelState model;
        // The same ranges the project-file reader accepts, so what to-json prints reads back.
        const int32_t formatVersion =
            integer(doc["formatVersion"], "formatVersion", kMinFormatVersion, kFormatVersion);
        model.deviceType = integer(doc["deviceType"], "deviceType", kMinDeviceType, kMaxDeviceType);
        model.modelVariant = integer(doc["modelVariant"], "modelVariant", 0, 1);
        model.modelFlag = integer(doc["modelFlag"], "modelFlag", 0, 1);

        auto store = std::make_unique<ConfigStore>();
        expectKeys(doc["fieldbus"], "fieldbus", fieldbusKeys);
        for (int f = 0; f < kFieldbusFieldCount; ++f) {
            const std::string& key = fieldbusKeys[static_cast<size_t>(f)];
            store->fieldbus.fields[static_cast<size_t>(f)] =
                text(doc["fieldbus"][key], join("fieldbus", key));
        }
        const json& ports = array(doc["ports"], "ports");
        if (ports.size() != static_cast<size_t>(kPortCount))
            throw Refused{"ports", "应有 " + std::to_string(kPortCount) + " 项，实有 " +
                                       std::to_string(ports.size()) + " 项"};
        for (int p = 0; p < kPortCount; ++p) {
            CONFIG& port = store->ports[static_cast<size_t>(p)];
            readPort(ports[static_cast<size_t>(p)], indexed("ports", static_cast<size_t>(p)), port);
            // The reserved slots are not part of the document; they keep what the run holds.
            for (Slot s : {Slot::Reserved1, Slot::Reserved19})
                port[s] = state.store().ports[static_cast<size_t>(p)][s];
        }

        state.model = model;
        state.formatVersion = formatVersion;
        state.storePtr = std::move(store);
        return true;
    } catch (const Refused& r) {
        error = r.where + "：" + r.what;
        return false;
    }
}

namespace {
std::string differenceAt(const ordered_json& a, const ordered_json& b, const std::string& path)
{
    if (a.type() != b.type())
        return path;
    if (a.is_object()) {
        for (const auto& item : a.items()) {
            const std::string at = join(path, item.key());
            if (!b.contains(item.key()))
                return at;
            std::string d = differenceAt(item.value(), b[item.key()], at);
            if (!d.empty())
                return d;
        }
        return a.size() == b.size() ? std::string() : (path.empty() ? kTopLevel : path);
    }
    if (a.is_array()) {
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            std::string d = differenceAt(a[i], b[i], indexed(path, i));
            if (!d.empty())
                return d;
        }
        return a.size() == b.size() ? std::string() : path;
    }
    return a == b ? std::string() : path;
}
}  // namespace

bool sameDocument(const State& a, const State& b)
{
    if (a.formatVersion != b.formatVersion || a.model.deviceType != b.model.deviceType ||
        a.model.modelVariant != b.model.modelVariant || a.model.modelFlag != b.model.modelFlag ||
        !(a.store().fieldbus == b.store().fieldbus))
        return false;
    for (size_t p = 0; p < static_cast<size_t>(kPortCount); ++p) {
        const CONFIG& x = a.store().ports[p];
        const CONFIG& y = b.store().ports[p];
        for (int s = 0; s < kSlotCount; ++s)
            if (!isReservedSlot(s) && x.slots[static_cast<size_t>(s)] != y.slots[static_cast<size_t>(s)])
                return false;
        if (x.nodeCount != y.nodeCount || x.commandCount != y.commandCount ||
            !std::equal(x.nodes.begin(), x.nodes.begin() + x.nodesInUse(), y.nodes.begin()) ||
            !std::equal(x.commands.begin(), x.commands.begin() + x.commandsInUse(), y.commands.begin()))
            return false;
    }
    return true;
}

std::string firstDifference(const ordered_json& a, const ordered_json& b)
{
    return differenceAt(a, b, "");
}

bool parseJson(const std::string& textIn, json& doc, std::string& error)
{
    // The library takes a NUL for the end of the input; no JSON text holds a raw one.
    const size_t nul = textIn.find('\0');
    if (nul != std::string::npos) {
        error = "JSON 无效（第 " + std::to_string(nul) + " 字节）：NUL 字节";
        return false;
    }
    json parsed;
    Builder builder(parsed);
    bool ok = false;
    try {
        ok = json::sax_parse(textIn, &builder, json::input_format_t::json, true);
    } catch (const json::exception& e) {
        error = "JSON 无效：" + shownText(e.what(), 200);
        return false;
    } catch (const std::bad_alloc&) {
        error = "JSON 无效：内存不足";
        return false;
    }
    if (!ok) {
        error = builder.error().empty() ? std::string("JSON 无效") : builder.error();
        return false;
    }
    doc = std::move(parsed);
    return true;
}

}  // namespace tk880::cli
