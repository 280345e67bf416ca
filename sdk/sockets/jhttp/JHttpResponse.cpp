#include "sockets/jhttp/JHttpResponse.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDResultReport.h"
#include "sockets/jhttp/JHttpBodyFraming.h"
#include "sockets/jhttp/JHttpHeaderInterpreter.h"
#include "sockets/jhttp/JHttpHeaderPool.h"
#include "sockets/jhttp/JHttpRequest.h"

namespace sockets::jhttp {

namespace {

// Keeps the block of the last object of its type let go on the thread for the next one made there: a
// kept-alive connection makes a list of fields and a body mark for every response, and lets the
// last ones go as often. Blocks of more than one object always go back to the heap.
template <class T>
class SpareBlockAllocator {
public:
    using value_type = T;

    SpareBlockAllocator() = default;
    template <class U>
    SpareBlockAllocator(const SpareBlockAllocator<U>& /*other*/) {}  // NOLINT(google-explicit-constructor)

    T* allocate(size_t count) {
        if (count == 1 && !tSpareClosed) {
            if (void* block = std::exchange(spare().block, nullptr)) {
                return static_cast<T*>(block);
            }
        }
        return std::allocator<T>().allocate(count);
    }
    void deallocate(T* block, size_t count) {
        if (count == 1 && !tSpareClosed) {
            Spare& kept = spare();
            if (kept.block == nullptr) {
                kept.block = block;
                return;
            }
        }
        std::allocator<T>().deallocate(block, count);
    }

    template <class U>
    bool operator==(const SpareBlockAllocator<U>& /*other*/) const {
        return true;
    }
    template <class U>
    bool operator!=(const SpareBlockAllocator<U>& /*other*/) const {
        return false;
    }

private:
    // The thread's spare block; freed when the thread ends, after which nothing is kept.
    struct Spare {
        Spare() = default;
        Spare(const Spare&) = delete;
        Spare& operator=(const Spare&) = delete;
        ~Spare() {
            tSpareClosed = true;
            if (block != nullptr) {
                std::allocator<T>().deallocate(static_cast<T*>(block), 1);
            }
        }

        void* block = nullptr;
    };

    static Spare& spare() {
        thread_local Spare kept;
        return kept;
    }

    // Trivially destructible, so that it can still be read while the thread ends.
    static thread_local bool tSpareClosed;
};

template <class T>
thread_local bool SpareBlockAllocator<T>::tSpareClosed = false;

// A response's list of fields, which leaves its fields to the thread's spares when the last response
// sharing it lets it go.
struct RecycledHeaderList {
    explicit RecycledHeaderList(JHttpHeaderList initial) : fields(std::move(initial)) {}
    RecycledHeaderList(const RecycledHeaderList&) = delete;
    RecycledHeaderList& operator=(const RecycledHeaderList&) = delete;
    ~RecycledHeaderList() { JHttpHeaderPool::recycle(fields); }

    JHttpHeaderList fields;
};

// The list and its holder in one allocation.
std::shared_ptr<JHttpHeaderList> makeHeaderList(JHttpHeaderList initial = {}) {
    auto holder = std::allocate_shared<RecycledHeaderList>(SpareBlockAllocator<RecycledHeaderList>(),
                                                           std::move(initial));
    return std::shared_ptr<JHttpHeaderList>(holder, &holder->fields);
}

// Whether text holds what QDString::assign(source, count) would make of the bytes: up to count
// bytes or the first NUL.
bool holdsText(const QDString& text, const char* source, size_t count) {
    const size_t length = strnlen(source, count);
    return text.getLength() == length && std::memcmp(text.c_str(), source, length) == 0;
}

}  // namespace

JHttpResponse::JHttpResponse(const JHttpResponse& other)
    : status_(other.status_),
      statusTexts_(other.statusTexts_),
      connection_(other.connection_),
      bodyRead_(other.bodyRead_),
      headResponse_(other.headResponse_),
      upgradeRequested_(other.upgradeRequested_) {
    copyHeaders(other);
    copyFraming(other);
}

JHttpResponse& JHttpResponse::operator=(const JHttpResponse& other) {
    if (this != &other) {
        status_ = other.status_;
        statusTexts_ = other.statusTexts_;
        copyHeaders(other);
        connection_ = other.connection_;
        bodyRead_ = other.bodyRead_;
        headResponse_ = other.headResponse_;
        upgradeRequested_ = other.upgradeRequested_;
        copyFraming(other);
    }
    return *this;
}

JHttpResponse::JHttpResponse(JHttpResponse&& other)
    : status_(other.status_),
      statusTexts_(other.statusTexts_),
      connection_(std::move(other.connection_)),
      bodyRead_(std::move(other.bodyRead_)),
      headResponse_(other.headResponse_),
      upgradeRequested_(other.upgradeRequested_) {
    takeHeaders(other);
    copyFraming(other);
    other.framingKept_ = false;
}

JHttpResponse& JHttpResponse::operator=(JHttpResponse&& other) {
    if (this != &other) {
        status_ = other.status_;
        statusTexts_ = other.statusTexts_;
        takeHeaders(other);
        connection_ = std::move(other.connection_);
        bodyRead_ = std::move(other.bodyRead_);
        headResponse_ = other.headResponse_;
        upgradeRequested_ = other.upgradeRequested_;
        copyFraming(other);
        other.framingKept_ = false;
    }
    return *this;
}

void JHttpResponse::setRequest(const JHttpRequest& request) {
    framingKept_ = false;
    headResponse_ = request.getMethod().icompare("HEAD") == 0;
    const JHttpHeaderInterpreter fields(request.getHeaders());
    upgradeRequested_ = fields.findHeader("Upgrade") != request.getHeaders().end();
}

void JHttpResponse::setStatusLine(uint32_t status, const QDString& version, const QDString& reasonPhrase) {
    framingKept_ = false;
    status_ = status;
    if (version.getLength() == 0 && reasonPhrase.getLength() == 0) {
        statusTexts_ = nullptr;
    } else {
        statusTexts_ = std::make_shared<StatusTexts>(StatusTexts{version, reasonPhrase});
    }
}

QDResult JHttpResponse::setStatusLine(uint32_t status, const char* version, size_t versionLength,
                                      const char* reasonPhrase, size_t reasonPhraseLength) {
    // The responses a thread reads mostly repeat one status line: the texts of the last one made
    // are shared again rather than made anew (they never change once made).
    thread_local std::shared_ptr<const StatusTexts> lastTexts;
    if (lastTexts == nullptr || !holdsText(lastTexts->version, version, versionLength) ||
        !holdsText(lastTexts->reasonPhrase, reasonPhrase, reasonPhraseLength)) {
        auto texts = std::make_shared<StatusTexts>();
        QD_RETURN_IF_ERROR(texts->version.assign(version, versionLength));
        QD_RETURN_IF_ERROR(texts->reasonPhrase.assign(reasonPhrase, reasonPhraseLength));
        lastTexts = std::move(texts);
    }
    framingKept_ = false;
    status_ = status;
    statusTexts_ = lastTexts;
    return QDError::eNoError;
}

const QDString& JHttpResponse::getVersion() const {
    static const QDString kEmpty;
    return statusTexts_ != nullptr ? statusTexts_->version : kEmpty;
}

const QDString& JHttpResponse::getReasonPhrase() const {
    static const QDString kEmpty;
    return statusTexts_ != nullptr ? statusTexts_->reasonPhrase : kEmpty;
}

void JHttpResponse::addHeader(const char* name, const char* value) {
    // Filled in place, as QDString(const char*) would fill them: a text has no move, so a finished
    // field would be copied into the list.
    JHttpHeader& header = JHttpHeaderPool::append(ownHeaders());
    if (name != nullptr) {
        qdReportResultIfError(3, header.name.assign(name, QDString::npos), QD_LOCATION);
    }
    if (value != nullptr) {
        qdReportResultIfError(3, header.value.assign(value, QDString::npos), QD_LOCATION);
    }
}

void JHttpResponse::setSocket(const JSocketPtr& socket) {
    connection_ = socket;
    if (socket != nullptr && bodyRead_ == nullptr) {
        bodyRead_ = std::allocate_shared<bool>(SpareBlockAllocator<bool>(), false);
    }
}

void JHttpResponse::markBodyRead() {
    if (bodyRead_ != nullptr) {
        *bodyRead_ = true;
    }
}

bool JHttpResponse::mayReuseConnection() const {
    return messageAllowsReuse() && !connection_->hasUnreadBytes();
}

bool JHttpResponse::mayKeepConnectionWatched() const {
    return messageAllowsReuse() && !connection_->hasUnreadBytesBeforeWatch();
}

bool JHttpResponse::messageAllowsReuse() const {
    if (connection_ == nullptr) {
        return false;
    }
    JHttpBodyFraming framing;
    if (JHttpBodyFraming::derive(*this, framing)._isQDResultError() || !framing.endsBeforeClose()) {
        return false;
    }
    if (!framing.keepsConnection() || (status_ == 101 && !upgradeRequested_)) {
        return false;
    }
    return !framing.hasBody() || (bodyRead_ != nullptr && *bodyRead_);
}

void JHttpResponse::keepFraming() {
    framingKept_ = false;
    JHttpBodyFraming framing;
    if (!headersExposed_ && !JHttpBodyFraming::derive(*this, framing)._isQDResultError()) {
        framing_ = framing;
        framingKept_ = true;
    }
}

JHttpHeaderList& JHttpResponse::getHeaders() {
    headersExposed_ = true;
    return ownHeaders();
}

const JHttpHeaderList& JHttpResponse::getHeaders() const {
    static const JHttpHeaderList kNoFields;
    return headers_ != nullptr ? *headers_ : kNoFields;
}

void JHttpResponse::makeOwnHeaders() {
    headers_ = headers_ == nullptr ? makeHeaderList() : makeHeaderList(*headers_);
}

void JHttpResponse::copyHeaders(const JHttpResponse& other) {
    if (headersExposed_) {
        // The list handed out stays this response's: the fields are copied into it.
        ownHeaders() = other.getHeaders();
    } else if (other.headersExposed_ && other.headers_ != nullptr) {
        // Other's list may change through the reference it handed out.
        headers_ = makeHeaderList(*other.headers_);
    } else {
        headers_ = other.headers_;
    }
}

void JHttpResponse::copyFraming(const JHttpResponse& other) {
    // A list handed out may have changed since the framing was kept.
    framingKept_ = other.framingKept_ && !headersExposed_;
    framing_ = other.framing_;
}

void JHttpResponse::takeHeaders(JHttpResponse& other) {
    if (headersExposed_ || other.headersExposed_) {
        // A list handed out stays with its response: the fields move between the lists.
        JHttpHeaderList fields;
        if (other.headers_ != nullptr) {
            fields = other.headers_.use_count() == 1 ? std::move(*other.headers_) : *other.headers_;
        }
        if (headersExposed_) {
            ownHeaders() = std::move(fields);
        } else {
            headers_ = makeHeaderList(std::move(fields));
        }
    } else {
        headers_ = std::move(other.headers_);
    }
    if (other.headersExposed_ && other.headers_ != nullptr) {
        other.headers_->clear();
    } else {
        other.headers_ = nullptr;
    }
}

}  // namespace sockets::jhttp
