// Test helper: header lists written and read as plain "Name: value" strings, so that a test states
// a whole list in one line. For test programs only.
#pragma once

#include <string>
#include <vector>

#include "sockets/jhttp/JHttpHeaderList.h"

namespace sockets::jhttp {

// Each entry split at its first ": ".
inline JHttpHeaderList headerList(const std::vector<std::string>& fields) {
    JHttpHeaderList list;
    for (const std::string& field : fields) {
        const size_t colon = field.find(": ");
        list.push_back(JHttpHeader{QDString(field.substr(0, colon)), QDString(field.substr(colon + 2))});
    }
    return list;
}

inline std::vector<std::string> headerTexts(const JHttpHeaderList& list) {
    std::vector<std::string> texts;
    for (const JHttpHeader& header : list) {
        texts.push_back(std::string(header.name.c_str()) + ": " + header.value.c_str());
    }
    return texts;
}

}  // namespace sockets::jhttp
