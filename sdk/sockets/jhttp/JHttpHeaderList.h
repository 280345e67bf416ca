// The header fields of one HTTP message: an ordered list of name and value texts in wire order,
// duplicates allowed. Read it through JHttpHeaderInterpreter and change it through
// JHttpHeaderEditor; both only point at the list, which must outlive them.
#pragma once

#include <cstddef>
#include <cstring>
#include <list>

#include "qdrt/strings/QDString.h"

namespace sockets::jhttp {

struct JHttpHeader {
    // The field name in the letter case the caller set or the wire carried.
    QDString name;
    // The field value without its line end.
    QDString value;

    // Whether the name is other, a text of length bytes (null when empty), in any letter case: the
    // length is compared first, which passes over most fields, then the bytes as they are, which
    // the usual spelling matches, and only then without case.
    bool isNamed(const char* other, size_t length) const {
        return name.getLength() == length &&
               (length == 0 || std::memcmp(name.c_str(), other, length) == 0 || name.icompare(other) == 0);
    }
};

using JHttpHeaderList = std::list<JHttpHeader>;

}  // namespace sockets::jhttp
