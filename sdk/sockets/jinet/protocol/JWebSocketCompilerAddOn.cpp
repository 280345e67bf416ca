/*
 * Wraps a base spec compiler. The protocol id and name pass through from the base, and a compiled
 * plan is the base's stages followed by one WebSocket connector built from the values fixed at
 * construction. Every method needs setBaseCompiler called first.
 */
#include "sockets/jinet/protocol/JWebSocketCompilerAddOn.h"

#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/protocol/JPlanBuilder.h"

namespace sockets::jinet {

JWebSocketCompilerAddOn::JWebSocketCompilerAddOn(const QDString& host, const QDString& path,
                                                 const QDString& subProtocol,
                                                 const jhttp::JHttpHeaderList& headers, bool messageMode,
                                                 bool binaryFrames,
                                                 IWebSocketHandshakeAdvisoryListenerPtr observer)
    : host_(host),
      path_(path),
      subProtocol_(subProtocol),
      headers_(headers),
      messageMode_(messageMode),
      binaryFrames_(binaryFrames),
      observer_(std::move(observer)) {}

uint32_t JWebSocketCompilerAddOn::getProtocolId() const {
    // Requires a non-null base, so calling this before setBaseCompiler breaks the requirement.
    QD_REQUIRE(base_ != nullptr);
    return base_->getProtocolId();
}

const char* JWebSocketCompilerAddOn::getProtocolName() const {
    QD_REQUIRE(base_ != nullptr);
    return base_->getProtocolName();
}

QDResult JWebSocketCompilerAddOn::compileSpec(const JPlanBuilder& builder) {
    QD_REQUIRE(base_ != nullptr);
    // Returns at once on a base failure, so the WebSocket stage is never appended after a broken
    // base plan.
    QD_RETURN_IF_ERROR(base_->compileSpec(builder));
    builder.appendWebSocketConnector("WebSocket", host_, path_, subProtocol_, headers_, messageMode_,
                                     binaryFrames_, observer_);
    // The builder's check of the finished plan gives the result.
    return builder.checkPlan();
}

}  // namespace sockets::jinet
