// The "LinkSecBIO" method: an OpenSSL BIO that reads and writes through an ILinkSecIOCallback, so
// that a TLS connection runs over its caller's memory buffers and never touches a socket. The BIO
// points at its callback without owning it; the callback must outlive the BIO's use. A read or a
// write that finds no bytes to move asks OpenSSL to retry (SSL_ERROR_WANT_READ or _WRITE); a
// failing callback is a hard I/O error.
#pragma once

#include <openssl/bio.h>
#include <openssl/ssl.h>

#include "sockets/linksec/stream/ILinkSecIOCallback.h"

namespace linksec::stream::openssl {

// The control command that binds a callback (ptr) with a close flag (num) to the BIO.
constexpr int kLinkSecBioBindCallback = 150;

// The process-wide method, made on first use and kept for the life of the process (BIOs that
// outlive static destruction may still point at it); null when OpenSSL could not make it.
const BIO_METHOD* BIO_s_linksec();

// Makes a BIO of the method bound to callback and installs it as ssl's read and write BIO, which
// then belongs to ssl. 1 on success; 0, with an SSL library entry (reason ERR_R_BUF_LIB) on the
// calling thread's OpenSSL error queue, when the BIO cannot be made.
int linkSecBioAttach(SSL* ssl, ILinkSecIOCallback* callback);

}  // namespace linksec::stream::openssl
