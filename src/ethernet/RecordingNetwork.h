#pragma once
// A Network that records every datagram and stream chunk its sockets send and receive into a
// session of the frame log, with the verdicts only the socket's side can give: the answer's
// code against the request's, the sender against the address asked, a wait that passed with
// nothing. Every call goes to the real socket first and is recorded after, so a session's
// timing is the same with recording on or off.

#include "Transport.h"

#include "link/FrameLog.h"

#include <memory>

namespace tk880 {

class RecordingNetwork : public Network {
public:
    // Datagrams to or from `monitorPort` belong to the monitor, the others to the search; a null
    // session records nothing and hands out the inner sockets as they are.
    RecordingNetwork(Network& inner, link::FrameLog& log, std::shared_ptr<link::SessionLog> session,
                     uint16_t monitorPort);

    std::unique_ptr<DatagramSocket> openDatagram() override;
    std::unique_ptr<StreamSocket> openStream() override;
    std::vector<NetworkInterface> interfaces() override { return inner_.interfaces(); }
    void cancel() override { inner_.cancel(); }
    void interruptReceives() override { inner_.interruptReceives(); }

private:
    Network& inner_;
    link::FrameLog& log_;
    std::shared_ptr<link::SessionLog> session_;
    uint16_t monitorPort_;
};

}  // namespace tk880
