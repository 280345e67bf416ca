// The buffer writer of a file download: writes every buffer's payload to the file, pushing it to the
// system at each write so that a failure (a full disk) is reported by the write that met it and never
// lost in a close nobody can answer. A download that received nothing leaves no empty file behind.
// Owns its file; called on the input-stream submitter's worker thread, one at a time.
#pragma once

#include <cstdint>

#include "qdrt/core/QDNoncopyable.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/file/QDFile.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/IAsyncBufferWriter.h"

namespace sockets::jscheduler {

class JAsyncBufferFileWriter : public IAsyncBufferWriter, private QDNoncopyable {
public:
    JAsyncBufferFileWriter() = default;
    // Closes the file, and removes it when nothing was written to it.
    ~JAsyncBufferFileWriter() override;

    // Creates the file, or empties an existing one, for writing; a failure is passed up.
    QDResult open(const QDString& path);

    // Writes the whole payload and consumes what was written, its count in *written. A failed write
    // is passed up; 2015 "File write failed to write entire chunk" when bytes are left.
    QDResult write(const JAsyncBufferPtr& buffer, uint64_t* written) override;

private:
    QDString path_;              // set by a successful open; empty before
    QDFile file_;                // open from open to destruction
    uint64_t bytesWritten_ = 0;  // by successful writes
};

}  // namespace sockets::jscheduler
