#pragma once
// The real Network: BSD sockets with the options the gateways' protocol asks for.

#include "Transport.h"

#include <mutex>
#include <set>

namespace tk880 {

class PosixNetwork : public Network {
public:
    PosixNetwork() = default;
    ~PosixNetwork() override;
    PosixNetwork(const PosixNetwork&) = delete;
    PosixNetwork& operator=(const PosixNetwork&) = delete;

    std::unique_ptr<DatagramSocket> openDatagram() override;
    std::unique_ptr<StreamSocket> openStream() override;
    std::vector<NetworkInterface> interfaces() override;
    void cancel() override;
    void interruptReceives() override;
    bool isCancelled() const;
    bool receivesInterrupted() const;

    // The sockets register themselves so that cancel() can reach them from another thread.
    bool track(int fd);
    void closeTracked(int fd);

private:
    mutable std::mutex mutex_;
    std::set<int> open_;
    bool cancelled_ = false;
    bool interrupted_ = false;
};

}  // namespace tk880
