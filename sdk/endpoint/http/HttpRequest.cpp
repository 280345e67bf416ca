/*
 * Implements the public request on top of the session layer's request value and a body composer.
 * Method, address and headers are written straight into that value and work in any state. Each
 * body operation first calls providerOfRun, which answers only while the library's current run
 * number equals the one the request was made with. It then has the provider build an upload part
 * from a memory block, a file or a host stream, and appends that part to the composer in call
 * order. getBodyReader wraps a session-layer reader over the composer's joined upload, and
 * mapToRCode turns every session-layer result into a public code.
 */
#include "endpoint/http/HttpRequest.h"

#include <utility>

#include "comm/http/IHttpSessionProvider.h"
#include "endpoint/http/HttpBodyReader.h"
#include "endpoint/http/HttpHeaders.h"
#include "endpoint/http/HttpRequestBodyReader.h"
#include "endpoint/http/HttpSessionProviderHolder.h"
#include "endpoint/sdk/api/RunNumber.h"
#include "endpoint/sdk/api/types/ResultCodeMapping.h"
#include "qdrt/memory/QDMemBlock.h"

#include <vantor/types/RefPtr.h>

namespace endpoint::http {

namespace {

using sdk::api::types::mapToRCode;

// The methods of EHttpMethod: 0 to 6.
constexpr uint32_t kMethodCount = 7;

}  // namespace

// run is compared with RunNumber::current() on each body operation, so it must be the run that was
// live when the request was made.
HttpRequest::HttpRequest(comm::http::IHttpBodyComposerPtr composer, uint64_t run)
    : composer_(std::move(composer)), run_(run) {}

// A value outside 0 to 6 falls back to 0, which is GET: 7 and -1 (4294967295 as unsigned) both
// give GET.
void HttpRequest::setMethod(vantor::http::EHttpMethod method) {
    // As unsigned, so that a negative value counts as large.
    value_.method = static_cast<uint32_t>(method) < kMethodCount ? static_cast<int32_t>(method) : 0;
}

// value_.method holds only values setMethod let through, so the cast back always names a listed
// method.
vantor::http::EHttpMethod HttpRequest::method() const {
    return static_cast<vantor::http::EHttpMethod>(value_.method);
}

// Nothing is stored until the text has converted, so a null or failing address leaves the previous
// one in both absoluteUri_ and value_.uri.
vantor::RCode HttpRequest::setAbsoluteUri(const char* uri) {
    if (uri == nullptr) {
        return mapToRCode(QDError::eBadParameter);
    }
    QDString text;
    if (const vantor::RCode code = mapToRCode(text.assign(uri).getCode()); code != vantor::kRCodeSuccess) {
        return code;
    }
    // The two copies change together, so absoluteUri() and the value the session layer sends
    // always agree.
    absoluteUri_ = uri;
    value_.uri = std::move(text);
    return vantor::kRCodeSuccess;
}

// HttpHeaders::append does the checks; an empty name is refused with 2005, and a repeated name is
// added again, not replaced.
vantor::RCode HttpRequest::addHeader(const char* name, const char* value) {
    return HttpHeaders::append(value_.headers, name, value);
}

// Appends every entry of headers in the collection's order, with no merging by name; a failing
// entry ends the call, but pairs appended before it stay in the request.
vantor::RCode HttpRequest::addHeaders(vantor::http::IHttpHeaders* headers) {
    if (headers == nullptr) {
        return mapToRCode(QDError::eBadParameter);
    }
    vantor::types::RefPtr<vantor::types::ICollection<vantor::types::IEntry>> entries;
    if (const vantor::RCode code = headers->getAllHeaders(entries.ref()); code != vantor::kRCodeSuccess) {
        return code;
    }
    for (size_t i = 0; i < entries->count(); ++i) {
        vantor::types::RefPtr<vantor::types::IEntry> entry;
        vantor::types::RefPtr<vantor::types::IString> name;
        vantor::types::RefPtr<vantor::types::IString> value;
        vantor::RCode code = entries->getItem(i, entry.ref());
        if (code == vantor::kRCodeSuccess) {
            code = entry->getName(name.ref());
        }
        if (code == vantor::kRCodeSuccess) {
            code = entry->getValue(value.ref());
        }
        // Both texts are converted before the push, so a pair is added whole or not at all.
        QDString nameText;
        QDString valueText;
        if (code == vantor::kRCodeSuccess) {
            code = mapToRCode(nameText.assign(name->c_str()).getCode());
        }
        if (code == vantor::kRCodeSuccess) {
            code = mapToRCode(valueText.assign(value->c_str()).getCode());
        }
        if (code != vantor::kRCodeSuccess) {
            return code;
        }
        value_.headers.push_back({std::move(nameText), std::move(valueText)});
    }
    return vantor::kRCodeSuccess;
}

// A copy: headers added to it later do not reach the request.
vantor::RCode HttpRequest::getHeaders(vantor::http::IHttpHeaders*& headers) {
    return HttpHeaders::copyOf(value_.headers, headers);
}

// A null data with size 0 is allowed and adds an empty part.
vantor::RCode HttpRequest::addBodyBlock(const void* data, size_t size) {
    if (data == nullptr && size > 0) {
        return mapToRCode(QDError::eBadParameter);
    }
    // Checked before any block is built, so after the run has ended nothing is allocated and the
    // answer is 2007.
    const comm::http::IHttpSessionProviderPtr provider = providerOfRun();
    if (provider == nullptr) {
        return mapToRCode(QDError::eNotInitialized);
    }
    QDMemBlock block;
    if (const vantor::RCode code = mapToRCode(block.assign(data, size).getCode());
        code != vantor::kRCodeSuccess) {
        return code;
    }
    comm::http::IHttpBodyUploadPtr part;
    if (const vantor::RCode code = mapToRCode(provider->createMemoryBodyUpload(block, part).getCode());
        code != vantor::kRCodeSuccess) {
        return code;
    }
    return addPart(part);
}

// Unlike the other body calls, a null path is answered with eNullPointer (2002), not
// eBadParameter.
vantor::RCode HttpRequest::addBodyFile(const char* path) {
    if (path == nullptr) {
        return mapToRCode(QDError::eNullPointer);
    }
    const comm::http::IHttpSessionProviderPtr provider = providerOfRun();
    if (provider == nullptr) {
        return mapToRCode(QDError::eNotInitialized);
    }
    QDString text;
    if (const vantor::RCode code = mapToRCode(text.assign(path).getCode()); code != vantor::kRCodeSuccess) {
        return code;
    }
    comm::http::IHttpBodyUploadPtr part;
    // The session layer makes the file part here, so a path it cannot use (for example, a missing
    // file) fails this call and adds no part.
    if (const vantor::RCode code = mapToRCode(provider->createFileBodyUpload(text, part).getCode());
        code != vantor::kRCodeSuccess) {
        return code;
    }
    return addPart(part);
}

vantor::RCode HttpRequest::addBodyStream(vantor::http::IHttpContentStream* stream) {
    if (stream == nullptr) {
        return mapToRCode(QDError::eBadParameter);
    }
    const comm::http::IHttpSessionProviderPtr provider = providerOfRun();
    if (provider == nullptr) {
        return mapToRCode(QDError::eNotInitialized);
    }
    comm::http::IHttpBodyUploadPtr part;
    // The host's stream is wrapped in a shared reader, which the upload part holds for as long as
    // it lives.
    const auto reader = std::make_shared<HttpBodyReader>(stream);
    if (const vantor::RCode code = mapToRCode(provider->createStreamBodyUpload(reader, part).getCode());
        code != vantor::kRCodeSuccess) {
        return code;
    }
    return addPart(part);
}

// Each call makes a new reader over the composer's one joined upload, so all readers share one
// read position.
vantor::RCode HttpRequest::getBodyReader(vantor::http::IHttpRequestBodyReader*& reader) {
    if (providerOfRun() == nullptr) {
        return mapToRCode(QDError::eNotInitialized);
    }
    comm::http::IHttpBodyUploadPtr body;
    if (const vantor::RCode code = mapToRCode(composer_->getBodyUpload(body).getCode());
        code != vantor::kRCodeSuccess) {
        return code;
    }
    comm::http::IHttpBodyReaderPtr inner;
    if (const vantor::RCode code = mapToRCode(body->createBodyReader(inner).getCode());
        code != vantor::kRCodeSuccess) {
        return code;
    }
    // makeRetained returns the object already holding the caller's reference, or null when it
    // cannot be made.
    HttpRequestBodyReader* const made =
        sdk::api::types::makeRetained<HttpRequestBodyReader>(std::move(inner));
    if (made == nullptr) {
        return mapToRCode(QDError::eNoMemory);
    }
    // reader is written only on success and is left as it was on every failure path.
    reader = made;
    return vantor::kRCodeSuccess;
}

// The provider is not used once the run has changed, even if a new run has set up a new one, so a
// restart does not bring an old request back.
comm::http::IHttpSessionProviderPtr HttpRequest::providerOfRun() const {
    comm::http::IHttpSessionProviderPtr provider = HttpSessionProviderHolder::get();
    return sdk::api::RunNumber::current() == run_ ? provider : nullptr;
}

// Parts are joined in the order they are added, and that order is the order of the body.
vantor::RCode HttpRequest::addPart(const comm::http::IHttpBodyUploadPtr& part) {
    return mapToRCode(composer_->addPart(part).getCode());
}

}  // namespace endpoint::http
