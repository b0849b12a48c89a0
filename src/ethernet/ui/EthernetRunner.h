#pragma once
// The worker runner of an Ethernet dialog: its cancel also shuts every socket of the dialog's
// network, which ends a blocked connect, send or receive at once.

#include "ethernet/PosixNetwork.h"

#include "link/ui/UiPost.h"

#include <memory>

namespace tk880 {

inline std::unique_ptr<link::WorkerRunner> makeEthernetRunner(const std::shared_ptr<PosixNetwork>& network)
{
    auto runner = std::make_unique<link::WorkerRunner>(link::uiPost());
    runner->token().onCancel([net = std::weak_ptr<PosixNetwork>(network)] {
        if (auto n = net.lock())
            n->cancel();
    });
    return runner;
}

}  // namespace tk880
