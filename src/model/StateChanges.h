#pragma once
// The one door every change of the configuration goes through. An edit sets Modified; every
// change, edit or not, tells the listeners once, so the window's command enables follow the
// state instead of polling it. The undo record hooks in at markModified.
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

class StateChanges {
public:
    using Listener = std::function<void(StateChange)>;

    // Returns an id for unsubscribe.
    int subscribe(Listener listener);
    void unsubscribe(int id);
    void notify(StateChange change) const;

private:
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
};

// An edit of the configuration: sets Modified and tells the listeners.
void markModified(State& state);
// The configuration now matches its file or is new: clears Modified and tells the listeners.
void markUnmodified(State& state);
// A flag the commands follow changed without an edit.
void notifyChanged(State& state);

}  // namespace tk880
