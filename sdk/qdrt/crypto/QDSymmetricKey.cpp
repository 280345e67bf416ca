/*
 * Builds symmetric keys from hex text, a block or a reader. Every create funnels into the
 * counted-reader form, which copies the bytes into the new key's secure block and only then hands
 * the key out.
 */
#include "qdrt/crypto/QDSymmetricKey.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"
#include "qdrt/strings/QDString.h"

#include <utility>

namespace kelcrypto {

QDSymmetricKey::QDSymmetricKey() {
    // Set before any byte is copied in, so the key block is secure for its whole life.
    _keyBlock.setSecure(true);
}

QDResult QDSymmetricKey::create(const QDString& hexDigits, std::shared_ptr<IKey>& out) {
    QDMemBlock bytes;
    QD_RETURN_IF_ERROR(bytes.fromHex(hexDigits));
    // fromHex takes the text's flag; the decoded key is secret whatever the text was.
    bytes.setSecure(true);
    QD_RETURN_IF_ERROR(create(bytes, out));
    return QDError::eNoError;
}

QDResult QDSymmetricKey::create(const QDMemBlock& bytes, std::shared_ptr<IKey>& out) {
    QDMemReader reader(bytes);
    QD_RETURN_IF_ERROR(create(reader, out));
    return QDError::eNoError;
}

QDResult QDSymmetricKey::create(QDMemReader& reader, std::shared_ptr<IKey>& out) {
    QD_RETURN_IF_ERROR(create(reader, reader.getAvailable(), out));
    return QDError::eNoError;
}

QDResult QDSymmetricKey::create(QDMemReader& reader, size_t count, std::shared_ptr<IKey>& out) {
    std::shared_ptr<QDSymmetricKey> key(new QDSymmetricKey());
    QDMemWriter writer(key->_keyBlock);
    // A count beyond the reader's available bytes fails here. The half-built key is then dropped,
    // and out keeps its value.
    QDResultCode copied = writer.copyFrom(reader, count);
    if (copied != QDError::eNoError) {
        return QD_ERROR_RETURNED(copied);
    }
    out = std::move(key);
    return QDError::eNoError;
}

}  // namespace kelcrypto
