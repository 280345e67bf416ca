// The compiler of WebSocket connections: the base protocol's plan (HTTPS: the connection, then
// TLS), then the WebSocket handshake with the texts, fields and framing options given at
// construction. The WebSocket connect binder makes one per connection and sets the base compiler
// once, before the first compile. Points at the base compiler, which outlives it; shares the
// handshake observer. Immutable after setBaseCompiler; scheduler thread of the caller.
#pragma once

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/JHttpHeaderList.h"
#include "sockets/jinet/connect/IWebSocketHandshakeAdvisoryListener.h"
#include "sockets/jinet/protocol/ISpecCompiler.h"

namespace sockets::jinet {

class JWebSocketCompilerAddOn : public ISpecCompiler {
public:
    // The handshake's host, resource path, sub-protocol (sent when not empty) and extra fields;
    // the two framing options for the WebSocket filter; the observer of the handshake's response.
    // No base compiler yet.
    JWebSocketCompilerAddOn(const QDString& host, const QDString& path, const QDString& subProtocol,
                            const jhttp::JHttpHeaderList& headers, bool messageMode, bool binaryFrames,
                            IWebSocketHandshakeAdvisoryListenerPtr observer);
    JWebSocketCompilerAddOn(const JWebSocketCompilerAddOn&) = delete;
    JWebSocketCompilerAddOn& operator=(const JWebSocketCompilerAddOn&) = delete;

    // Not owned.
    void setBaseCompiler(ISpecCompiler* compiler) { base_ = compiler; }
    bool hasBaseCompiler() const { return base_ != nullptr; }

    // The base compiler's; a base compiler must be set.
    uint32_t getProtocolId() const override;
    const char* getProtocolName() const override;

    // The base compiler's plan, then "WebSocket". The base's failure is handed up with "Error
    // returned" and nothing more is added; otherwise the builder's check.
    QDResult compileSpec(const JPlanBuilder& builder) override;

private:
    ISpecCompiler* base_ = nullptr;  // not owned; null until set
    const QDString host_;
    const QDString path_;
    const QDString subProtocol_;
    const jhttp::JHttpHeaderList headers_;
    const bool messageMode_;
    const bool binaryFrames_;
    const IWebSocketHandshakeAdvisoryListenerPtr observer_;  // may be empty
};

}  // namespace sockets::jinet
