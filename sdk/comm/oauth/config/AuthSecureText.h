// Copies of secrets the OAuth layer keeps (client secret, tokens): secure texts, wiped when they go.
#pragma once

#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

inline QDString authSecureCopy(const QDString& text) {
    QDString copy(text);
    copy.setSecure(true);
    return copy;
}

}  // namespace comm::http::auth
