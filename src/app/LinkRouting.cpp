/*
 * Sends download and upload to the serial or the Ethernet implementation by the model of the
 * current document, and supplies what both links share. That is the undo step for rewritten byte
 * counts, the frame log with its recording switch set from the settings, and the window that shows
 * the log.
 */
#include "LinkRouting.h"

#include "CHalyardApp.h"
#include "CHalyardView.h"
#include "CMainFrame.h"
#include "LinkContext.h"

#include "editor/UndoHistory.h"
#include "link/ui/CLinkLogView.h"
#include "model/State.h"

#include <QSettings>

#include <optional>

namespace tk880 {

ByteCountStep byteCountUndoStep(CHalyardApp& app)
{
    return [&app](State& state, const std::vector<ByteCountChange>& changes) {
        // Declared outside the `if` so that the step lives until the lambda returns and spans both
        // calls below. With no view there is no editor, and the counts change without a step.
        std::optional<ConfigEditor::EditStep> step;
        if (CHalyardView* view = app.view())
            step.emplace(view->editor(), std::string(steps::kByteCounts), kNoItem);
        applyByteCountChanges(state.store(), changes);
        markModified(state);
    };
}

void routeDownload(CHalyardApp& app)
{
    if (app.state().model.isEthernetGateway())
        ethernetDownload(app);
    else
        serialDownload(app);
}

void routeUpload(CHalyardApp& app)
{
    if (!app.state().model.isEthernetGateway()) {
        serialUpload(app);
        return;
    }
    // A serially configured gateway answers no search: the serial upload is offered from the
    // Ethernet modes too, and the upload then takes the gateway's own type.
    const std::optional<GuiPrompter::UploadLink> link = app.prompter().askUploadLink();
    // No answer from the prompt ends the command before either link is touched.
    if (!link)
        return;
    if (*link == GuiPrompter::UploadLink::Serial)
        serialUpload(app);
    else
        ethernetUpload(app);
}

link::FrameLog& linkFrameLog(CHalyardApp& app)
{
    link::FrameLog& log = app.links().frameLog;
    // The setting is read on every call, so a change to it takes effect the next time the log is
    // asked for.
    log.setEnabled(app.settings().value(QStringLiteral("Diagnostics/RecordFrames"), true).toBool());
    return log;
}

void showLinkLog(CHalyardApp& app)
{
    auto* view = new link::CLinkLogView(linkFrameLog(app), app.mainFrame());
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->show();
}

}  // namespace tk880
