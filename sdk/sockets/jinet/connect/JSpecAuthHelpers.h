// Helpers that read a spec's proxy authentication.
#pragma once

#include "qdrt/strings/QDString.h"

namespace sockets::jinet {

// The realm of a challenge such as "Basic realm=\"Proxy\"": after the scheme token and the blanks
// or line ends behind it, the text behind the first "realm=" (exact case), up to the closing
// double quote when it is quoted, else up to the first of ",", CR or LF; a missing end runs to
// the end of the text. Empty when there is no parameter part or no "realm=".
QDString extractRealm(const QDString& challenge);

}  // namespace sockets::jinet
