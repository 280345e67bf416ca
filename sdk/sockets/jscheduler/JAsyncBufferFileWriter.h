// The buffer writer of a file download: writes every buffer's payload to a temporary file beside the
// destination, pushing it to the system at each write so that a failure (a full disk) is reported by
// the write that met it, and puts the file in the destination's place only when the download is
// committed. Until then an existing destination stays as it was, and a download that is never
// committed (failed, cancelled) leaves neither the temporary file nor any change behind.
// Owns its file; written on the input-stream submitter's worker thread, one write at a time, and
// committed or discarded by its owner on another thread: the mutex keeps a write and a discard apart.
#pragma once

#include <cstdint>

#include "qdrt/core/QDNoncopyable.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/file/QDFile.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/jscheduler/IAsyncBufferWriter.h"

namespace sockets::jscheduler {

class JAsyncBufferFileWriter : public IAsyncBufferWriter, private QDNoncopyable {
public:
    // Names tried for the temporary file before giving up.
    static constexpr int kNameAttempts = 100;

    JAsyncBufferFileWriter() = default;
    // Discards what was not committed.
    ~JAsyncBufferFileWriter() override;

    // Creates the temporary file ".<name>.<six letters>" in the destination's folder, exclusively,
    // with the mode a new file of the destination would get; the destination is not touched. The file
    // layer's failure (a missing or unwritable folder) is passed up; 2009 when no free name was found.
    QDResult open(const QDString& path);

    // Writes the whole payload and consumes what was written, its count in *written. A failed write
    // is passed up; 2015 "File write failed to write entire chunk" when bytes are left.
    QDResult write(const JAsyncBufferPtr& buffer, uint64_t* written) override;

    // Closes the temporary file and renames it over the destination, which then holds exactly what
    // was written (an empty file when nothing was). A failure of either is passed up and the
    // destination stays as it was. 2035 before open, after a commit or after a discard.
    QDResult commit();
    // Closes and removes the temporary file unless it was committed; later writes fail with 2035.
    // Repeats do nothing.
    void discard();

private:
    QDThreadMutex mutex_;  // guards the members below across the worker and the owner
    QDString path_;        // the destination; set by a successful open
    QDString tempPath_;    // the temporary file; empty before open and once committed or discarded
    QDFile file_;          // open from open to commit or discard
};

}  // namespace sockets::jscheduler
