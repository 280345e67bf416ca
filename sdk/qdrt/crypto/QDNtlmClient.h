// The client side of NTLM authentication (connection-oriented), as an HTTP proxy asks for it: the
// first nextMessage without input gives the NEGOTIATE message, the second with the proxy's CHALLENGE
// gives the AUTHENTICATE message. It holds no connection, timer or thread; the transport and the
// Base64 coding are the caller's. Made by QDNtlmClientFactory, owned through a shared pointer by its
// user; it owns its message layer. One thread at a time.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"

class QDMemBlock;
class QDString;

namespace kelcrypto {

class IEncryptorFactory;
class IHash;
class IRng;
class ISignerFactory;
class QDNtlmProto;

class QDNtlmClient {
public:
    // Not usable until initialize has succeeded.
    QDNtlmClient() = default;
    QDNtlmClient(const QDNtlmClient&) = delete;
    QDNtlmClient& operator=(const QDNtlmClient&) = delete;

    // Keeps copies of the credentials (the password secure) and the services; only the factory calls
    // it. 2035 "_initialized == false" when called twice; the message layer's failure handed up.
    QDResult initialize(const QDString& user, const QDString& password, const QDString& domain,
                        const std::shared_ptr<IEncryptorFactory>& encryptorFactory,
                        const std::shared_ptr<IHash>& md4, const std::shared_ptr<IHash>& md5,
                        const std::shared_ptr<ISignerFactory>& signerFactory,
                        const std::shared_ptr<IRng>& rng);

    // Empty input: the NEGOTIATE message replaces output's content, the answer is 1005 (eInProgress)
    // with no text. Otherwise input is the proxy's CHALLENGE and the AUTHENTICATE message is written
    // from output's start (output ends where it ends); the answer is 2000. *hasOutput is true on
    // both, false on a failure after the CHALLENGE was accepted, and left as it was when the client
    // is not initialised (2035 "_initialized == true") or the CHALLENGE is refused (2005). A null
    // hasOutput is refused with 2005. The client stays usable after any failure.
    QDResult nextMessage(const QDMemBlock& input, QDMemBlock& output, bool* hasOutput);

    // true (the default): NTLMv2 responses; false: the CHALLENGE's flags choose the NTLM2 session
    // response or NTLMv1. 2035 before initialize.
    QDResult setUseNtlmV2(bool useNtlmV2);
    // false: the NTLMv2 hash takes the CHALLENGE's target name in place of a domain that equals it
    // but for case; true (the default) keeps the domain as given. 2035 before initialize.
    QDResult setKeepDomainCase(bool keepDomainCase);

private:
    bool _initialized = false;            // set once initialize succeeds
    std::shared_ptr<QDNtlmProto> _proto;  // the message layer; set by initialize
};

}  // namespace kelcrypto
