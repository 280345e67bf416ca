#include "endpoint/http/HttpResponse.h"

#include <utility>

#include "endpoint/http/HttpHeaders.h"
#include "endpoint/sdk/api/types/ResultCodeMapping.h"

namespace endpoint::http {

HttpResponse::HttpResponse(uint16_t code, std::string statusLine, comm::http::HttpHeaderList headers)
    : code_(code),
      statusLine_(std::move(statusLine)),
      headers_(std::make_shared<comm::http::HttpHeaderList>(std::move(headers))) {}

vantor::RCode HttpResponse::getHeaders(vantor::http::IHttpHeaders*& headers) const {
    return HttpHeaders::shareOf(headers_, headers);
}

vantor::RCode makeHttpResponse(const comm::http::HttpResponse& value,
                               vantor::http::IHttpResponse*& response) {
    HttpResponse* const made = sdk::api::types::makeRetained<HttpResponse>(
        static_cast<uint16_t>(value.statusCode), value.statusText.toStdString(), value.headers);
    if (made == nullptr) {
        return sdk::api::types::mapToRCode(QDError::eNoMemory);
    }
    response = made;
    return vantor::kRCodeSuccess;
}

}  // namespace endpoint::http
