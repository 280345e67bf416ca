// The header fields of one HTTP message: an ordered list of name and value texts in wire order,
// duplicates allowed. Read it through JHttpHeaderInterpreter and change it through
// JHttpHeaderEditor; both only point at the list, which must outlive them.
#pragma once

#include <list>

#include "qdrt/strings/QDString.h"

namespace sockets::jhttp {

struct JHttpHeader {
    // The field name in the letter case the caller set or the wire carried.
    QDString name;
    // The field value without its line end.
    QDString value;
};

using JHttpHeaderList = std::list<JHttpHeader>;

}  // namespace sockets::jhttp
