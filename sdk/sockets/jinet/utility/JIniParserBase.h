// The parse operation of an INI reader: what the profile-list reader needs of a parser.
#pragma once

#include "qdrt/strings/QDString.h"

namespace sockets::jinet {

class JIniParserBase {
public:
    virtual ~JIniParserBase() = default;

    // Reads the file at path; a file that cannot be read leaves the parser empty.
    virtual void parse(const QDString& path) = 0;
};

}  // namespace sockets::jinet
