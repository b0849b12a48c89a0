/*
 * Chooses the link from the model at the moment of each call, so a changed device type counts at
 * once.
 */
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
    if (app.state().model.isEthernetGateway())
        ethernetUpload(app);
    else
        serialUpload(app);
}

}  // namespace tk880
