// The I/O callback of one TLS connection (held by value in it): OpenSSL reads the peer's bytes from
// the reader and writes its output to the writer that the connection binds for the length of one
// operation. Neither cursor is owned; both must outlive the binding, and clear ends it. Also keeps
// the progress flag by which the connection tells whether an OpenSSL call moved any bytes. Used
// under the connection's lock.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "sockets/linksec/stream/ILinkSecIOCallback.h"

class QDMemReader;
class QDMemWriter;

namespace linksec::stream::openssl {

class CIOCallback : public ILinkSecIOCallback {
public:
    CIOCallback() = default;
    CIOCallback(const CIOCallback&) = delete;
    CIOCallback& operator=(const CIOCallback&) = delete;

    // Binds the bytes for OpenSSL to read; null unbinds.
    void setInput(QDMemReader* input) { input_ = input; }
    // Binds where OpenSSL's output goes; null unbinds.
    void setOutput(QDMemWriter* output) { output_ = output; }
    // Unbinds both.
    void clear();
    // No input bound, or its position has reached its end.
    bool isInputConsumed() const;

    // Whether a read or a write moved at least one byte since the last clearProgress.
    bool hasProgress() const { return progress_; }
    void clearProgress() { progress_ = false; }

    // 2020 "## SLS  <location>" without input; otherwise the bytes available, up to length (got 0
    // when none are left), or the reader's failure with a location line.
    QDResult read(uint8_t* buffer, uint32_t length, uint32_t& got) override;
    // 2020 "## SLS  <location>" without output; otherwise appends all length bytes, or the writer's
    // failure (such as 2014 at its limit) with a location line.
    QDResult write(const uint8_t* data, uint32_t length, uint32_t& written) override;

private:
    // Set when a read or write moved a byte; the BIO reaches the callback only through
    // ILinkSecIOCallback, so the callback marks the progress itself.
    bool progress_ = false;
    QDMemReader* input_ = nullptr;   // not owned; null outside an operation
    QDMemWriter* output_ = nullptr;  // not owned; null outside an operation
};

}  // namespace linksec::stream::openssl
