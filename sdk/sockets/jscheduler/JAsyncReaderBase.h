// The common base of the source readers: keeps the block a user attaches to a reader. The other
// operations of IAsyncSourceReader are the subclasses' own. Scheduler thread only.
#pragma once

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jscheduler/IAsyncSourceReader.h"

namespace sockets::jscheduler {

class JAsyncReaderBase : public IAsyncSourceReader {
public:
    // A copy of the attached block, with its secure flag; 2008 when the attached block is empty.
    QDResult getAttachedData(QDMemBlock& out) override;
    // The attached block becomes a copy of data, with its secure flag.
    QDResult setAttachedData(const QDMemBlock& data) override;

private:
    QDMemBlock attached_;  // empty until set
};

}  // namespace sockets::jscheduler
