// Collects a response body whole in memory, read straight into its final block: an announced length
// is allocated once, an unknown one grows geometrically and is trimmed at the end. A body beyond the
// limit (the session's, 64 MiB by default) is refused before anything is allocated for it. Owned by
// its exchange request; points at the request's body reader, which lives as long as the request.
// Scheduler thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/http/HttpResponse.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemStore.h"
#include "sockets/jhttp/IHttpBodyReader.h"

namespace comm::http {

class HttpResponseBodyCollector {
public:
    // The largest body a session takes by default: 64 MiB.
    static constexpr uint64_t kDefaultBodyLimit = uint64_t{64} * 1024 * 1024;
    // The first block for a body of unknown length: 4096 bytes.
    static constexpr uint64_t kInitialCapacity = 4096;

    // limitBytes: the largest body taken.
    explicit HttpResponseBodyCollector(uint64_t limitBytes = kDefaultBodyLimit);

    // Sizes the block for the response's body, read later through reader (raw, outlives the
    // collector's reads). 2000; 2011 "HTTP response body too big" for an announced length beyond
    // the limit; 2004 when the block cannot be had; the length lookup's failure (2017) passed up.
    // A HEAD response has an empty body whatever it announces.
    QDResult begin(bool isHead, const HttpResponse& response, sockets::jhttp::IHttpBodyReader* reader);
    // Reads what the connection holds into the block. 2000 (also when the read delivered nothing or
    // failed: the exchange reports that itself); 2011 once a body of unknown length passes the
    // limit; 2004 when the block cannot grow.
    QDResult readAvailable();
    // The body is complete: a block grown for an unknown length is trimmed to the bytes read (a
    // failed trim keeps the larger buffer; the body is whole either way).
    void finish();
    // The body, never empty; shared with the success notification.
    const std::shared_ptr<QDMemStore>& getBody() const { return body_; }

private:
    // Grows the full block of a body of unknown length: 2011 past the limit, 2004 without memory.
    QDResult grow();

    const uint64_t limit_;                               // bytes; the largest body taken
    sockets::jhttp::IHttpBodyReader* reader_ = nullptr;  // not owned; null before begin
    const std::shared_ptr<QDMemStore> body_;             // never empty
    bool sizeKnown_ = false;                             // the length was announced (or the body is a HEAD's)
};

}  // namespace comm::http
