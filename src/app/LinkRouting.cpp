#include "LinkRouting.h"

#include "CHalyardApp.h"

namespace tk880 {

namespace {
bool ethernetMode(const ModelState& model)
{
    return model.isEthernetGateway();
}
}  // namespace

void routeDownload(CHalyardApp& app)
{
    if (ethernetMode(app.state().model))
        ethernetDownload(app);
    else
        serialDownload(app);
}

void routeUpload(CHalyardApp& app)
{
    if (ethernetMode(app.state().model))
        ethernetUpload(app);
    else
        serialUpload(app);
}

}  // namespace tk880
