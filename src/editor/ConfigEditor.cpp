#include "ConfigEditor.h"

#include "model/State.h"
#include "model/StoreTexts.h"

namespace tk880 {

ConfigEditor::ConfigEditor(State& state) : state_(state)
{
    tree_.addObserver(this);
}

ConfigEditor::~ConfigEditor()
{
    tree_.removeObserver(this);
}

void ConfigEditor::rebuildRoots()
{
    tree_.rebuildRoots(state_.model, state_.flags);
    notifyChanged(state_);
}

void ConfigEditor::rebuildAll()
{
    tree_.rebuildAll(state_.model, state_.flags, state_.store());
    notifyChanged(state_);
}

void ConfigEditor::rebuildAllKeepingPlace()
{
    tree_.rebuildAllKeepingPlace(state_.model, state_.flags, state_.store());
    notifyChanged(state_);
}

void ConfigEditor::firstViewUpdate()
{
    SharedFlags& flags = state_.flags;
    if (!flags.storeFilled) {
        state_.store().reset(state_.model, flags);
        std::string& busType = state_.store().fieldbus[FieldbusField::BusType];
        switch (state_.model.deviceType) {
        case 0:
            busType = text::kDeviceNet;
            break;
        case 1:
        case 3:
        case 4:
        case 5:
            busType = text::kProfibus;
            break;
        default:
            break;
        }
        // The defaults never run port 0 as a Modbus TCP slave. Left as the previous configuration
        // had it, the flag would keep the conflict check and the automatic addresses disabled in
        // a fresh master configuration until some later Rebuild all.
        flags.tcpSlaveActive = state_.store().ports[0][Slot::Protocol] == text::kTcpSlave;
        rebuildRoots();
    }
    flags.canAddNode = flags.canDeleteNode = flags.canAddCommand = flags.canDeleteCommand = false;
    grid_.clear();
    flags.uploadFilled = false;
}

void ConfigEditor::selectItem(ItemId id)
{
    tree_.select(id);
}

void ConfigEditor::showSelection()
{
    const ItemId selected = tree_.selected() != kNoItem ? tree_.selected() : tree_.firstRoot();
    if (selected != kNoItem)
        tree_.select(selected, true);
}

void ConfigEditor::selectionChanged(ItemId id)
{
    if (id != kNoItem)
        grid_.select(state_, tree_.identify(id));
}

}  // namespace tk880
