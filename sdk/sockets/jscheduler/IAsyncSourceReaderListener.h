// What a consumer of an IAsyncSourceReader implements to learn that a read which answered 2024 may
// now succeed. Held weakly by the reader; called on the reader's scheduler thread.
#pragma once

#include <memory>

namespace sockets::jscheduler {

class IAsyncSourceReaderListener {
public:
    virtual ~IAsyncSourceReaderListener() = default;

    // Data (or the end, or a failure) arrived after a read answered 2024: read again.
    virtual void handleDataAvailable() = 0;
};

using IAsyncSourceReaderListenerPtr = std::shared_ptr<IAsyncSourceReaderListener>;

}  // namespace sockets::jscheduler
