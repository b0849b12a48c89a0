#include "UndoHistory.h"

#include "model/State.h"

#include <utility>

namespace tk880 {

namespace steps {

std::string valueStep(std::string_view caption)
{
    // Without a caption the step gets the plain name, not an empty pair of quotes.
    if (caption.empty())
        return std::string(kUnnamed);
    std::string name(kUnnamed);
    name += "“";
    name += caption;
    name += "”";
    return name;
}

std::string protocolStep(std::string_view protocol)
{
    std::string name = "切换协议为“";
    name += protocol;
    name += "”";
    return name;
}

}  // namespace steps

namespace {

// Where a changed value lives: kind, port, table row and field, one byte each.
enum class Area : uint32_t { Fieldbus, Slot, NodeCount, CommandCount, Node, Command, NodeNumber };

// Packs a location into one key: command field 3 of row 2 on port 1 is 0x05010203. Port, row and
// field must each stay below 256, or they would spill into the neighbouring byte.
constexpr uint32_t place(Area area, size_t port, size_t row, size_t field)
{
    return static_cast<uint32_t>(area) << 24 | static_cast<uint32_t>(port) << 16 |
           static_cast<uint32_t>(row) << 8 | static_cast<uint32_t>(field);
}

constexpr Area areaOf(uint32_t where)
{
    return static_cast<Area>(where >> 24);
}
constexpr size_t portOf(uint32_t where)
{
    return (where >> 16) & 0xFF;
}
constexpr size_t rowOf(uint32_t where)
{
    return (where >> 8) & 0xFF;
}
constexpr size_t fieldOf(uint32_t where)
{
    return where & 0xFF;
}

// Tells whether a change holds the number itself or an index into texts_; a new numeric area has
// to be added here and in numberAt().
bool isNumber(Area area)
{
    return area == Area::NodeCount || area == Area::CommandCount || area == Area::NodeNumber;
}

// Only for text areas: anything not listed is taken for a command field, so callers ask isNumber()
// first.
std::string& textAt(ConfigStore& store, uint32_t where)
{
    CONFIG& port = store.ports[portOf(where)];
    switch (areaOf(where)) {
    case Area::Fieldbus: return store.fieldbus.fields[fieldOf(where)];
    case Area::Slot: return port.slots[fieldOf(where)];
    case Area::Node: return port.nodes[rowOf(where)].field(static_cast<int>(fieldOf(where)));
    default: return port.commands[rowOf(where)].field(static_cast<int>(fieldOf(where)));
    }
}

int32_t& numberAt(ConfigStore& store, uint32_t where)
{
    CONFIG& port = store.ports[portOf(where)];
    switch (areaOf(where)) {
    case Area::NodeCount: return port.nodeCount;
    case Area::CommandCount: return port.commandCount;
    default: return port.commands[rowOf(where)].nodeNumber;
    }
}

// Calls text(where, now, known) and number(where, now, known) for every value that differs.
template <typename Text, typename Number>
void forEachDifference(const ConfigStore& now, ConfigStore& known, Text text, Number number)
{
    // `known` is writable so that the callbacks can bring it up to date during the walk; both
    // stores must have tables of the same size.
    for (size_t f = 0; f < now.fieldbus.fields.size(); ++f)
        if (now.fieldbus.fields[f] != known.fieldbus.fields[f])
            text(place(Area::Fieldbus, 0, 0, f), now.fieldbus.fields[f], known.fieldbus.fields[f]);
    for (size_t p = 0; p < now.ports.size(); ++p) {
        const CONFIG& a = now.ports[p];
        CONFIG& b = known.ports[p];
        for (size_t s = 0; s < a.slots.size(); ++s)
            if (a.slots[s] != b.slots[s])
                text(place(Area::Slot, p, 0, s), a.slots[s], b.slots[s]);
        if (a.nodeCount != b.nodeCount)
            number(place(Area::NodeCount, p, 0, 0), a.nodeCount, b.nodeCount);
        if (a.commandCount != b.commandCount)
            number(place(Area::CommandCount, p, 0, 0), a.commandCount, b.commandCount);
        // The whole table is compared, not just the rows within nodeCount, so text left in rows
        // past the count is restored as well. Equal rows are skipped before their fields are
        // looked at.
        for (size_t r = 0; r < a.nodes.size(); ++r) {
            if (a.nodes[r] == b.nodes[r])
                continue;
            for (int f = 0; f < NodeEntry::kFieldCount; ++f)
                if (a.nodes[r].field(f) != b.nodes[r].field(f))
                    text(place(Area::Node, p, r, static_cast<size_t>(f)), a.nodes[r].field(f),
                         b.nodes[r].field(f));
        }
        for (size_t r = 0; r < a.commands.size(); ++r) {
            const CommandEntry& ca = a.commands[r];
            CommandEntry& cb = b.commands[r];
            if (ca == cb)
                continue;
            for (int f = 0; f < CommandEntry::kTextFieldCount; ++f)
                if (ca.field(f) != cb.field(f))
                    text(place(Area::Command, p, r, static_cast<size_t>(f)), ca.field(f), cb.field(f));
            if (ca.nodeNumber != cb.nodeNumber)
                number(place(Area::NodeNumber, p, r, 0), ca.nodeNumber, cb.nodeNumber);
        }
    }
}

size_t heapOf(const std::string& s)
{
    // Short texts live inside the string itself.
    return s.capacity() > 15 ? s.capacity() + 1 : 0;
}

size_t heapOf(const ItemRef& ref)
{
    return heapOf(ref.rootLabel);
}

}  // namespace

UndoHistory::UndoHistory(State& state, size_t maxSteps)
    : state_(state),
      maxSteps_(maxSteps < 1 ? 1 : maxSteps),
      known_(std::make_unique<ConfigStore>(state.store()))
{
    state_.changes.setRecorder(this);
}

UndoHistory::~UndoHistory()
{
    // Another recorder may have been set since; that one is left in place.
    if (state_.changes.recorder() == this)
        state_.changes.setRecorder(nullptr);
}

// The view points into the step's own name, so it must not be kept once that step is dropped.
std::string_view UndoHistory::undoName() const
{
    return canUndo() ? std::string_view(steps_[position_ - 1].name) : std::string_view();
}

std::string_view UndoHistory::redoName() const
{
    return canRedo() ? std::string_view(steps_[position_].name) : std::string_view();
}

StepFlags UndoHistory::flagsNow() const
{
    return StepFlags{state_.flags.conflictChecked, state_.flags.conflictPresent, state_.flags.tcpSlaveActive};
}

// Returns the index of the text, adding it on first use. The map is keyed by the string held in
// texts_, so that string must stay where it is. Texts of dropped steps remain until cleared(),
// which keeps the indices in other steps valid.
uint32_t UndoHistory::intern(const std::string& text)
{
    if (const auto it = textIds_.find(text); it != textIds_.end())
        return it->second;
    const auto id = static_cast<uint32_t>(texts_.size());
    texts_.push_back(text);
    textIds_.emplace(texts_.back(), id);
    return id;
}

void UndoHistory::takeDrift()
{
    std::vector<Change> drift;  // where, the value known, the value now
    forEachDifference(
        state_.store(), *known_,
        [&](uint32_t where, const std::string& now, std::string& known) {
            // The old text has to be interned before the next line overwrites it.
            drift.push_back(Change{where, intern(known), intern(now)});
            known = now;
        },
        [&](uint32_t where, int32_t now, int32_t& known) {
            drift.push_back(Change{where, static_cast<uint32_t>(known), static_cast<uint32_t>(now)});
            known = now;
        });
    if (drift.empty())
        return;
    // The state reached by the last step done now holds the new values: that step ends on them and
    // the next one starts from them, so undo and redo still lead exactly to the states seen. A step
    // that left a place as it was still leads to the value it had then.
    const auto amend = [&drift](std::vector<Change>& changes, bool ending) {
        std::unordered_map<uint32_t, size_t> at;
        at.reserve(changes.size());
        for (size_t i = 0; i < changes.size(); ++i)
            at.emplace(changes[i].where, i);
        // Say a value drifts from 5 to 7. A last step of 3 to 5 becomes 3 to 7, and a next step of
        // 5 to 9 becomes 7 to 9. A last step without that place gains 5 to 7; a next step without
        // it gains 7 to 5.
        for (const Change& d : drift) {
            const auto it = at.find(d.where);
            if (it != at.end())
                (ending ? changes[it->second].after : changes[it->second].before) = d.after;
            else
                changes.push_back(ending ? d : Change{d.where, d.after, d.before});
        }
    };
    if (position_ > 0)
        amend(steps_[position_ - 1].changes, true);
    if (position_ < steps_.size())
        amend(steps_[position_].changes, false);
}

// Also brings known_ up to the store, so a second call straight after finds nothing.
std::vector<UndoHistory::Change> UndoHistory::collectChanges()
{
    std::vector<Change> changes;
    forEachDifference(
        state_.store(), *known_,
        [&](uint32_t where, const std::string& now, std::string& known) {
            changes.push_back(Change{where, intern(known), intern(now)});
            known = now;
        },
        [&](uint32_t where, int32_t now, int32_t& known) {
            changes.push_back(Change{where, static_cast<uint32_t>(known), static_cast<uint32_t>(now)});
            known = now;
        });
    changes.shrink_to_fit();
    return changes;
}

bool UndoHistory::record(std::string name, const ItemRef& before, const ItemRef& after,
                         const StepFlags& flags)
{
    std::vector<Change> changes = collectChanges();
    if (changes.empty())
        return false;
    // A new step ends the redo branch; a saved state in it can no longer be reached.
    if (clean_ > static_cast<long>(position_))
        clean_ = -1;
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(position_), steps_.end());
    steps_.push_back(Step{std::move(name), std::move(changes), before, after, flags, flagsNow()});
    ++position_;
    while (steps_.size() > maxSteps_) {
        steps_.pop_front();
        --position_;
        clean_ = clean_ > 0 ? clean_ - 1 : -1;
    }
    return true;
}

void UndoHistory::open(std::string name, ItemRef focus)
{
    if (depth_++ > 0)
        return;
    takeDrift();
    announced_ = false;
    openName_ = std::move(name);
    openFocus_ = std::move(focus);
    openFlags_ = flagsNow();
    openModified_ = state_.flags.modified;
}

bool UndoHistory::close(ItemRef focus)
{
    if (depth_ == 0 || --depth_ > 0)
        return false;
    if (!announced_) {
        takeDrift();
        return false;
    }
    announced_ = false;
    const bool recorded = record(std::move(openName_), openFocus_, focus, openFlags_);
    // A commit that stored nothing new (a refused value, the same value again) is no edit: the
    // configuration is as it was, so Modified is too.
    if (!recorded)
        state_.flags.modified = openModified_;
    state_.changes.notify(StateChange::Edit);
    return recorded;
}

bool UndoHistory::edited()
{
    if (depth_ > 0) {
        // The step is recorded later by the outermost close(), which also sends the notification;
        // false tells the caller that the edit is still pending.
        announced_ = true;
        return false;
    }
    // An edit made outside any step (a caller of the operations that opened none) is a step of its
    // own; the flags it changed before telling are taken as they were.
    record(std::string(steps::kUnnamed), ItemRef{}, ItemRef{}, flagsNow());
    return true;
}

void UndoHistory::saved()
{
    // Drift belongs to the state being saved, so it is folded in before that position is marked
    // clean.
    takeDrift();
    clean_ = static_cast<long>(position_);
}

void UndoHistory::cleared()
{
    // The steps go together with the texts, because their changes hold indices into texts_.
    steps_.clear();
    position_ = 0;
    texts_.clear();
    textIds_.clear();
    *known_ = state_.store();
    // A store that is already modified matches no saved state, so no position counts as clean.
    clean_ = state_.flags.modified ? -1 : 0;
    announced_ = false;
}

// Writes the values into the store and into known_ alike; otherwise the next comparison would take
// the undo itself for drift. Flags and focus are not touched here but handed back to the caller in
// the Move.
void UndoHistory::apply(const Step& step, bool forward)
{
    ConfigStore& store = state_.store();
    const auto put = [&](const Change& c) {
        const uint32_t value = forward ? c.after : c.before;
        if (isNumber(areaOf(c.where))) {
            // Numbers are carried as unsigned bits: -1 is held as 4294967295 and comes back as -1.
            numberAt(store, c.where) = static_cast<int32_t>(value);
            numberAt(*known_, c.where) = static_cast<int32_t>(value);
        } else {
            textAt(store, c.where) = texts_[value];
            textAt(*known_, c.where) = texts_[value];
        }
    };
    // Each place appears once per step, so the order does not matter.
    for (const Change& c : step.changes)
        put(c);
}

std::optional<UndoHistory::Move> UndoHistory::undo()
{
    if (!canUndo())
        return std::nullopt;
    // Must run before position_ moves, since it amends the steps on either side of it.
    takeDrift();
    Step& step = steps_[--position_];
    // The flags now are the latest word on the state after the step (a conflict check may have
    // run on it since).
    step.flagsAfter = flagsNow();
    apply(step, false);
    return Move{step.focusBefore, step.flagsBefore};
}

std::optional<UndoHistory::Move> UndoHistory::redo()
{
    if (!canRedo())
        return std::nullopt;
    takeDrift();
    Step& step = steps_[position_++];
    // Mirrors undo(): the flags as they are now replace those stored for the state before the
    // step, so a later undo brings back the latest ones.
    step.flagsBefore = flagsNow();
    apply(step, true);
    return Move{step.focusAfter, step.flagsAfter};
}

// An estimate: it adds the heap blocks of long strings to the fixed sizes and leaves out allocator
// overhead.
size_t UndoHistory::memoryBytes() const
{
    size_t bytes = sizeof(*this) + sizeof(ConfigStore);
    for (const std::string& s : known_->fieldbus.fields)
        bytes += heapOf(s);
    for (const CONFIG& port : known_->ports) {
        for (const std::string& s : port.slots)
            bytes += heapOf(s);
        for (const NodeEntry& n : port.nodes)
            for (int f = 0; f < NodeEntry::kFieldCount; ++f)
                bytes += heapOf(n.field(f));
        for (const CommandEntry& c : port.commands)
            for (int f = 0; f < CommandEntry::kTextFieldCount; ++f)
                bytes += heapOf(c.field(f));
    }
    for (const Step& step : steps_) {
        bytes += sizeof(Step) + heapOf(step.name) + heapOf(step.focusBefore) + heapOf(step.focusAfter);
        bytes += step.changes.capacity() * sizeof(Change);
    }
    for (const std::string& s : texts_)
        bytes += sizeof(std::string) + heapOf(s);
    // A node of the map holds its key, value and next pointer (and the cached hash); plus buckets.
    bytes += textIds_.size() * (sizeof(std::string_view) + 2 * sizeof(void*) + sizeof(uint32_t)) +
             textIds_.bucket_count() * sizeof(void*);
    return bytes;
}

}  // namespace tk880
