// The handle a socket provider gives the client of one connection: cancelling it withdraws the
// connection spec acquisition and stops the connect run; the client hears nothing more. Holding it keeps the
// connection going; on the connection's scheduler thread.
#pragma once

#include <memory>

namespace sockets::jinet {

class ISocketConnector {
public:
    virtual ~ISocketConnector() = default;
    virtual void cancel() = 0;
};

using ISocketConnectorPtr = std::shared_ptr<ISocketConnector>;

}  // namespace sockets::jinet
