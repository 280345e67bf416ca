// What the two input drivers share: the frame parser, the data source it fills, the layer below,
// the refill loop that reads the layer below into the parser's block while nothing is queued, and the
// assembly of the pipeline behind the drivers' create functions. The drivers differ in how a read
// takes from the data source: one whole message, or bytes across frames.
//
// Owns the parser (which owns the frame dispatcher) and the data source; shares the layer below.
// Used on the socket's scheduler thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/websocket/IWebSocketInputDataFrameHandler.h"
#include "sockets/jinet/websocket/IWebSocketInputDataSource.h"
#include "sockets/jinet/websocket/IWebSocketInputDriver.h"
#include "sockets/jinet/websocket/IWebSocketInputErrorHandler.h"
#include "sockets/jinet/websocket/IWebSocketKeepAliveAgent.h"
#include "sockets/jinet/websocket/IWebSocketShutdownHandler.h"
#include "sockets/jinet/websocket/JWebSocketAllocation.h"
#include "sockets/jinet/websocket/JWebSocketFrameParser.h"
#include "sockets/jinet/websocket/JWebSocketInputFrameDispatcher.h"
#include "sockets/jscheduler/JSocketFilter.h"

namespace sockets::jinet {

class JWebSocketInputDriverBase : public IWebSocketInputDriver {
protected:
    // Only assemble can name it, so only assemble makes drivers.
    struct CreateTag {};

public:
    // Inherited by the drivers, for assemble alone.
    JWebSocketInputDriverBase(CreateTag, std::shared_ptr<JWebSocketFrameParser> parser,
                              IWebSocketInputDataSourcePtr source);

    void setNext(const jscheduler::JSocketFilterPtr& next) override;
    void shutdownInput() override;
    QDResult discardInput() override;

protected:
    // The pipeline behind a driver, from the dispatcher on: the dispatcher over the error handler,
    // the keep-alive agent, the data frame handler and (weakly) the shutdown handler; the parser over
    // the dispatcher; the Driver over the parser and the source. 2004 "Error
    // returned" when anything cannot be allocated, out then untouched.
    template <typename Driver>
    static QDResult assemble(bool binary, const IWebSocketKeepAliveAgentPtr& keepAliveAgent,
                             const IWebSocketShutdownHandlerPtr& shutdownHandler,
                             const IWebSocketInputErrorHandlerPtr& errorHandler,
                             const IWebSocketInputDataFrameHandlerPtr& dataFrameHandler,
                             const IWebSocketInputDataSourcePtr& source, IWebSocketInputDriverPtr& out);

    // While the data source holds nothing: reads the layer below into the parser's space and parses
    // what came; the end of the stream (2014 below) goes to the parser, which queues the abnormal
    // end. 2000 once an entry is queued; else the layer below's other failure as it is (2024
    // included). 2035 before setNext. buffer and size: where the reader takes bytes to next (null
    // and 0 for none); the payload of a large data frame that fits there is received in place, and
    // read on from below until it is whole or nothing more comes, since only a whole one is delivered.
    QDResult refill(uint8_t* buffer, uint64_t size);
    IWebSocketInputDataSource& source() { return *_source; }

private:
    std::shared_ptr<JWebSocketFrameParser> _parser;  // fills the data source
    IWebSocketInputDataSourcePtr _source;            // what reads take from
    jscheduler::JSocketFilterPtr _next;              // the layer below; null until setNext
};

template <typename Driver>
QDResult JWebSocketInputDriverBase::assemble(bool binary, const IWebSocketKeepAliveAgentPtr& keepAliveAgent,
                                             const IWebSocketShutdownHandlerPtr& shutdownHandler,
                                             const IWebSocketInputErrorHandlerPtr& errorHandler,
                                             const IWebSocketInputDataFrameHandlerPtr& dataFrameHandler,
                                             const IWebSocketInputDataSourcePtr& source,
                                             IWebSocketInputDriverPtr& out) {
    std::shared_ptr<JWebSocketInputFrameDispatcher> dispatcher;
    QD_RETURN_IF_ERROR(makeWebSocketShared(dispatcher, errorHandler, keepAliveAgent, dataFrameHandler,
                                           std::weak_ptr<IWebSocketShutdownHandler>(shutdownHandler)));
    std::shared_ptr<JWebSocketFrameParser> parser;
    QD_RETURN_IF_ERROR(makeWebSocketShared(parser, binary, dispatcher));
    std::shared_ptr<Driver> driver;
    QD_RETURN_IF_ERROR(makeWebSocketShared(driver, CreateTag{}, parser, source));
    out = std::move(driver);
    return QDError::eNoError;
}

}  // namespace sockets::jinet
