/*
 * Passes each change on in a fixed order: the flag first, then the undo recorder if there is one,
 * and the listeners last, so a listener sees the finished state.
 */
#include "StateChanges.h"

#include "State.h"

#include <algorithm>

namespace tk880 {

int StateChanges::subscribe(Listener listener)
{
    // Ids only count up, so an old id cannot hit a later subscriber.
    const int id = nextId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void StateChanges::unsubscribe(int id)
{
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [id](const auto& entry) { return entry.first == id; }),
                     listeners_.end());
}

void StateChanges::notify(StateChange change) const
{
    // A copy, so a listener may unsubscribe while it is told.
    const auto listeners = listeners_;
    // A listener removed during this loop is still told of this change.
    for (const auto& entry : listeners)
        entry.second(change);
}

void markModified(State& state)
{
    state.flags.modified = true;
    // Modified is already set here; only the notification waits for the edit step to close.
    if (EditRecorder* recorder = state.changes.recorder(); recorder && !recorder->edited())
        return;
    state.changes.notify(StateChange::Edit);
}

void markUnmodified(State& state)
{
    state.flags.modified = false;
    if (EditRecorder* recorder = state.changes.recorder())
        recorder->saved();
    state.changes.notify(StateChange::Document);
}

void notifyChanged(State& state)
{
    state.changes.notify(StateChange::Flags);
}

void clearEditHistory(State& state)
{
    if (EditRecorder* recorder = state.changes.recorder())
        recorder->cleared();
    state.changes.notify(StateChange::Flags);
}

}  // namespace tk880
