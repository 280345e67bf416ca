#include "sockets/jhttp/JHttpRequest.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jhttp/JHttpChunkedStreamEncoder.h"
#include "sockets/jhttp/JHttpHeaderEditor.h"
#include "sockets/jhttp/JHttpHeaderInterpreter.h"
#include "sockets/jscheduler/JAsyncBlockReader.h"
#include "sockets/jscheduler/JAsyncCompositeReader.h"

namespace sockets::jhttp {

namespace {

// The head goes out in pieces of this size.
constexpr uint64_t kHeadPieceSize = 4096;

bool isMethod(const QDString& method, const char* name) {
    return std::strcmp(method.c_str(), name) == 0;
}

// Whether body is a composite of no readers, such as an empty composed body: one that would
// deliver no byte and start nothing, so that the head alone is the whole request.
bool isWithoutReaders(const jscheduler::IAsyncSourceReader& body) {
    const auto* composite = dynamic_cast<const jscheduler::JAsyncCompositeReader*>(&body);
    return composite != nullptr && composite->hasNoReaders();
}

template <typename T>
QDResult makeShared(std::shared_ptr<T>& out) {
    // The object and its count in one allocation; a failed one answers 2004 rather than throwing.
    try {
        out = std::make_shared<T>();
    } catch (const std::bad_alloc&) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

// The methods whose request states a length of 0 when it has no body. All begin with "P", which
// spares the usual "GET" the comparisons.
bool mayCarryBody(const QDString& method) {
    return method.c_str()[0] == 'P' &&
           (isMethod(method, "POST") || isMethod(method, "PUT") || isMethod(method, "PATCH"));
}

bool carriesSecret(const JHttpHeaderList& headers) {
    for (const JHttpHeader& header : headers) {
        if (header.value.isSecure()) {
            return true;
        }
    }
    return false;
}

bool hasLineBreak(const QDString& text) {
    return std::strpbrk(text.c_str(), "\r\n") != nullptr;
}

// RFC 9110 section 5.6.2: the bytes of a token, so that it ends exactly where the line says (a
// method before its blank, a field name before its colon). A table: every name is checked on
// every request.
constexpr std::array<bool, 256> kTokenBytes = [] {
    std::array<bool, 256> bytes{};
    for (int c = 0; c < 256; ++c) {
        bytes[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    }
    for (const char* symbol = "!#$%&'*+-.^_`|~"; *symbol != 0; ++symbol) {
        bytes[static_cast<unsigned char>(*symbol)] = true;
    }
    return bytes;
}();

// A token is one or more token bytes.
bool isToken(const QDString& text) {
    const char* c = text.c_str();
    if (*c == 0) {
        return false;
    }
    for (; *c != 0; ++c) {
        if (!kTokenBytes[static_cast<unsigned char>(*c)]) {
            return false;
        }
    }
    return true;
}

// A blank or a control byte in the target would end it early and write the rest as the version.
bool isValidTarget(const QDString& uri) {
    for (const char* c = uri.c_str(); *c != 0; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte <= ' ' || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

QDResult checkHead(const QDString& method, const QDString& uri, const QDString& version,
                   const JHttpHeaderList& headers) {
    // A token or a valid target holds no line break, so only a text that is neither is searched for one.
    const bool methodIsToken = isToken(method);
    const bool targetIsValid = isValidTarget(uri);
    if ((!methodIsToken && hasLineBreak(method)) || (!targetIsValid && hasLineBreak(uri)) ||
        hasLineBreak(version)) {
        return QDResult(QDError::eBadParameter, "Line break in the HTTP request line", QD_LOCATION);
    }
    if (!methodIsToken) {
        return QDResult(QDError::eBadParameter, "Invalid HTTP method", QD_LOCATION);
    }
    if (!targetIsValid) {
        return QDResult(QDError::eBadParameter, "Invalid HTTP request target", QD_LOCATION);
    }
    for (const JHttpHeader& header : headers) {
        if (!isToken(header.name)) {
            return QDResult(QDError::eBadParameter, "Invalid HTTP header name", QD_LOCATION);
        }
        if (hasLineBreak(header.value)) {
            return QDResult(QDError::eBadParameter, "Line break in the value of HTTP header \"%s\" in %s",
                            header.name.c_str(), QD_LOCATION_TEXT);
        }
    }
    return QDError::eNoError;
}

uint8_t* putBytes(uint8_t* out, const char* bytes, size_t length) {
    std::memcpy(out, bytes, length);
    return out + length;
}

uint8_t* putText(uint8_t* out, const QDString& text) {
    return putBytes(out, text.c_str(), text.getLength());
}

}  // namespace

JHttpRequest::JHttpRequest(JHttpRequest&& other)
    : method_(other.method_),
      uri_(other.uri_),
      version_(other.version_),
      headers_(std::move(other.headers_)),
      bodyReader_(std::move(other.bodyReader_)) {
    other.headers_.clear();
}

JHttpRequest& JHttpRequest::operator=(JHttpRequest&& other) {
    if (this != &other) {
        method_ = other.method_;
        uri_ = other.uri_;
        version_ = other.version_;
        headers_ = std::move(other.headers_);
        other.headers_.clear();
        bodyReader_ = std::move(other.bodyReader_);
    }
    return *this;
}

size_t JHttpRequest::headSize() const {
    const size_t lineBreak = 2;
    const size_t line = method_.getLength() + 1 + uri_.getLength() + 1 + version_.getLength() + lineBreak;
    return line + JHttpHeaderInterpreter(headers_).getWireSize() + lineBreak;
}

QDResult JHttpRequest::writeHead(QDMemBlock& head) const {
    QD_RETURN_IF_ERROR(checkHead(method_, uri_, version_, headers_));
    // A head that carries a secret field (credentials) is wiped when freed, as the field is; secure
    // before the first write, so that no buffer it outgrows keeps the secret either.
    head.setSecure(head.isSecure() || carriesSecret(headers_));
    // The block takes the head's exact size at once, so that every piece goes straight into its
    // place, and a block that held a head of the same size keeps its memory.
    QD_RETURN_IF_ERROR(head.setSize(headSize()));
    uint8_t* out = head.getData();
    out = putText(out, method_);
    out = putBytes(out, " ", 1);
    out = putText(out, uri_);
    out = putBytes(out, " ", 1);
    out = putText(out, version_);
    out = putBytes(out, "\r\n", 2);
    out = JHttpHeaderInterpreter(headers_).writeHeaders(out);
    putBytes(out, "\r\n", 2);
    return QDError::eNoError;
}

QDResult JHttpRequest::createStream(std::shared_ptr<jscheduler::JAsyncBlockReader>& head,
                                    IAsyncSourceReaderPtr& stream) {
    JHttpHeaderEditor editor(headers_);
    bool chunked = false;
    if (bodyReader_ != nullptr) {
        uint64_t size = 0;
        const QDResult sized = bodyReader_->getTotalSize(&size);
        if (sized.getCode() == QDError::eNoError) {
            char digits[24];
            std::snprintf(digits, sizeof digits, "%" PRIu64, size);
            editor.setHeader(QDString("Content-Length"), QDString(digits));
        } else if (sized.getCode() == QDError::eNotFound) {
            editor.setHeader(QDString("Transfer-Encoding"), QDString("chunked"));
            chunked = true;
        } else {
            return QD_ERROR_RETURNED(sized);
        }
        if ((chunked || size != 0) && isMethod(method_, "GET")) {
            method_ = QDString("POST");
        }
    } else if (mayCarryBody(method_)) {
        editor.setHeader(QDString("Content-Length"), QDString("0"));
    }

    // A reader somebody else holds may still be read: it is not written over under them.
    if (head == nullptr || head.use_count() != 1) {
        QD_RETURN_IF_ERROR(makeShared(head));
    }
    QD_RETURN_IF_ERROR(
        head->initializeInPlace(kHeadPieceSize, [this](QDMemBlock& block) { return writeHead(block); }));
    if (bodyReader_ == nullptr || isWithoutReaders(*bodyReader_)) {
        stream = head;
        return QDError::eNoError;
    }
    std::shared_ptr<jscheduler::JAsyncCompositeReader> composite;
    QD_RETURN_IF_ERROR(makeShared(composite));
    QD_RETURN_IF_ERROR(composite->addReader(head));
    if (chunked) {
        std::shared_ptr<JHttpChunkedStreamEncoder> encoder;
        QD_RETURN_IF_ERROR(makeShared(encoder));
        QD_RETURN_IF_ERROR(encoder->initialize(bodyReader_));
        QD_RETURN_IF_ERROR(composite->addReader(encoder));
    } else {
        QD_RETURN_IF_ERROR(composite->addReader(bodyReader_));
    }
    stream = composite;
    return QDError::eNoError;
}

}  // namespace sockets::jhttp
