// Makes ready NTLM clients over the library's own DES, MD4, MD5 and HMAC-MD5 and OpenSSL's random
// generator. Stateless; callable from any thread.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"

class QDString;

namespace kelcrypto {

class QDNtlmClient;

namespace openssl {

class QDNtlmClientFactory {
public:
    QDNtlmClientFactory() = delete;

    // An initialised client for the proxy credentials in out (NTLMv2 on). 2021 when the OpenSSL
    // library manager is not started; a service's or the client's failure handed up. out is left as
    // it was on failure.
    static QDResult create(const QDString& user, const QDString& password, const QDString& domain,
                           std::shared_ptr<QDNtlmClient>& out);
};

}  // namespace openssl
}  // namespace kelcrypto
