#include "LinkRouting.h"

#include "CHalyardApp.h"

namespace tk880 {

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
    if (!link)
        return;
    if (*link == GuiPrompter::UploadLink::Serial)
        serialUpload(app);
    else
        ethernetUpload(app);
}

}  // namespace tk880
