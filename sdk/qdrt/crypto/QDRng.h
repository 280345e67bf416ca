#pragma once

// OpenSSL's process-wide random generator as an IRng. Holds the library manager for its whole life and
// no lock of its own. Bytes are handed out only when OpenSSL says it filled them; a generator that is
// not seeded well enough only draws a warning.

#include "qdrt/core/QDResult.h"
#include "qdrt/crypto/IRng.h"

#include <memory>

class QDMemReader;

namespace kelcrypto {

class ILibraryMgr;

namespace openssl {

class QDRng : public IRng {
public:
    // 2021 when the library manager is not started.
    static QDResult create(std::shared_ptr<IRng>& out);
    // As above, after mixing the seed's available bytes into the generator and moving the reader to its
    // end.
    static QDResult create(QDMemReader& seed, std::shared_ptr<IRng>& out);

    // numBytes (1 to 2^28 - 1) random bytes at the writer's position; the writer moves past them.
    QDResult generate(size_t numBytes, QDMemWriter& output) override;
    QDResult generate(size_t numBytes, std::shared_ptr<IBigInt>& out) override;
    QDResult generateUInt8(uint8_t& value) override;
    QDResult generateUInt16(uint16_t& value) override;
    QDResult generateUInt32(uint32_t& value) override;
    QDResult generateUInt64(uint64_t& value) override;

private:
    QDRng();

    // value filled with random bytes in the machine's byte order; untouched on failure.
    template <typename T>
    QDResult _generateInteger(T& value);

    std::shared_ptr<ILibraryMgr> _libraryMgr;  // held for the object's whole life
};

}  // namespace openssl
}  // namespace kelcrypto
