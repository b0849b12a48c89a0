/*
 * Decides whether a command id is enabled by switching to one flag of the caller's context or to a
 * test on the model and the shared flags, keeping nothing between calls.
 */
#include "CommandRules.h"

#include "CommandTable.h"

namespace tk880 {

bool commandEnabled(int id, const State& state, const CommandContext& context)
{
    const int type = state.model.deviceType;
    const SharedFlags& flags = state.flags;
    switch (id) {
    case cmd::AddNode:
    case cmd::ContextAddNode: return context.canAddNode;
    case cmd::DeleteNode:
    case cmd::ContextDeleteNode: return context.canDeleteNode;
    case cmd::AddCommand:
    case cmd::ContextAddCommand: return context.canAddCommand;
    case cmd::DeleteCommand:
    case cmd::ContextDeleteCommand: return context.canDeleteCommand;
    case cmd::SerialSettings: return state.model.isSerialGateway();
    case cmd::EthernetSettings: return state.model.isEthernetGateway();
    case cmd::ConflictCheck:
    case cmd::AutoAddress: return !state.model.isKvs600en() && !flags.tcpSlaveActive;
    case cmd::IoMonitor: return type == 3 || state.model.isEthernetGateway();
    case cmd::ContextCopyNode: return context.canCopyNode;
    case cmd::ContextPasteNode: return context.canPasteNode;
    case cmd::EditUndo: return context.canUndo;
    case cmd::EditRedo: return context.canRedo;
    // Table ids with no case above are enabled in every state, FileRecent, ExportCsv and Import
    // among them; an id outside the table, such as the toolbar's separator 0, gives false.
    default:
        // New, Open, Save, Save As, Exit, Upload, Download, Export, Help and About.
        return findCommand(id) != nullptr;
    }
}

}  // namespace tk880
