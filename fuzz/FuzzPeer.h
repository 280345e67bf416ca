// The fuzz input as bytes from a peer: a fake lower filter that holds them, hands them out in pieces
// of at most a given size and then reports the peer's close, and a simple HTTP exchange read over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "sockets/jhttp/IHttpListener.h"
#include "sockets/jhttp/JSimpleHttpCoordinator.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/JSocket.h"
#include "sockets/jscheduler/JSocketSimpleManager.h"
#include "sockets/jscheduler/testing/JFakeLowerFilter.h"

namespace fuzz {

inline std::shared_ptr<sockets::jscheduler::JFakeLowerFilter> makePeerFilter(
    const uint8_t* data, size_t size, size_t chunk = std::numeric_limits<size_t>::max()) {
    auto lower = std::make_shared<sockets::jscheduler::JFakeLowerFilter>();
    lower->feed(std::vector<uint8_t>(data, data + size));
    lower->endInput();
    lower->setReadChunk(chunk);
    return lower;
}

// Sends "GET <uri>" and reads the peer's answer; every byte is there at once, so the listener hears
// inside this call.
inline void runHttpExchange(sockets::jscheduler::JScheduler& scheduler,
                            std::shared_ptr<sockets::jscheduler::JFakeLowerFilter> lower, const char* uri,
                            sockets::jhttp::IHttpListener& listener) {
    auto socket = std::make_shared<sockets::jscheduler::JSocket>();
    socket->pushFilter(std::move(lower));
    auto manager = std::make_shared<sockets::jscheduler::JSocketSimpleManager>();
    manager->setSocket(socket);

    sockets::jhttp::JSimpleHttpCoordinatorPtr coordinator;
    check(sockets::jhttp::JSimpleHttpCoordinator::create(coordinator).getCode() == QDError::eNoError,
          "no coordinator");
    coordinator->setSocketManager(manager);
    coordinator->setListener(&listener);
    coordinator->getRequest().setMethod("GET");
    coordinator->getRequest().setUri(uri);
    coordinator->start(&scheduler, 0xFFFFFFFF);
}

}  // namespace fuzz
