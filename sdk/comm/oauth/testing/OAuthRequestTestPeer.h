// Test access to OAuthRequest's answer mapping, which only an exchange's outcome reaches otherwise.
// For test programs and fuzz targets only.
#pragma once

#include "comm/http/HttpResponse.h"
#include "comm/oauth/flow/OAuthRequest.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/json/QDJsonValue.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::http::auth {

class OAuthRequestTestPeer {
public:
    // What the callback of request would hear for this answer: success with json, or the failure.
    static QDResult interpretAnswer(const OAuthRequest& request, const HttpResponse& response,
                                    const QDMemBlock& body, QDJsonValue& json) {
        return request.interpretAnswer(response, body, json);
    }
};

}  // namespace comm::http::auth
