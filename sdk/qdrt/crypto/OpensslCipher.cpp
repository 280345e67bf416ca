/*
 * Drives one OpenSSL EVP cipher context in a fixed direction. setUp reads the cipher's key, block
 * and IV lengths, checks the key and IV against them, creates the context and starts it through
 * _init. run pushes a whole message through update and final into the writer, reserving room
 * before each step. setIv resets the context and starts it again with the kept cipher, key and
 * padding choice. setUp must succeed before run or setIv, since only it creates the context.
 */
#include "qdrt/crypto/OpensslCipher.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/CryptoChecks.h"
#include "qdrt/crypto/IKey.h"
#include "qdrt/crypto/LibraryMgr.h"
#include "qdrt/crypto/OpensslErrors.h"
#include "qdrt/crypto/QDSymmetricKey.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"

namespace kelcrypto {
namespace openssl {

namespace {

// OpenSSL never writes more than it was given room for; if it ever did, the block would be overrun, so
// say so loudly, but the bytes are there and the message goes on.
void reportOverrun(const char* location) {
    qdReportAssertionFailure("Too many bytes written by openssl to output buffer", location);
}

}  // namespace

OpensslCipher::OpensslCipher(Direction direction)
    : _direction(direction), _libraryMgr(LibraryMgr::getInstance()) {
    QD_REQUIRE(_libraryMgr->isStarted());
}

OpensslCipher::~OpensslCipher() {
    EVP_CIPHER_CTX_free(_context);
}

QDResult OpensslCipher::setUp(const std::shared_ptr<IKey>& key, QDMemReader& iv, const EVP_CIPHER* cipher,
                              bool padding) {
    QD_CHECK_PARAMETER(key != nullptr);
    QD_CHECK_PARAMETER(cipher != nullptr);
    if (!_libraryMgr->isStarted()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    // The lengths and cipher are stored before the checks because the key size check and _checkIv
    // compare against them. They stay set even when a later check fails.
    _keyLengthBytes = static_cast<size_t>(EVP_CIPHER_get_key_length(cipher));
    _blockSizeBytes = static_cast<size_t>(EVP_CIPHER_get_block_size(cipher));
    _ivSizeBytes = static_cast<size_t>(EVP_CIPHER_get_iv_length(cipher));
    _cipher = cipher;

    KELCRYPTO_CHECK_PARAMETER((key->type() == IKey::eSymmetric),
                              "Invalid key type: Expected <%u>. Actual <%u>.",
                              static_cast<unsigned>(IKey::eSymmetric), static_cast<unsigned>(key->type()));
    KELCRYPTO_CHECK_PARAMETER((key->sizeBytes() == keyLengthBytes()),
                              "Invalid key size: Expected <%zu>. Actual <%zu>.", keyLengthBytes(),
                              key->sizeBytes());
    QD_RETURN_IF_ERROR(_checkIv(iv));
    // This check is needed because _init reaches the key bytes through a static_cast to
    // QDSymmetricKey.
    QD_CHECK_PARAMETER(dynamic_cast<const QDSymmetricKey*>(key.get()) != nullptr);

    _key = key;
    _padding = padding;
    // The context is created only after every check has passed, and run and setIv both depend on
    // it.
    _context = EVP_CIPHER_CTX_new();
    if (_context == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    return _init(iv);
}

QDResultCode OpensslCipher::run(QDMemReader& input, QDMemWriter& output) {
    QD_REQUIRE(_libraryMgr->isStarted());
    size_t size = input.getAvailable();
    QDResult sizeCheck = checkInputSize(size);
    if (sizeCheck._isQDResultError()) {
        return logFailure(QD_ERROR_OCCURRED(sizeCheck));
    }

    // An update may write up to the input size plus one block less one byte. For example, 20 bytes
    // under a 16-byte block need 35 bytes of room, while CFB8's 1-byte block needs exactly the
    // input size.
    size_t room = size + _blockSizeBytes - 1;
    QDResultCode code = output.reserve(room);
    if (code != QDError::eNoError) {
        return logFailure(QD_ERROR_OCCURRED(code));
    }
    int written = 0;
    QDResult step = checkOpensslReturn(EVP_CipherUpdate(_context, output.getCurrent(), &written,
                                                        input.getCurrent(), static_cast<int>(size)));
    if (step._isQDResultError()) {
        return logFailure(QD_ERROR_OCCURRED(step));
    }
    code = output.advance(static_cast<size_t>(written), false);
    if (code != QDError::eNoError) {
        return logFailure(QD_ERROR_OCCURRED(code));
    }
    (void)input.skip(size);
    if (static_cast<size_t>(written) > room) {
        reportOverrun(QD_LOCATION_TEXT);
    }

    // Final writes at most one block, so one block of room is reserved past the update's output.
    code = output.reserve(_blockSizeBytes);
    if (code != QDError::eNoError) {
        return logFailure(QD_ERROR_OCCURRED(code));
    }
    written = 0;
    step = checkOpensslReturn(EVP_CipherFinal_ex(_context, output.getCurrent(), &written));
    if (step._isQDResultError()) {
        return logFailure(QD_ERROR_OCCURRED(step));
    }
    code = output.advance(static_cast<size_t>(written), true);
    if (code != QDError::eNoError) {
        return logFailure(QD_ERROR_OCCURRED(code));
    }
    if (static_cast<size_t>(written) > _blockSizeBytes) {
        reportOverrun(QD_LOCATION_TEXT);
    }
    return QDError::eNoError;
}

QDResult OpensslCipher::setIv(QDMemReader& iv) {
    if (!_libraryMgr->isStarted()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    QD_RETURN_IF_ERROR(_checkIv(iv));
    // A reset clears the cipher and the padding setting too, which is why _init sets both again
    // from the kept fields.
    QDResult reset = checkOpensslReturn(EVP_CIPHER_CTX_reset(_context));
    if (reset._isQDResultError()) {
        return QD_ERROR_OCCURRED(reset);
    }
    return _init(iv);
}

QDResult OpensslCipher::_checkIv(QDMemReader& iv) const {
    // Both branches test the same condition and differ only in the message text: 'iv' for
    // encryption and 'IV' for decryption, which tests match exactly.
    if (_direction == Direction::eEncrypt) {
        KELCRYPTO_CHECK_PARAMETER((iv.getAvailable() == _ivSizeBytes),
                                  "Invalid iv size: Expected <%zu>. Actual <%zu>.", _ivSizeBytes,
                                  iv.getAvailable());
    } else {
        KELCRYPTO_CHECK_PARAMETER((iv.getAvailable() == _ivSizeBytes),
                                  "Invalid IV size: Expected <%zu>. Actual <%zu>.", _ivSizeBytes,
                                  iv.getAvailable());
    }
    return QDError::eNoError;
}

// Starts the context on the kept cipher and key with the IV at the reader's position (not advanced),
// then applies the padding choice, which a restart would otherwise reset to OpenSSL's default.
QDResult OpensslCipher::_init(QDMemReader& iv) {
    const QDMemBlock& keyBlock = static_cast<const QDSymmetricKey&>(*_key).getKeyBlock();
    // EVP_CipherInit_ex takes 1 to encrypt and 0 to decrypt, and no engine is passed.
    int encrypt = _direction == Direction::eEncrypt ? 1 : 0;
    QDResult step = checkOpensslReturn(
        EVP_CipherInit_ex(_context, _cipher, nullptr, keyBlock.getData(), iv.getCurrent(), encrypt));
    if (step._isQDResultError()) {
        return QD_ERROR_OCCURRED(step);
    }
    step = checkOpensslReturn(EVP_CIPHER_CTX_set_padding(_context, _padding ? 1 : 0));
    if (step._isQDResultError()) {
        return QD_ERROR_OCCURRED(step);
    }
    return QDError::eNoError;
}

}  // namespace openssl
}  // namespace kelcrypto
