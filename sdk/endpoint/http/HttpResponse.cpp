/*
 * Implements the public response. It keeps the status cut to 16 bits and the status text, plus
 * either a ready header list or a packed copy of the session layer's headers. The packed form is
 * unpacked once, under the mutex, on the first getHeaders call. Every header object it hands out
 * shares that one list.
 */
#include "endpoint/http/HttpResponse.h"

#include <new>
#include <utility>

#include "endpoint/http/HttpHeaders.h"
#include "endpoint/sdk/api/types/ResultCodeMapping.h"

namespace endpoint::http {

namespace {

using sdk::api::types::mapToRCode;

}  // namespace

HttpResponse::HttpResponse(uint16_t code, std::string statusLine, comm::http::HttpHeaderList headers)
    : code_(code),
      statusLine_(std::move(statusLine)),
      headers_(std::make_shared<comm::http::HttpHeaderList>(std::move(headers))) {}

HttpResponse::HttpResponse(const comm::http::HttpResponse& value)
    : code_(static_cast<uint16_t>(value.statusCode)),
      statusLine_(value.statusText.toStdString()),
      packed_(value.headers) {}

vantor::RCode HttpResponse::getHeaders(vantor::http::IHttpHeaders*& headers) const {
    std::shared_ptr<const comm::http::HttpHeaderList> list;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Only the first successful call unpacks; after a failed unpack headers_ stays null, so
        // the next call tries again.
        if (headers_ == nullptr) {
            try {
                auto unpacked = std::make_shared<comm::http::HttpHeaderList>();
                if (const vantor::RCode code = packed_.unpack(*unpacked); code != vantor::kRCodeSuccess) {
                    return code;
                }
                headers_ = std::move(unpacked);
            } catch (const std::bad_alloc&) {
                return mapToRCode(QDError::eNoMemory);
            }
        }
        // The shared pointer is copied under the lock, and the header object is built outside it.
        list = headers_;
    }
    return HttpHeaders::shareOf(std::move(list), headers);
}

vantor::RCode makeHttpResponse(const comm::http::HttpResponse& value,
                               vantor::http::IHttpResponse*& response) {
    // A null result means the response could not be made; response is then left untouched.
    HttpResponse* const made = sdk::api::types::makeRetained<HttpResponse>(value);
    if (made == nullptr) {
        return mapToRCode(QDError::eNoMemory);
    }
    response = made;
    return vantor::kRCodeSuccess;
}

}  // namespace endpoint::http
