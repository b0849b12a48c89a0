#pragma once
// What the configuration links keep for the whole run, owned by the application: the gateway the
// last search chose (`EthernetTarget`) and the link jobs that outlive their dialog.

#include "ethernet/EthernetTarget.h"

#include "link/JobKeeper.h"
#include "link/ui/UiPost.h"

namespace tk880 {

struct LinkContext {
    EthernetTarget ethernetTarget;
    link::JobKeeper lingeringJobs{link::uiPost()};
};

}  // namespace tk880
