/*
 * Fills in three optional values at construction, so the inherited applyTo sends them; the
 * caller's own Accept and User-Agent still win.
 */
#include "sockets/jhttp/JHttp11BasicPolicy.h"

namespace sockets::jhttp {

JHttp11BasicPolicy::JHttp11BasicPolicy(const char* host) : JHttp11Policy(host) {
    setAccept("*/*");
    setConnection("close");
    setUserAgent("Mozilla/4.0 (compatible)");
}

}  // namespace sockets::jhttp
