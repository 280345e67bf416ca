/*
 * Builds and reads NTLM messages. makeNegotiate copies a fixed 32-byte NEGOTIATE; parseChallenge
 * checks a CHALLENGE and keeps its flags, server challenge, target name and target info;
 * makeAuthenticate draws a client challenge, computes the LM and NT responses and lays out the
 * AUTHENTICATE. With _useNtlmV2 set the responses are LMv2 and NTLMv2; otherwise the challenge's
 * extended-session-security flag chooses the NTLM2 session response or NTLMv1. Hashes come from
 * the shared MD4 and MD5 services, and DES and HMAC-MD5 from a QDNtlmCrypto made in create.
 * makeAuthenticate needs an accepted challenge first.
 */
#include "qdrt/crypto/QDNtlmProto.h"

#include <endian.h>

#include <cstring>
#include <utility>
#include <vector>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/IHash.h"
#include "qdrt/crypto/IRng.h"
#include "qdrt/crypto/QDNtlmCrypto.h"
#include "qdrt/crypto/QDNtlmUtils.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"

namespace kelcrypto {

namespace {

// The challenge flag that selects the NTLM2 session response when NTLMv2 is off. It is the only
// challenge flag copied into the AUTHENTICATE message.
constexpr uint32_t kNegotiateExtendedSessionSecurity = 0x00080000;
// NTLMSSP_NEGOTIATE_UNICODE, NTLMSSP_NEGOTIATE_NTLM, 0x400 and NTLMSSP_NEGOTIATE_ALWAYS_SIGN.
constexpr uint32_t kAuthenticateFlags = 0x00008601;

// Signature, type 1, flags 0x00888605, then empty domain and workstation fields pointing at the end.
constexpr uint8_t kNegotiateMessage[32] = {
    'N',  'T',  'L',  'M',  'S',  'S',  'P',  0,     //
    0x01, 0x00, 0x00, 0x00,                          //
    0x05, 0x86, 0x88, 0x00,                          //
    0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00,
};

// Server and client challenges both have 8 bytes.
constexpr size_t kChallengeSize = 8;
// The blob's size without target info: 28 bytes before it and 4 zero bytes after it.
constexpr size_t kBlobFixedSize = 32;

// One length, max-length and offset triple of the wire format, stored little-endian.
struct SecurityBuffer {
    uint16_t length;
    uint16_t maxLength;
    uint32_t offset;
};

struct AuthenticateHeader {
    uint8_t signature[8];
    uint32_t messageType;
    SecurityBuffer lmResponse;
    SecurityBuffer ntResponse;
    SecurityBuffer domainName;
    SecurityBuffer userName;
    SecurityBuffer workstation;
    SecurityBuffer sessionKey;
    uint32_t negotiateFlags;
};
// 64 bytes means there is no padding between fields, so the header goes to the wire exactly as it
// lies in memory.
static_assert(sizeof(AuthenticateHeader) == 64, "the AUTHENTICATE header has 64 bytes");

// A field that is present must lie wholly inside the message: offset and length come from the peer.
bool fieldWithinMessage(uint32_t offset, uint16_t length, size_t messageSize) {
    // Widened to 64 bits so that an offset near 2^32 cannot wrap: offset 0xFFFFFFF0 with length
    // 0x20 sums to 0x100000010, not 0x10. An empty field passes whatever its offset.
    return length == 0 || uint64_t{offset} + length <= messageSize;
}

void logIgnoredField(const char* name, uint32_t offset, uint16_t length, size_t messageSize) {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr,
                  "NTLM challenge %s (offset %u, length %u) lies outside the %zu-byte message; ignored", name,
                  offset, unsigned{length}, messageSize);
}

SecurityBuffer securityBuffer(size_t length, size_t offset) {
    // Lengths above 65,535 are cut to 16 bits here; the final size check in makeAuthenticate
    // catches that.
    const auto length16 = static_cast<uint16_t>(length);
    return SecurityBuffer{htole16(length16), htole16(length16), htole32(static_cast<uint32_t>(offset))};
}

// out = a followed by b; secure when either is.
QDResult concatenate(const QDMemBlock& a, const QDMemBlock& b, QDMemBlock& out) {
    // The result inherits secrecy, so a secret input is never copied into an ordinary block.
    if (a.isSecure() || b.isSecure()) {
        out.setSecure(true);
    }
    if (out.setSize(a.getSize() + b.getSize()) != QDError::eNoError) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    std::memcpy(out.getData(), a.getData(), a.getSize());
    std::memcpy(out.getData() + a.getSize(), b.getData(), b.getSize());
    return QDError::eNoError;
}

}  // namespace

const uint8_t QDNtlmProto::kNtlmSignature[8] = {'N', 'T', 'L', 'M', 'S', 'S', 'P', 0};

// The password block is secure from construction, before create assigns to it.
QDNtlmProto::QDNtlmProto() : _fileTime(&QDNtlmUtils::getFileTime) {
    _password.setSecure(true);
}

QDResult QDNtlmProto::create(const QDString& user, const QDString& password, const QDString& domain,
                             const std::shared_ptr<IEncryptorFactory>& encryptorFactory,
                             const std::shared_ptr<IHash>& md4, const std::shared_ptr<IHash>& md5,
                             const std::shared_ptr<ISignerFactory>& signerFactory,
                             const std::shared_ptr<IRng>& rng, std::shared_ptr<QDNtlmProto>& out) {
    // All five services are checked before anything is allocated, and out is set only after every
    // copy has succeeded.
    QD_CHECK_PARAMETER(encryptorFactory != nullptr);
    QD_CHECK_PARAMETER(md4 != nullptr);
    QD_CHECK_PARAMETER(md5 != nullptr);
    QD_CHECK_PARAMETER(signerFactory != nullptr);
    QD_CHECK_PARAMETER(rng != nullptr);
    std::shared_ptr<QDNtlmProto> proto(new QDNtlmProto());
    QD_RETURN_IF_ERROR(proto->_user.assign(user, QDString::npos));
    QD_RETURN_IF_ERROR(proto->_password.assign(password, QDString::npos));
    // The copy takes the caller's flag; a password is secret whatever the caller's string said.
    proto->_password.setSecure(true);
    QD_RETURN_IF_ERROR(proto->_domain.assign(domain, QDString::npos));
    // The services are shared with the caller through their pointers.
    proto->_md4 = md4;
    proto->_md5 = md5;
    proto->_rng = rng;
    proto->_crypto = std::make_shared<QDNtlmCrypto>(encryptorFactory, signerFactory);
    out = std::move(proto);
    return QDError::eNoError;
}

QDResult QDNtlmProto::makeNegotiate(QDMemBlock& output) {
    // Any earlier content of output is replaced: the block is resized to exactly the 32 message
    // bytes.
    if (output.setSize(sizeof kNegotiateMessage) != QDError::eNoError) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    std::memcpy(output.getData(), kNegotiateMessage, sizeof kNegotiateMessage);
    return QDError::eNoError;
}

QDResult QDNtlmProto::parseChallenge(const QDMemBlock& challengeMessage) {
    // A whole header must be present before it is copied out.
    QD_CHECK_PARAMETER(challengeMessage.getSize() >= sizeof(ChallengeHeader));
    ChallengeHeader header;
    // Copied into a local header so its fields can be read whatever the block's alignment. The
    // fields are then converted from little-endian to host order one by one.
    std::memcpy(&header, challengeMessage.getData(), sizeof header);
    header.messageType = le32toh(header.messageType);
    header.targetNameLength = le16toh(header.targetNameLength);
    header.targetNameOffset = le32toh(header.targetNameOffset);
    header.negotiateFlags = le32toh(header.negotiateFlags);
    header.targetInfoLength = le16toh(header.targetInfoLength);
    header.targetInfoOffset = le32toh(header.targetInfoOffset);
    const ChallengeHeader* pHeader = &header;
    // The signature and the type 2 are checked after the type's byte order has been converted.
    QD_CHECK_PARAMETER(::memcmp(kNtlmSignature, pHeader->signature, 8) == 0);
    QD_CHECK_PARAMETER(pHeader->messageType == 0x00000002);
    // Target info that starts inside the message stays checked: the response is computed over it.
    // Fields that point wholly beyond the message are no fields at all: the short challenge of older
    // servers (a 40-byte header, as the stock NTLM helper of squid sends it, echoing the flags asked
    // for) has its payload where they would be, and carries no target info.
    uint16_t targetInfoLength = pHeader->targetInfoLength;
    // A target info that starts at or past the end is dropped, with a debug log. For example, a
    // 40-byte message with offset 40 counts as having none.
    if (targetInfoLength != 0 && pHeader->targetInfoOffset >= challengeMessage.getSize()) {
        logIgnoredField("target info", pHeader->targetInfoOffset, targetInfoLength,
                        challengeMessage.getSize());
        targetInfoLength = 0;
    }
    // A target info that starts inside the message but runs past its end is refused. For example,
    // offset 32 with length 16 in a 40-byte message ends at 48.
    QD_CHECK_PARAMETER(
        fieldWithinMessage(pHeader->targetInfoOffset, targetInfoLength, challengeMessage.getSize()));
    // The target name only names the server; some proxies' helpers send it pointing outside the
    // message, so such a name counts as omitted instead of refusing a challenge that works.
    uint16_t targetNameLength = pHeader->targetNameLength;
    // Unlike the target info, a target name that overruns in any way is dropped rather than
    // refused.
    if (!fieldWithinMessage(pHeader->targetNameOffset, targetNameLength, challengeMessage.getSize())) {
        logIgnoredField("target name", pHeader->targetNameOffset, targetNameLength,
                        challengeMessage.getSize());
        targetNameLength = 0;
    }

    // Everything is read and checked before anything is kept, so a refused message leaves the
    // values of an earlier one whole.
    QDString targetName;
    if (targetNameLength != 0) {
        // Copied out so that the units are aligned whatever the offset.
        std::vector<uint16_t> units((targetNameLength + 1) / 2);
        // The vector's (n + 1) / 2 units also cover an odd byte length: 7 bytes need 4 units.
        std::memcpy(units.data(), challengeMessage.getData() + pHeader->targetNameOffset, targetNameLength);
        QD_RETURN_IF_ERROR(QDNtlmUtils::fromUtf16Le(units.data(), targetNameLength, targetName));
    }

    _challengeFlags = pHeader->negotiateFlags;
    // The 8-byte server challenge is kept as sent.
    QD_RETURN_IF_ERROR(_serverChallenge.assign(pHeader->serverChallenge, kChallengeSize));
    // Only fields that are present replace the kept ones. A challenge without a target name or
    // target info leaves the earlier values in place.
    if (targetNameLength != 0) {
        QD_RETURN_IF_ERROR(_targetName.assign(targetName, QDString::npos));
    }
    if (targetInfoLength != 0) {
        QD_RETURN_IF_ERROR(
            _targetInfo.assign(challengeMessage.getData() + pHeader->targetInfoOffset, targetInfoLength));
    }
    // This flag is what the state checks of the response functions require, and it stays set once
    // any challenge has been accepted.
    _challengeMessageProcessed = true;
    return QDError::eNoError;
}

QDResult QDNtlmProto::makeAuthenticate(QDMemBlock& output) {
    // The client sends its fixed flags plus the challenge's extended-session-security bit:
    // 0x00080201 from the server gives 0x00088601.
    const uint32_t flags = kAuthenticateFlags | (_challengeFlags & kNegotiateExtendedSessionSecurity);
    // A new client challenge is drawn for NTLMv2 and for the NTLM2 session response. Plain NTLMv1
    // uses none, and the earlier value is left as it is.
    if (_useNtlmV2 || (_challengeFlags & kNegotiateExtendedSessionSecurity) != 0) {
        QDMemWriter challengeWriter(_clientChallenge);
        QD_RETURN_IF_ERROR(_rng->generate(kChallengeSize, challengeWriter));
    }

    QDMemBlock lmResponse;
    // The response functions fail their state check when no challenge has been accepted.
    QD_RETURN_IF_ERROR(_computeLmResponse(lmResponse));
    QDMemBlock ntResponse;
    QD_RETURN_IF_ERROR(_computeNtResponse(ntResponse));
    QDMemBlock domain;
    QD_RETURN_IF_ERROR(QDNtlmUtils::toUtf16Le(_domain, domain));
    QDMemBlock user;
    QD_RETURN_IF_ERROR(QDNtlmUtils::toUtf16Le(_user, user));

    // The payload follows the 64-byte header in the order LM, NT, domain, user. For NTLMv2 with no
    // target info and the tests' Domain and User: LM at 64 (24 bytes), NT at 88 (48), domain at
    // 136 (12), user at 148 (8), 156 bytes in all.
    const size_t lmOffset = sizeof(AuthenticateHeader);
    const size_t ntOffset = lmOffset + lmResponse.getSize();
    const size_t domainOffset = ntOffset + ntResponse.getSize();
    const size_t userOffset = domainOffset + domain.getSize();
    AuthenticateHeader header = {};
    std::memcpy(header.signature, kNtlmSignature, sizeof header.signature);
    header.messageType = htole32(3);
    header.lmResponse = securityBuffer(lmResponse.getSize(), lmOffset);
    header.ntResponse = securityBuffer(ntResponse.getSize(), ntOffset);
    header.domainName = securityBuffer(domain.getSize(), domainOffset);
    header.userName = securityBuffer(user.getSize(), userOffset);
    // The empty workstation and session key fields point at the end of the header.
    header.workstation = securityBuffer(0, sizeof(AuthenticateHeader));
    header.sessionKey = securityBuffer(0, sizeof(AuthenticateHeader));
    header.negotiateFlags = htole32(flags);

    QDMemWriter writer(output);
    // Each write runs only while the earlier ones have succeeded, so the first failure code is the
    // one handed up.
    QDResultCode written = writer.writeBytes(&header, sizeof header);
    for (const QDMemBlock* part : {&lmResponse, &ntResponse, &domain, &user}) {
        if (written == QDError::eNoError) {
            written = writer.writeBytes(part->getData(), part->getSize());
        }
    }
    if (written != QDError::eNoError) {
        return QD_ERROR_RETURNED(written);
    }
    // The writer starts at output's beginning; trimming to its position drops any longer earlier
    // content.
    if (output.setSize(writer.getAbsolutePosition()) != QDError::eNoError) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // The lengths as written: a field of 65,536 bytes or more does not fit its 16-bit length, and
    // the message would misdescribe itself.
    const size_t described = sizeof header + le16toh(header.lmResponse.length) +
                             le16toh(header.ntResponse.length) + le16toh(header.domainName.length) +
                             le16toh(header.userName.length);
    // For example, a 40,000-character user name gives 80,000 bytes, stored as 14,464 in its 16-bit
    // length. The sum then falls short, and eVerifyFailed is returned instead of a message that
    // contradicts itself.
    if (output.getSize() != described) {
        return QD_ERROR_RETURNED(QDError::eVerifyFailed);
    }
    return QDError::eNoError;
}

QDResult QDNtlmProto::setUseNtlmV2(bool useNtlmV2) {
    // Takes effect at the next makeAuthenticate; kept challenge values are not recomputed.
    _useNtlmV2 = useNtlmV2;
    return QDError::eNoError;
}

QDResult QDNtlmProto::setKeepDomainCase(bool keepDomainCase) {
    _keepDomainCase = keepDomainCase;
    return QDError::eNoError;
}

// Gives 24 bytes for LMv2 (a 16-byte MAC plus the 8-byte client challenge) and for the NTLM2
// session response (8 + 16), and nothing for NTLMv1.
QDResult QDNtlmProto::_computeLmResponse(QDMemBlock& response) {
    QD_CHECK_STATE(_challengeMessageProcessed == true);
    if (_useNtlmV2) {
        // LMv2: HMAC-MD5 under the NTLMv2 hash of both challenges, then the client challenge.
        QDMemBlock hash;
        hash.setSecure(true);
        QD_RETURN_IF_ERROR(_computeNtowfV2(hash));
        QDMemBlock challenges;
        QD_RETURN_IF_ERROR(concatenate(_serverChallenge, _clientChallenge, challenges));
        QDMemBlock mac;
        QD_RETURN_IF_ERROR(_crypto->hmacMd5(hash, challenges, mac));
        QD_RETURN_IF_ERROR(concatenate(mac, _clientChallenge, response));
        return QDError::eNoError;
    }
    // A client challenge of any size other than 8 bytes gives eVerifyFailed. makeAuthenticate
    // draws one whenever this flag is set.
    if ((_challengeFlags & kNegotiateExtendedSessionSecurity) != 0) {
        // The NTLM2 session response's LM part: the client challenge padded with 16 zeros.
        if (_clientChallenge.getSize() != kChallengeSize) {
            return QD_ERROR_RETURNED(QDError::eVerifyFailed);
        }
        QDMemBlock zeros;
        if (zeros.setSize(2 * kChallengeSize) != QDError::eNoError) {
            return QD_ERROR_RETURNED(QDError::eNoMemory);
        }
        QD_RETURN_IF_ERROR(concatenate(_clientChallenge, zeros, response));
        return QDError::eNoError;
    }
    // NTLMv1 sends no LM response.
    if (response.setSize(0) != QDError::eNoError) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

// NTLMv2 gives 16 bytes of proof plus the blob (48 bytes with no target info). NTLMv1 and the
// session response each give 24 bytes of DESL.
QDResult QDNtlmProto::_computeNtResponse(QDMemBlock& response) {
    QD_CHECK_STATE(_challengeMessageProcessed == true);
    if (_useNtlmV2) {
        // NTProofStr (HMAC-MD5 under the NTLMv2 hash of the server challenge and the blob), then the
        // blob.
        QDMemBlock hash;
        hash.setSecure(true);
        QD_RETURN_IF_ERROR(_computeNtowfV2(hash));
        QDMemBlock blob;
        QD_RETURN_IF_ERROR(_makeBlob(blob));
        QDMemBlock proofInput;
        QD_RETURN_IF_ERROR(concatenate(_serverChallenge, blob, proofInput));
        QDMemBlock ntProofStr;
        QD_RETURN_IF_ERROR(_crypto->hmacMd5(hash, proofInput, ntProofStr));
        QD_RETURN_IF_ERROR(concatenate(ntProofStr, blob, response));
        return QDError::eNoError;
    }
    QDMemBlock ntHash;
    ntHash.setSecure(true);
    QD_RETURN_IF_ERROR(_computeNtHash(ntHash));
    // NTLMv1: DESL of the NT hash over the server challenge itself.
    if ((_challengeFlags & kNegotiateExtendedSessionSecurity) == 0) {
        QD_RETURN_IF_ERROR(_crypto->desl(ntHash, _serverChallenge, response));
        return QDError::eNoError;
    }
    // The NTLM2 session response: DESL over the first 8 bytes of MD5 of both challenges.
    if (_serverChallenge.getSize() != kChallengeSize || _clientChallenge.getSize() != kChallengeSize) {
        return QD_ERROR_RETURNED(QDError::eVerifyFailed);
    }
    // Both challenges have 8 bytes after the check above, so MD5 sees exactly 16 bytes.
    QDMemBlock challenges;
    QD_RETURN_IF_ERROR(concatenate(_serverChallenge, _clientChallenge, challenges));
    QDMemReader digestInput(challenges);
    QDMemBlock digest;
    QDMemWriter digestWriter(digest);
    const QDResultCode hashed = _md5->hash(digestInput, digestWriter);
    if (hashed != QDError::eNoError) {
        return QD_ERROR_RETURNED(hashed);
    }
    // The MD5 digest has 16 bytes; only its first 8 serve as the plaintext, which desl requires to
    // be 8 bytes.
    QDMemBlock sessionHash(digest.getData(), kChallengeSize);
    QD_RETURN_IF_ERROR(_crypto->desl(ntHash, sessionHash, response));
    return QDError::eNoError;
}

// The NTLMv2 hash: HMAC-MD5 keyed by the NT hash over the upper-cased user name followed by the
// domain chosen below, both in UTF-16LE.
QDResult QDNtlmProto::_computeNtowfV2(QDMemBlock& hash) {
    QDMemBlock ntHash;
    ntHash.setSecure(true);
    QD_RETURN_IF_ERROR(_computeNtHash(ntHash));

    // Upper-cased on a copy, so _user keeps its given case for the AUTHENTICATE's user field.
    QDString upperUser(_user);
    QD_RETURN_IF_ERROR(upperUser.toUpper());
    QDMemBlock userBytes;
    QD_RETURN_IF_ERROR(QDNtlmUtils::toUtf16Le(upperUser, userBytes));

    // With keepDomainCase false, a domain "domain" and target name "DOMAIN" give "DOMAIN". An
    // empty domain takes the target name whatever the flag. Otherwise the domain is used as given
    // and is not upper-cased.
    const QDString* domain = &_domain;
    if (!_keepDomainCase &&
        _domain.compareNoCase(_targetName, QDString::npos).getCode() == QDStatus::eEqualTo) {
        domain = &_targetName;
    } else if (_domain.isEmpty() == QDStatus::eYes) {
        domain = &_targetName;
    }
    QDMemBlock domainBytes;
    QD_RETURN_IF_ERROR(QDNtlmUtils::toUtf16Le(*domain, domainBytes));

    QDMemBlock identity;
    QD_RETURN_IF_ERROR(concatenate(userBytes, domainBytes, identity));
    // Made secure before the MAC is written, since the hash is derived from the password.
    hash.setSecure(true);
    QD_RETURN_IF_ERROR(_crypto->hmacMd5(ntHash, identity, hash));
    return QDError::eNoError;
}

// The NT hash: MD4 of the password in UTF-16LE, 16 bytes, with both the encoded password and the
// result kept in secure blocks.
QDResult QDNtlmProto::_computeNtHash(QDMemBlock& hash) {
    QDMemBlock password;
    password.setSecure(true);
    QD_RETURN_IF_ERROR(QDNtlmUtils::toUtf16Le(_password, password));
    QDMemReader input(password);
    hash.setSecure(true);
    QDMemWriter writer(hash);
    const QDResultCode hashed = _md4->hash(input, writer);
    if (hashed != QDError::eNoError) {
        return QD_ERROR_RETURNED(hashed);
    }
    return QDError::eNoError;
}

// Blob layout: bytes 0-1 hold the response types, 8-15 the little-endian time stamp, 16-23 the
// client challenge and 28 onward the target info, followed by four zero bytes. With 4 bytes of
// target info, the blob has 36 bytes.
QDResult QDNtlmProto::_makeBlob(QDMemBlock& blob) {
    QD_CHECK_STATE(_challengeMessageProcessed);
    const size_t targetInfoSize = _targetInfo.getSize();
    if (blob.setSize(kBlobFixedSize + targetInfoSize) != QDError::eNoError) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    uint8_t* bytes = blob.getData();
    // Zeroed whole, so reserved bytes 2-7 and 24-27 and the trailing four bytes need no writes of
    // their own.
    std::memset(bytes, 0, blob.getSize());
    // RespType 1, HiRespType 1; zeros up to the time stamp.
    bytes[0] = 0x01;
    bytes[1] = 0x01;
    uint64_t fileTime = 0;
    // The time comes through _fileTime, which the constructor sets to QDNtlmUtils::getFileTime.
    _fileTime(fileTime);
    const uint64_t fileTimeLe = htole64(fileTime);
    std::memcpy(bytes + 8, &fileTimeLe, sizeof fileTimeLe);
    // Copies the 8 client-challenge bytes from offset 0; a failing read is handed up.
    QD_RETURN_IF_ERROR(_clientChallenge.read(bytes + 16, kChallengeSize, 0));
    std::memcpy(bytes + 28, _targetInfo.getData(), targetInfoSize);
    return QDError::eNoError;
}

}  // namespace kelcrypto
