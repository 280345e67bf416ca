// Token responses and resource answers as a test writes them. For test programs only.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "comm/http/HttpResponse.h"
#include "qdrt/json/QDJsonParser.h"
#include "qdrt/json/QDJsonValue.h"
#include "sockets/jhttp/JHttpHeaderEditor.h"

namespace comm::http::auth::testing {

inline QDJsonValue jsonOf(const std::string& text) {
    QDJsonValue value;
    EXPECT_FALSE(QDJsonParser::parse(text.c_str(), text.size(), value)._isQDResultError()) << text;
    return value;
}

// A 401 (or other status) answer with one "WWW-Authenticate" field per challenge.
inline HttpResponse answer(int32_t status, std::initializer_list<const char*> challenges) {
    HttpResponse response;
    response.statusCode = status;
    sockets::jhttp::JHttpHeaderEditor editor(response.headers);
    for (const char* challenge : challenges) {
        editor.addHeader("WWW-Authenticate", challenge);
    }
    return response;
}

}  // namespace comm::http::auth::testing
