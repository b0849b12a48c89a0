#pragma once
// The one door every change of the configuration goes through. An edit sets Modified; every
// change, edit or not, tells the listeners once, so the window's command enables follow the
// state instead of polling it. The editor's undo history hears every edit and save here.
//
// Listeners run on the thread that makes the change: the UI thread, since a worker thread gets
// copies of what it reads and hands its result back to the UI thread to apply.

#include <functional>
#include <utility>
#include <vector>

namespace tk880 {

struct State;

enum class StateChange {
    Edit,      // the configuration was edited; Modified is set
    Document,  // a new, opened or saved configuration; Modified is clear
    Flags,     // a shared flag or the selection changed; nothing was edited
};

// What the undo history is told by the door. Headless code without an editor has none.
class EditRecorder {
public:
    virtual ~EditRecorder() = default;
    // markModified: the configuration may have changed. Returns false while an edit step is open:
    // the step tells the listeners once, when it closes.
    virtual bool edited() = 0;
    // markUnmodified: the configuration now matches its file.
    virtual void saved() = 0;
    // The configuration was replaced (new, open, upload): earlier steps no longer apply.
    virtual void cleared() = 0;
};

class StateChanges {
public:
    using Listener = std::function<void(StateChange)>;

    // Returns an id for unsubscribe.
    int subscribe(Listener listener);
    void unsubscribe(int id);
    void notify(StateChange change) const;

    // One recorder at a time; null removes it.
    void setRecorder(EditRecorder* recorder) { recorder_ = recorder; }
    EditRecorder* recorder() const { return recorder_; }

private:
    EditRecorder* recorder_ = nullptr;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
};

// An edit of the configuration: sets Modified and tells the listeners.
void markModified(State& state);
// The configuration now matches its file or is new: clears Modified and tells the listeners.
void markUnmodified(State& state);
// A flag the commands follow changed without an edit.
void notifyChanged(State& state);
// The store was filled from somewhere else than an edit (an upload): the undo history starts
// again here, so no step of the configuration before it is applied to this one.
void clearEditHistory(State& state);

}  // namespace tk880
