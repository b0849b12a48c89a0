// The Tools commands of the Ethernet link (DeviceType 4 and 5): search first, then the model
// checks and the transfer dialog; the settings dialog; the I/O monitor with its own search.

#include "LinkRouting.h"

#include "CHalyardApp.h"
#include "CHalyardDoc.h"
#include "CHalyardView.h"
#include "CMainFrame.h"
#include "GuiPrompter.h"
#include "LinkContext.h"

#include "ethernet/ImageDecoder.h"
#include "ethernet/LinkRoute.h"
#include "ethernet/ui/CEthernetConfig.h"
#include "ethernet/ui/CEthernetTransfer.h"
#include "ethernet/ui/CSearch.h"
#include "ethernet/ui/CStakeout.h"
#include "ethernet/ui/EthernetSettingsStore.h"
#include "protocol/LayoutChoice.h"

#include "editor/ConfigEditor.h"
#include "editor/TagMap.h"

namespace tk880 {

namespace {

EthernetTarget& ethernetTarget(CHalyardApp& app)
{
    return app.links().ethernetTarget;
}

// The search dialog; the chosen row, or nothing for Cancel.
std::optional<CEquipment> searchGateway(CHalyardApp& app, const EthernetSettings& settings)
{
    CSearch search(settings, ethernetTarget(app), app.state().flags, app.mainFrame());
    search.setFrameLog(linkFrameLog(app));
    if (search.exec() != QDialog::Accepted || !search.chosen())
        return std::nullopt;
    return search.chosen();
}

// A gateway found outside this machine's subnets is still tried, but the user hears first why
// that will fail and what to change.
void warnOutsideSubnets(CHalyardApp& app)
{
    if (auto notice = outsideSubnetsNotice(ethernetTarget(app)))
        app.prompter().inform(*notice, kRouteCaption, PromptIcon::Warning);
}

}  // namespace

void restoreEthernetChoice(CHalyardApp& app)
{
    loadEthernetTarget(app.settings(), ethernetTarget(app));
}

void ethernetDownload(CHalyardApp& app)
{
    const EthernetSettings settings = loadEthernetSettings(app.settings());
    const auto row = searchGateway(app, settings);
    if (!row)
        return;
    const std::string* model = &row->model;
    State& state = app.state();
    GuiPrompter& prompter = app.prompter();
    // The configuration goes where the answer came from; a gateway that names another address
    // is asked about first.
    if (auto question = otherAddressQuestion(*row);
        question && !prompter.confirmYesNo(*question, kRouteCaption, PromptIcon::Question))
        return;
    if (!state.flags.remoteConfigAllowed) {
        prompter.inform(kRemoteConfigForbiddenText, {}, PromptIcon::Warning);
        return;
    }
    if (auto mismatch = downloadModelMismatch(state.model, *model)) {
        prompter.inform(*mismatch, kRouteCaption, PromptIcon::Warning);
        return;
    }
    warnOutsideSubnets(app);
    CEthernetDownload download(state, ethernetTarget(app), settings, prompter, app.mainFrame());
    download.setFrameLog(linkFrameLog(app));
    download.setByteCountStep(byteCountUndoStep(app));
    download.setTargetModel(*model);
    if (readBackAfterDownload(app.settings())) {
        download.setReadBack(
            [&app, firmware = ethernetTarget(app).firmwareText](const std::vector<uint8_t>& answer) {
                ConfigSnapshot scratch;
                scratch.model = app.state().model;
                scratch.store().reset(scratch.model, scratch.flags);
                decodeUploadAnswer(scratch, firmware, answer.data(), answer.size());
                return readBackVerdict(app, scratch, linkKindFor(scratch.model, firmware));
            });
    }
    download.exec();
}

void ethernetUpload(CHalyardApp& app)
{
    // The upload replaces the configuration: unsaved changes are offered for saving first.
    if (!app.saveModified())
        return;
    const EthernetSettings settings = loadEthernetSettings(app.settings());
    const auto row = searchGateway(app, settings);
    if (!row)
        return;
    const std::string* model = &row->model;
    State& state = app.state();
    GuiPrompter& prompter = app.prompter();
    const UploadRoute route = uploadRoute(state.model, *model);
    if (route.question &&
        !prompter.confirmYesNo(*route.question, route.routeCaption ? kRouteCaption : kAppTitle,
                               PromptIcon::Question))
        return;
    warnOutsideSubnets(app);
    const EthernetTarget target = ethernetTarget(app);
    // The mode switch, the store reset and the decoded answer are applied together, and only
    // once the answer passed its checks: a failed or closed upload changes nothing.
    CEthernetUpload* dialog = nullptr;
    auto apply = [&app, &state, &dialog, route,
                  firmware = target.firmwareText](const std::vector<uint8_t>& answer) {
        ConfigSnapshot next = state.snapshot();
        if (route.switchTo)
            applyModeSwitch(next, *route.switchTo);
        decodeUploadAnswer(next, firmware, answer.data(), answer.size());
        state.restore(next);
        // The gateway's configuration is a new, untitled document, as after a serial upload:
        // Save must not put it over the project file that was open before. It is in no file
        // yet, so it counts as changed and closing, New or Open ask before it is lost.
        app.document().reset();
        state.flags.modified = true;
        ConfigEditor& editor = app.view()->editor();
        editor.rebuildRoots();
        editor.rebuildAll();
        markModified(state);
        if (auto note = uploadCommandNote(state, answer.data(), answer.size()))
            dialog->addStatusLine(*note);
    };
    CEthernetUpload upload(target, settings, prompter, apply, app.mainFrame());
    upload.setFrameLog(linkFrameLog(app));
    upload.setTargetModel(*model);
    dialog = &upload;
    upload.exec();
}

void ethernetRead(CHalyardApp& app, const GatewayRead& read)
{
    const EthernetSettings settings = loadEthernetSettings(app.settings());
    const auto row = searchGateway(app, settings);
    if (!row)
        return;
    const State& state = app.state();
    GuiPrompter& prompter = app.prompter();
    const UploadRoute route = uploadRoute(state.model, row->model);
    if (route.question && !prompter.askYesNo(*route.question, route.routeCaption ? kRouteCaption : kAppTitle,
                                             PromptIcon::Question))
        return;
    const EthernetTarget target = ethernetTarget(app);
    // A fresh configuration of the document's mode takes the answer, as an upload would.
    auto apply = [&state, &read, route, firmware = target.firmwareText](const std::vector<uint8_t>& answer) {
        ConfigSnapshot scratch;
        scratch.model = state.model;
        scratch.store().reset(scratch.model, scratch.flags);
        if (route.switchTo)
            applyModeSwitch(scratch, *route.switchTo);
        decodeUploadAnswer(scratch, firmware, answer.data(), answer.size());
        read(scratch, linkKindFor(scratch.model, firmware));
    };
    CEthernetUpload upload(target, settings, prompter, apply, app.mainFrame());
    upload.setFrameLog(linkFrameLog(app));
    upload.exec();
}

void ethernetSettings(CHalyardApp& app)
{
    CEthernetConfig config(ethernetTarget(app), &app.settings(), app.mainFrame());
    config.exec();
}

void ioMonitor(CHalyardApp& app)
{
    const EthernetSettings settings = loadEthernetSettings(app.settings());
    std::string address;
    if (app.state().model.isEthernetGateway()) {
        if (!searchGateway(app, settings))
            return;
        address = ethernetTarget(app).targetAddress;
        warnOutsideSubnets(app);
    }
    CStakeout monitor(address, settings, app.prompter(), app.links().lingeringJobs, app.mainFrame(), {},
                      &linkFrameLog(app));
    if (!address.empty()) {
        // The decode choices live beside the project file; an untitled document keeps them for
        // this run, and a side file that cannot be read is left as it is.
        std::string tagFile;
        TagSettings tags;
        if (!app.document().path().isEmpty()) {
            tagFile = TagSettings::pathFor(app.document().path().toStdString());
            if (auto error = tags.load(tagFile)) {
                app.prompter().inform(*error + "\n显示方式只在本次监视中有效，该文件保持不变");
                tagFile.clear();
            }
        }
        monitor.showByCommand(app.state().snapshot(), tags, tagFile);
    }
    monitor.exec();
}

}  // namespace tk880
