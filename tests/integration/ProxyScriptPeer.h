// Test helper: a proxy script served over HTTP by a loopback peer, to each of the first four
// connections (a discovery run may fetch it more than once), and the address that names it. For the
// integration tests only.
#pragma once

#include <string>

#include "peers/http/ScriptedHttpPeer.h"

namespace qdtest {

class ProxyScriptPeer {
public:
    explicit ProxyScriptPeer(const std::string& script)
        : peer_({peers::respondWith(response(script), {}, true),
                 peers::respondWith(response(script), {}, true),
                 peers::respondWith(response(script), {}, true),
                 peers::respondWith(response(script), {}, true)}) {}

    // 0 when the peer could not listen.
    uint16_t port() const { return peer_.port(); }
    std::string url() const {
        return "http://" + peer_.host() + ":" + std::to_string(peer_.port()) + "/proxy.pac";
    }

private:
    static std::string response(const std::string& script) {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(script.size()) + "\r\n\r\n" + script;
    }

    peers::ScriptedHttpPeer peer_;
};

}  // namespace qdtest
