// One "key=value" line of an INI file, both texts trimmed. A plain value kept by its section.
#pragma once

#include "qdrt/strings/QDString.h"

namespace sockets::jinet {

struct JIniEntry {
    QDString key;
    QDString value;  // may be empty
};

}  // namespace sockets::jinet
