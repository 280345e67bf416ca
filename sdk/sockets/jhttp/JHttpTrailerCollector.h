// Collects the trailer fields that follow the last chunk of a chunked body, one line at a time,
// in the form of header lines: "name: value", continuation lines that start with white space, and
// an empty line that ends the trailer part. The number and total size of the fields are capped, so
// that a peer cannot make the reader hold unbounded data. Used by JHttpChunkedResponseReader on its
// scheduler thread.
#pragma once

#include <cstddef>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/JHttpHeaderList.h"

namespace sockets::jhttp {

class JHttpTrailerCollector {
public:
    // Most trailer fields kept.
    static constexpr size_t kMaxFields = 100;
    // Most bytes of trailer names and values together, continuation line ends included.
    static constexpr size_t kMaxBytes = 16384;

    // Drops a field still being assembled; the fields collected so far stay.
    void discardPending();
    // Takes one line of length bytes without its line end. The empty line adds the pending field
    // and sets complete. 2017 "Unexpected continuation header" for a continuation line with no
    // field before it, 2017 "Invalid trailer header" for a line of colons only, 2011 "Too many
    // chunk trailers" beyond kMaxFields and 2011 "Chunk trailers too big" beyond kMaxBytes.
    QDResult addLine(const char* line, size_t length, bool& complete);
    const JHttpHeaderList& getTrailers() const { return trailers_; }

private:
    // Appends the pending field when it has a name, then empties both texts.
    void flush();
    // Counts bytes against kMaxBytes; 2011 when they do not fit.
    QDResult account(size_t bytes);

    JHttpHeaderList trailers_;
    // The field being assembled; an empty name means none.
    QDString pendingName_;
    // Its value, continuation lines appended after CR LF.
    QDString pendingValue_;
    // Bytes of names and values taken so far, pending ones included.
    size_t bytes_ = 0;
};

}  // namespace sockets::jhttp
