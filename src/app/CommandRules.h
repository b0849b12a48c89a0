#pragma once
// When each command is enabled. Decided from the model state and the shared flags only, so the
// menus, the toolbar and the context menu all agree, and tests need no window.

#include "model/State.h"

namespace tk880 {

// What the enable rules need beyond the state: the copy-and-paste state of the tree's context
// menu, decided by whoever holds the node clipboard, and the undo history's.
struct CommandContext {
    bool canCopyNode = false;
    bool canPasteNode = false;
    // A step to take back or do again, and no in-place editor open.
    bool canUndo = false;
    bool canRedo = false;
    // The editor's enables of "增加节点", "删除节点", "增加命令" and "删除命令".
    bool canAddNode = false;
    bool canDeleteNode = false;
    bool canAddCommand = false;
    bool canDeleteCommand = false;
};

bool commandEnabled(int id, const State& state, const CommandContext& context = {});

}  // namespace tk880
