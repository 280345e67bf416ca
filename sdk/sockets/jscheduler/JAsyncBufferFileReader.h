// The buffer reader of a file upload: hands the file out in buffer-sized pieces and refuses to go on
// once the file was modified after it was opened, so that a body is never stitched together from
// two versions of a file. The file is read ahead 32 KiB at a time, so that a piece costs the system
// only the look at its modification time. Owns its file; called on the stream retriever's thread,
// one at a time.
#pragma once

#include <cstdint>

#include "qdrt/core/QDNoncopyable.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/file/QDFile.h"
#include "qdrt/file/QDFileTime.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/IAsyncBufferReader.h"

namespace sockets::jscheduler {

class JAsyncBufferFileReader : public IAsyncBufferReader, private QDNoncopyable {
public:
    JAsyncBufferFileReader() = default;
    // Closes the file.
    ~JAsyncBufferFileReader() override;

    // Takes the file's modification time, then opens the existing file for reading; either failure
    // is passed up (2008 for a missing file).
    QDResult open(const QDString& path);

    // The open file's size; 2020 when not open.
    QDResult getSize(uint64_t* size) override;
    // Up to the buffer's capacity of the next bytes; 2014 once nothing is left. 2029 "File modified
    // while being uploaded" when the modification time differs from the one taken at open; 2020
    // when not open.
    QDResult read(const JAsyncBufferPtr& buffer) override;
    // Back to the first byte; 2020 when not open.
    QDResult rewind() override;
    // Closes the file; 2000.
    QDResult close() override;

private:
    QDString path_;                // of the file; set by open
    QDFile file_;                  // open between open and close
    QDFileTime modificationTime_;  // taken at open
    bool open_ = false;
    bool atEnd_ = false;  // the last read met the end of the file
};

}  // namespace sockets::jscheduler
