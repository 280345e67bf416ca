// The text of an address as log lines show it: a proxy script's address may carry a user name and
// password in front of its host ("scheme://user:password@host/..."), which must never reach a log.
#pragma once

#include "qdrt/strings/QDString.h"

namespace sockets::jinet {

// url with everything before the last "@" of its authority replaced by "(secure)"; url itself when
// the authority holds no "@". The authority follows "<scheme>://" (the whole text when there is no
// such scheme) and ends at the first "/", "?" or "#".
QDString getUrlLogText(const QDString& url);

}  // namespace sockets::jinet
