#include "sockets/linksec/stream/openssl/LinkSecBio.h"

#include <openssl/err.h>

#include <cstring>

#include "qdrt/core/QDResultCode.h"

namespace linksec::stream::openssl {

namespace {

constexpr char kMethodName[] = "LinkSecBIO";

ILinkSecIOCallback* boundCallback(BIO* bio) {
    return static_cast<ILinkSecIOCallback*>(BIO_get_data(bio));
}

// The callback's answer as a BIO answer: the bytes moved; -1 with the retry flags (retryFlags) when
// none could move yet; -1 without them on a failure, which OpenSSL takes as a hard I/O error.
int bioAnswer(BIO* bio, const QDResult& result, uint32_t moved, int retryFlags) {
    const QDResultCode code = result.getCode();
    if (code != QDError::eNoError && code != QDError::eIncomplete) {
        return -1;
    }
    if (moved > 0) {
        return static_cast<int>(moved);
    }
    BIO_set_flags(bio, retryFlags);
    return -1;
}

int linkSecBioWrite(BIO* bio, const char* data, int length) {
    BIO_clear_retry_flags(bio);
    ILinkSecIOCallback* callback = boundCallback(bio);
    if (data == nullptr || length <= 0 || callback == nullptr) {
        return 0;
    }
    uint32_t written = 0;
    QDResult result =
        callback->write(reinterpret_cast<const uint8_t*>(data), static_cast<uint32_t>(length), written);
    return bioAnswer(bio, result, written, BIO_FLAGS_WRITE | BIO_FLAGS_SHOULD_RETRY);
}

int linkSecBioRead(BIO* bio, char* buffer, int length) {
    BIO_clear_retry_flags(bio);
    ILinkSecIOCallback* callback = boundCallback(bio);
    if (buffer == nullptr || length <= 0 || callback == nullptr) {
        return 0;
    }
    uint32_t got = 0;
    QDResult result = callback->read(reinterpret_cast<uint8_t*>(buffer), static_cast<uint32_t>(length), got);
    return bioAnswer(bio, result, got, BIO_FLAGS_READ | BIO_FLAGS_SHOULD_RETRY);
}

int linkSecBioPuts(BIO* bio, const char* text) {
    if (text == nullptr) {
        return 0;
    }
    return linkSecBioWrite(bio, text, static_cast<int>(std::strlen(text)));
}

long linkSecBioCtrl(BIO* bio, int command, long number, void* pointer) {
    switch (command) {
        case BIO_CTRL_RESET:
        case BIO_CTRL_FLUSH:
            return 1;
        case BIO_CTRL_GET_CLOSE:
            return BIO_get_shutdown(bio);
        case BIO_CTRL_SET_CLOSE:
            BIO_set_shutdown(bio, static_cast<int>(number));
            return 1;
        case kLinkSecBioBindCallback:
            BIO_set_init(bio, 0);
            BIO_clear_retry_flags(bio);
            BIO_set_data(bio, pointer);
            BIO_set_shutdown(bio, static_cast<int>(number));
            BIO_set_init(bio, 1);
            return 1;
        default:
            // End of file, pending bytes and every command this BIO does not serve answer 0. OpenSSL 3
            // asks BIO_eof after a failed read, and reads any non-zero answer to a query it sends every
            // BIO (such as the kernel-TLS ones) as "yes".
            return 0;
    }
}

int linkSecBioCreate(BIO* bio) {
    BIO_set_init(bio, 0);
    BIO_set_data(bio, nullptr);
    BIO_clear_retry_flags(bio);
    return 1;
}

int linkSecBioDestroy(BIO* bio) {
    if (bio == nullptr) {
        return 0;
    }
    // The callback belongs to the connection, not to the BIO.
    BIO_set_init(bio, 0);
    BIO_clear_retry_flags(bio);
    return 1;
}

BIO_METHOD* makeMethod() {
    const int index = BIO_get_new_index();
    if (index == -1) {
        return nullptr;
    }
    BIO_METHOD* method = BIO_meth_new(index | BIO_TYPE_SOURCE_SINK, kMethodName);
    if (method == nullptr) {
        return nullptr;
    }
    if (BIO_meth_set_write(method, linkSecBioWrite) != 1 || BIO_meth_set_read(method, linkSecBioRead) != 1 ||
        BIO_meth_set_puts(method, linkSecBioPuts) != 1 || BIO_meth_set_ctrl(method, linkSecBioCtrl) != 1 ||
        BIO_meth_set_create(method, linkSecBioCreate) != 1 ||
        BIO_meth_set_destroy(method, linkSecBioDestroy) != 1) {
        BIO_meth_free(method);
        return nullptr;
    }
    return method;
}

}  // namespace

const BIO_METHOD* BIO_s_linksec() {
    static const BIO_METHOD* const method = makeMethod();
    return method;
}

int linkSecBioAttach(SSL* ssl, ILinkSecIOCallback* callback) {
    const BIO_METHOD* method = BIO_s_linksec();
    BIO* bio = method != nullptr ? BIO_new(method) : nullptr;
    if (bio == nullptr) {
        ERR_raise(ERR_LIB_SSL, ERR_R_BUF_LIB);
        return 0;
    }
    (void)BIO_ctrl(bio, kLinkSecBioBindCallback, 0, callback);
    SSL_set_bio(ssl, bio, bio);
    return 1;
}

}  // namespace linksec::stream::openssl
