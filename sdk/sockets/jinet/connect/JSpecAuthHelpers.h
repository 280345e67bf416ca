// Helpers that read a spec's proxy authentication.
#pragma once

#include "qdrt/strings/QDString.h"

namespace sockets::jinet {

class JAddress;
class JConnectionSpec;

// The realm of a challenge such as "Basic realm=\"Proxy\"": after the scheme token and the blanks
// or line ends behind it, the text behind the first "realm=" (exact case), up to the closing
// double quote when it is quoted, else up to the first of ",", CR or LF; a missing end runs to
// the end of the text. Empty when there is no parameter part or no "realm=".
QDString extractRealm(const QDString& challenge);

// The identifier text of the party whose 407 a connection by spec to target answers, the qualifier
// of its credentials' proxy key: the spec's proxy (JProxyDescriptor::toIdString); for a transparent
// proxy, which has none, the target's own address at the port the transparent path connects to
// ("host : 80"), so that no two such parties share one identifier. Empty for a transparent spec
// without a target.
QDString getCredentialsPartyId(const JConnectionSpec& spec, const JAddress* target);

}  // namespace sockets::jinet
