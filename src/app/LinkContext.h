#pragma once
// What the configuration links keep for the whole run, owned by the application: the gateway the
// last search chose (`EthernetTarget`), the link jobs that outlive their dialog and the frame log
// every link dialog records its session into.

#include "ethernet/EthernetTarget.h"

#include "link/FrameLog.h"
#include "link/JobKeeper.h"
#include "link/ui/UiPost.h"

namespace tk880 {

struct LinkContext {
    EthernetTarget ethernetTarget;
    link::FrameLog frameLog;
    link::JobKeeper lingeringJobs{link::uiPost()};
};

}  // namespace tk880
