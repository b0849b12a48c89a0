#pragma once
// Undo and redo of the configuration. Every edit reaches the history through the one door of
// StateChanges; an edit step (opened by the command or commit that makes it) becomes one named
// step. A step keeps only the fields it changed, each as two numbers into a pool of the texts
// seen, against one copy of the store as the history last knew it; so a thousand steps cost far
// less than a thousand stores.

#include "ItemRef.h"

#include "model/ConfigStore.h"
#include "model/StateChanges.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tk880 {

struct State;

// Names of the steps, as the Edit menu shows them after "撤销" and "重做".
namespace steps {
inline constexpr std::string_view kAddNode = "增加节点";
inline constexpr std::string_view kDeleteNode = "删除节点";
inline constexpr std::string_view kAddCommand = "增加命令";
inline constexpr std::string_view kDeleteCommand = "删除命令";
inline constexpr std::string_view kPasteNode = "粘贴节点";
inline constexpr std::string_view kAutoAddress = "自动计算映射地址";
inline constexpr std::string_view kImport = "导入";
inline constexpr std::string_view kByteCounts = "下载前计算字节数";
inline constexpr std::string_view kUnnamed = "修改";
// A value typed or chosen in the row with this caption.
std::string valueStep(std::string_view caption);
// The protocol of a port switched to `protocol`.
std::string protocolStep(std::string_view protocol);
}  // namespace steps

// The flags that belong to one state of the configuration rather than to the session: the
// conflict verdict was found for that store, and TcpSlaveActive follows its port 0 protocol.
struct StepFlags {
    bool conflictChecked = false;
    bool conflictPresent = false;
    bool tcpSlaveActive = false;
};

class UndoHistory : public EditRecorder {
public:
    // Older steps are dropped beyond this many.
    static constexpr size_t kDefaultMaxSteps = 10000;

    // Registers itself as the state's recorder; the store as it is now is the start.
    explicit UndoHistory(State& state, size_t maxSteps = kDefaultMaxSteps);
    ~UndoHistory() override;
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    // An edit step. Steps nest: only the outermost one counts, with its name. `focus` is the item
    // the step works on, selected again by undo; at close, the item to select after a redo.
    // Changes made to the store between steps without an edit (the grid's refresh of a selected
    // command) belong to no step of their own: they become part of the state they were made in.
    void open(std::string name, ItemRef focus);
    // True when the step changed the configuration and was recorded.
    bool close(ItemRef focus);
    bool stepOpen() const { return depth_ > 0; }

    bool canUndo() const { return depth_ == 0 && position_ > 0; }
    bool canRedo() const { return depth_ == 0 && position_ < steps_.size(); }
    // Name of the step undo or redo would take back or do again; empty when there is none.
    std::string_view undoName() const;
    std::string_view redoName() const;
    size_t stepCount() const { return steps_.size(); }
    size_t position() const { return position_; }
    // The configuration is as last saved (or as newly opened).
    bool atSavedState() const { return clean_ >= 0 && static_cast<size_t>(clean_) == position_; }

    struct Move {
        ItemRef focus;    // the item to select
        StepFlags flags;  // the flags of the state now reached
    };
    // Put the store back as it was before the last step, or forward as it was after the next one.
    // The caller rebuilds the tree and the selection from the returned move.
    std::optional<Move> undo();
    std::optional<Move> redo();

    // Bytes the history holds (its copy of the store, the steps and the text pool).
    size_t memoryBytes() const;

    // EditRecorder
    bool edited() override;
    void saved() override;
    void cleared() override;

private:
    struct Change {
        uint32_t where;
        uint32_t before;  // a text's pool number, or the number itself
        uint32_t after;
    };
    struct Step {
        std::string name;
        std::vector<Change> changes;
        ItemRef focusBefore;
        ItemRef focusAfter;
        StepFlags flagsBefore;
        StepFlags flagsAfter;
    };

    StepFlags flagsNow() const;
    uint32_t intern(const std::string& text);
    // Takes changes made outside any step (the grid's refresh of a selected command) into the
    // known store and into the state the last step reached, without a step of their own.
    void takeDrift();
    // The differences of the store from the known store, which then equals the store.
    std::vector<Change> collectChanges();
    bool record(std::string name, const ItemRef& before, const ItemRef& after, const StepFlags& flags);
    void apply(const Step& step, bool forward);

    State& state_;
    size_t maxSteps_;
    std::unique_ptr<ConfigStore> known_;  // the store as the history last saw it
    std::deque<Step> steps_;
    size_t position_ = 0;  // steps_[0, position_) are done
    long clean_ = 0;       // position at which the store matches its file; -1 for none
    int depth_ = 0;
    bool announced_ = false;  // markModified ran inside the open step
    std::string openName_;
    ItemRef openFocus_;
    StepFlags openFlags_;
    bool openModified_ = false;
    std::deque<std::string> texts_;  // a deque keeps the texts in place for the views below
    std::unordered_map<std::string_view, uint32_t> textIds_;
};

}  // namespace tk880
