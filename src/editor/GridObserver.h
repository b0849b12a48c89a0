#pragma once
// Told about every change of a PropertyGridModel, so the grid widget can mirror it.

namespace tk880 {

class GridObserver {
public:
    virtual ~GridObserver() = default;
    // Every cell may have changed (a selection or a clear).
    virtual void gridReset() {}
    // One cell's text or shading changed.
    virtual void cellChanged(int /*row*/, int /*column*/) {}
    virtual void descriptionChanged() {}
};

}  // namespace tk880
