#include "LinkRouting.h"

#include "CHalyardApp.h"
#include "CHalyardView.h"
#include "CMainFrame.h"

#include "serial/PortSettings.h"
#include "serial/SerialUpload.h"
#include "serial/ui/CDConfig.h"
#include "serial/ui/CDownload.h"

namespace tk880 {

namespace {

const char* const kRemoteConfigForbidden = "远程配置被禁止，请检查本地拨码开关的状态!";

// A successful upload becomes the configuration: a new, unsaved document (without the model dialog or
// any question, which were settled before the upload began), the store reset and filled from
// the gateway, DeviceType the gateway's, the whole tree rebuilt.
void applyUpload(CHalyardApp& app, const serial::UploadTables& tables)
{
    State& state = app.state();
    state.flags.uploadFilled = true;
    app.newDocument();
    serial::decodeUpload(tables, state);
    // The uploaded configuration is in no file yet: it counts as changed (set before the
    // rebuild, so the fresh undo history has no saved state to go back to).
    state.flags.modified = true;
    if (CHalyardView* view = app.view()) {
        view->editor().rebuildRoots();
        view->editor().rebuildAll();
    }
    // DeviceType may have changed: the commands' enables follow.
    markModified(state);
}

}  // namespace

void serialDownload(CHalyardApp& app)
{
    State& state = app.state();
    if (!state.flags.remoteConfigAllowed) {
        app.prompter().inform(kRemoteConfigForbidden, {}, PromptIcon::Warning);
        return;
    }
    serial::CDownload::ReadBack readBack;
    if (readBackAfterDownload(app.settings()))
        readBack = [&app](const serial::UploadTables& tables) {
            State scratch;
            scratch.model = app.state().model;
            scratch.store().reset(scratch.model, scratch.flags);
            serial::decodeUpload(tables, scratch);
            return readBackVerdict(app, scratch.snapshot(), LinkKind::Serial);
        };
    serial::CDownload::run(state, app.prompter(), app.mainFrame(), byteCountUndoStep(app),
                           std::move(readBack), &linkFrameLog(app));
}

void serialUpload(CHalyardApp& app)
{
    serial::CDUpload::Hooks hooks;
    hooks.mayReplace = [&app] { return app.saveModified(); };
    hooks.apply = [&app](const serial::UploadTables& tables) { applyUpload(app, tables); };
    hooks.frameLog = &linkFrameLog(app);
    serial::CDUpload::run(app.state(), app.prompter(), std::move(hooks), app.mainFrame());
}

void serialRead(CHalyardApp& app, const GatewayRead& read)
{
    serial::CDUpload::Hooks hooks;
    hooks.mayReplace = [] { return true; };  // nothing is replaced
    hooks.frameLog = &linkFrameLog(app);
    hooks.apply = [&app, &read](const serial::UploadTables& tables) {
        State scratch;
        scratch.model = app.state().model;
        scratch.store().reset(scratch.model, scratch.flags);
        serial::decodeUpload(tables, scratch);
        read(scratch.snapshot(), LinkKind::Serial);
    };
    serial::CDUpload::run(app.state(), app.prompter(), std::move(hooks), app.mainFrame());
}

void serialSettings(CHalyardApp& app)
{
    serial::showSerialSettings(app.state().serialLink, app.state().model.deviceType, app.mainFrame());
}

void serialFirstViewUpdate(CHalyardApp& app)
{
    State& state = app.state();
    serial::refillPortList(state.serialLink, state.model.deviceType, serial::findComPorts());
}

}  // namespace tk880
