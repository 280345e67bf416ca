/*
 * Draws random bytes and integers from OpenSSL's RAND generator, and can mix a caller's seed into
 * it before handing out a generator. create checks that the library manager is started, and each
 * draw checks it again through the manager held since construction. Byte draws write into a
 * QDMemWriter. The big-integer draw fills a secure block and passes it to a big-integer factory,
 * and fixed-width integers copy drawn bytes into the value.
 */
#include "qdrt/crypto/QDRng.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/CryptoChecks.h"
#include "qdrt/crypto/IBigIntFactory.h"
#include "qdrt/crypto/LibraryMgr.h"
#include "qdrt/crypto/OpensslErrors.h"
#include "qdrt/crypto/QDBigIntFactory.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"

#include <openssl/rand.h>

#include <cstring>
#include <new>

namespace kelcrypto {
namespace openssl {

namespace {

// Drawing from a generator that is not seeded well enough is allowed, but worth a warning.
void warnIfNotSeeded() {
    // RAND_status returns 1 when the generator has enough entropy; any other answer only logs a
    // warning, and the draw still goes ahead.
    if (RAND_status() != 1) {
        QDLogger::log(QDLogLevel::eWarning, nullptr, "KELCrypto",
                      "OpenSSL PRNG has not been seeded with enough data");
    }
}

}  // namespace

QDRng::QDRng() : _libraryMgr(LibraryMgr::getInstance()) {}

QDResult QDRng::create(std::shared_ptr<IRng>& out) {
    if (!LibraryMgr::getInstance()->isStarted()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    std::shared_ptr<QDRng> made(new (std::nothrow) QDRng());
    if (made == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    out = std::move(made);
    return QDError::eNoError;
}

QDResult QDRng::create(QDMemReader& seed, std::shared_ptr<IRng>& out) {
    if (!LibraryMgr::getInstance()->isStarted()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    size_t size = seed.getAvailable();
    const uint8_t* bytes = seed.getCurrent();
    // RAND_seed counts in int: feed a large seed in pieces.
    for (size_t done = 0; done < size;) {
        // Example: a seed of 2 × kMaxInputBytes + 5 bytes goes in as two full pieces and one piece
        // of 5. RAND_seed feeds OpenSSL's process-wide generator, so the seed reaches every later
        // draw, not only this object's.
        size_t piece = size - done < kMaxInputBytes ? size - done : kMaxInputBytes;
        RAND_seed(bytes + done, static_cast<int>(piece));
        done += piece;
    }
    // The whole seed is consumed before the generator is made; a failure here returns before out
    // is touched.
    QDResultCode moved = seed.skip(size);
    if (moved != QDError::eNoError) {
        return QD_ERROR_RETURNED(moved);
    }
    QD_RETURN_IF_ERROR(create(out));
    return QDError::eNoError;
}

QDResult QDRng::generate(size_t numBytes, QDMemWriter& output) {
    if (!_libraryMgr->isStarted()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    // The cap keeps numBytes within the int length that RAND_bytes takes after the cast below.
    if (numBytes > kMaxInputBytes) {
        QDResult failure = QD_ERROR_OCCURRED(QDResult(QDError::eBadParameter,
                                                      "Too many random bytes requested. Max allowed <%zu>.  "
                                                      "Actual <%zu>. ",
                                                      kMaxInputBytes, numBytes));
        failure.logError(nullptr);
        return failure.getCode();
    }
    QDResultCode code = output.reserve(numBytes);
    if (code != QDError::eNoError) {
        return QD_ERROR_RETURNED(code);
    }
    // This check comes after reserve, so a request for zero bytes reaches the writer before it is
    // refused as a bad parameter.
    if (numBytes == 0) {
        QDResult failure = QD_ERROR_OCCURRED(QDError::eBadParameter);
        failure.logError(nullptr);
        return failure.getCode();
    }
    uint8_t* target = output.getCurrent();
    // The reserved space is zeroed first, so it holds no earlier contents during the draw or after
    // a failed one.
    std::memset(target, 0, numBytes);
    warnIfNotSeeded();
    QDResult drawn = checkOpensslReturn(RAND_bytes(target, static_cast<int>(numBytes)));
    if (drawn._isQDResultError()) {
        return QD_ERROR_OCCURRED(drawn);
    }
    // The writer moves past the bytes only once they are drawn, so a failed draw leaves its
    // position unchanged.
    code = output.advance(numBytes, false);
    if (code != QDError::eNoError) {
        return QD_ERROR_RETURNED(code);
    }
    return QDError::eNoError;
}

QDResult QDRng::generate(size_t numBytes, std::shared_ptr<IBigInt>& out) {
    QDMemBlock bytes;
    // The block is marked secure before any writing, so the raw bytes of the number are in a
    // secure block from the start.
    bytes.setSecure(true);
    QDMemWriter writer(bytes);
    QD_RETURN_IF_ERROR(generate(numBytes, writer));

    std::shared_ptr<IBigIntFactory> factory;
    QD_RETURN_IF_ERROR(QDBigIntFactory::create(factory));
    QDMemReader reader(bytes);
    // A request for 0 bytes has already failed in generate, so the factory always gets at least
    // one byte.
    QD_RETURN_IF_ERROR(factory->createFromBytes(reader, out));
    return QDError::eNoError;
}

QDResult QDRng::generateUInt8(uint8_t& value) {
    return _generateInteger(value);
}

QDResult QDRng::generateUInt16(uint16_t& value) {
    return _generateInteger(value);
}

QDResult QDRng::generateUInt32(uint32_t& value) {
    return _generateInteger(value);
}

QDResult QDRng::generateUInt64(uint64_t& value) {
    return _generateInteger(value);
}

// Draws sizeof(T) bytes (8 for uint64_t) and copies them into value in host byte order; value is
// left unchanged when the draw fails.
template <typename T>
QDResult QDRng::_generateInteger(T& value) {
    if (!_libraryMgr->isStarted()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    warnIfNotSeeded();
    unsigned char drawn[sizeof(T)];
    QDResult result = checkOpensslReturn(RAND_bytes(drawn, sizeof(T)));
    if (result._isQDResultError()) {
        return QD_ERROR_OCCURRED(result);
    }
    std::memcpy(&value, drawn, sizeof(T));
    return QDError::eNoError;
}

}  // namespace openssl
}  // namespace kelcrypto
