#include "CommandRules.h"

#include "CommandTable.h"

namespace tk880 {

bool commandEnabled(int id, const State& state, const CommandContext& context)
{
    const int type = state.model.deviceType;
    const SharedFlags& flags = state.flags;
    switch (id) {
    case cmd::AddNode:
    case cmd::ContextAddNode:
        return flags.canAddNode;
    case cmd::DeleteNode:
    case cmd::ContextDeleteNode:
        return flags.canDeleteNode;
    case cmd::AddCommand:
    case cmd::ContextAddCommand:
        return flags.canAddCommand;
    case cmd::DeleteCommand:
    case cmd::ContextDeleteCommand:
        return flags.canDeleteCommand;
    case cmd::SerialSettings:
        return type >= 0 && type <= 3;
    case cmd::EthernetSettings:
        return type == 4 || type == 5;
    case cmd::ConflictCheck:
    case cmd::AutoAddress:
        return type != 5 && !flags.tcpSlaveActive;
    case cmd::IoMonitor:
        return type == 3 || type == 4 || type == 5;
    case cmd::ContextCopyNode:
        return context.canCopyNode;
    case cmd::ContextPasteNode:
        return context.canPasteNode;
    default:
        // New, Open, Save, Save As, Exit, Upload, Download, Export, Help and About.
        return findCommand(id) != nullptr;
    }
}

}  // namespace tk880
