// The message layer of the NTLM client: the NEGOTIATE message, the reading of the proxy's CHALLENGE,
// and the AUTHENTICATE message with the NTLMv2 responses (the default), the NTLM2 session response
// or the NTLMv1 response. It keeps the credentials (the password in a secure copy), what the last
// accepted CHALLENGE said, and shared pointers to the hashes, the random generator and the response
// arithmetic. No session keys: messages are neither signed nor sealed. Owned by one QDNtlmClient;
// one thread at a time.
//
// All integers on the wire are little-endian; a variable field is a security buffer (u16 length,
// u16 maximum length, u32 offset from the start of the message).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"

namespace kelcrypto {

class IEncryptorFactory;
class IHash;
class IRng;
class ISignerFactory;
class QDNtlmCrypto;
class QDNtlmProtoTestPeer;

class QDNtlmProto {
public:
    // A message layer in its starting state (NTLMv2 on, domain case kept, no CHALLENGE yet) holding
    // copies of the three texts, the two hashes (MD4, MD5) and the random generator, and response
    // arithmetic over the two factories. 2005 for a null service; out is left as it was on failure.
    static QDResult create(const QDString& user, const QDString& password, const QDString& domain,
                           const std::shared_ptr<IEncryptorFactory>& encryptorFactory,
                           const std::shared_ptr<IHash>& md4, const std::shared_ptr<IHash>& md5,
                           const std::shared_ptr<ISignerFactory>& signerFactory,
                           const std::shared_ptr<IRng>& rng, std::shared_ptr<QDNtlmProto>& out);

    QDNtlmProto(const QDNtlmProto&) = delete;
    QDNtlmProto& operator=(const QDNtlmProto&) = delete;

    // Replaces output's content with the 32 bytes of the NEGOTIATE message, the same every time.
    QDResult makeNegotiate(QDMemBlock& output);

    // Reads a CHALLENGE message and keeps its flags, server challenge, target name and target info.
    // Refused with 2005 and the parameter-check text: shorter than the 48-byte header, a wrong
    // signature, a type other than 2, target info that starts inside the message and reaches past
    // its end, a target name of odd length. A target name that reaches past the end, and target info
    // that starts beyond it (the short form of older servers, without target-info fields), count as
    // omitted (a debug line says so). A refused message changes nothing that an earlier one left; a
    // target name or target info that a new message omits keeps its earlier value.
    QDResult parseChallenge(const QDMemBlock& challengeMessage);

    // Writes the AUTHENTICATE message for the last accepted CHALLENGE from the start of output (which
    // ends where the message ends), with a new client challenge when one is used. 2035 without an
    // accepted CHALLENGE; 2022 when a field does not fit its 16-bit length.
    QDResult makeAuthenticate(QDMemBlock& output);

    // true: NTLMv2 responses; false: the CHALLENGE's flags choose the NTLM2 session response or
    // NTLMv1. Always 2000.
    QDResult setUseNtlmV2(bool useNtlmV2);
    // false: the NTLMv2 hash takes the target name in place of a domain that equals it but for
    // case. Always 2000.
    QDResult setKeepDomainCase(bool keepDomainCase);

private:
    friend class QDNtlmProtoTestPeer;

    // The fixed part of the CHALLENGE message, in host order once read.
    struct ChallengeHeader {
        uint8_t signature[8];
        uint32_t messageType;
        uint16_t targetNameLength;
        uint16_t targetNameMaxLength;
        uint32_t targetNameOffset;
        uint32_t negotiateFlags;
        uint8_t serverChallenge[8];
        uint8_t reserved[8];
        uint16_t targetInfoLength;
        uint16_t targetInfoMaxLength;
        uint32_t targetInfoOffset;
    };
    static_assert(sizeof(ChallengeHeader) == 48, "the CHALLENGE header has 48 bytes");

    // "NTLMSSP" and a zero byte: the first 8 bytes of every message.
    static const uint8_t kNtlmSignature[8];

    QDNtlmProto();

    // The LM response: LMv2 (24 bytes), the client challenge and 16 zeros for the NTLM2 session
    // response, or nothing for NTLMv1.
    QDResult _computeLmResponse(QDMemBlock& response);
    // The NT response: NTProofStr and the blob (48 + target info bytes), or 24 bytes of DESL.
    QDResult _computeNtResponse(QDMemBlock& response);
    // HMAC-MD5 under the NT hash of the upper-cased user name and the domain, in UTF-16LE.
    QDResult _computeNtowfV2(QDMemBlock& hash);
    // MD4 of the password in UTF-16LE.
    QDResult _computeNtHash(QDMemBlock& hash);
    // The NTLMv2 client blob: header, time stamp, client challenge, target info.
    QDResult _makeBlob(QDMemBlock& blob);

    QDString _user;                           // as the caller gave it
    QDString _password;                       // as the caller gave it; always secure
    QDString _domain;                         // as the caller gave it; may be empty
    bool _challengeMessageProcessed = false;  // a CHALLENGE has been accepted
    bool _useNtlmV2 = true;
    bool _keepDomainCase = true;
    uint32_t _challengeFlags = 0;  // NegotiateFlags of the accepted CHALLENGE
    QDMemBlock _serverChallenge;   // 8 bytes once a CHALLENGE is accepted
    QDMemBlock _targetInfo;        // as received; empty when never sent
    QDString _targetName;          // decoded from UTF-16LE; empty when never sent
    QDMemBlock _clientChallenge;   // the 8 random bytes of the current AUTHENTICATE
    std::shared_ptr<IHash> _md4;
    std::shared_ptr<IHash> _md5;
    std::shared_ptr<IRng> _rng;
    std::shared_ptr<QDNtlmCrypto> _crypto;
    // The time stamp of the blob as a Windows file time; tests fix it.
    std::function<void(uint64_t&)> _fileTime;
};

}  // namespace kelcrypto
