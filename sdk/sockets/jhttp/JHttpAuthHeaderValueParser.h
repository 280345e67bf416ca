// Splits the value of an authentication header field (a challenge such as the value of
// "WWW-Authenticate") into its scheme and named parameters. One challenge per value: a scheme,
// then comma-separated name=value pairs, each value a token or a double-quoted string (no escape
// sequences). Names are kept and compared byte for byte; a repeated name keeps its last value.
// One thread at a time.
#pragma once

#include <cstdint>
#include <map>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace sockets::jhttp {

class JHttpAuthHeaderValueParser {
public:
    // Byte order of the names, letter case counting.
    struct ByteOrder {
        bool operator()(const QDString& a, const QDString& b) const { return a.compare(b.c_str()) < 0; }
    };
    using Parameters = std::map<QDString, QDString, ByteOrder>;

    // Empty scheme and parameters.
    JHttpAuthHeaderValueParser() = default;

    // Parses value, replacing the results of an earlier parse. 2017 "Missing scheme name" for an
    // empty or blank value; 2017 "Malformed auth scheme parameter" for a parameter without "=";
    // 2017 "Missing auth scheme parameter value" for a "," before any "=" or nothing after it;
    // 2017 "Missing auth scheme parameter name" for an empty name; 2017 "Malformed auth scheme
    // parameter value" for an unclosed quote or a value not followed by ",". After a failure the
    // scheme and the parameters read before it stay.
    QDResult parse(const QDString& value);

    // The scheme token as written.
    QDString getScheme() const { return scheme_; }
    const Parameters& getParameters() const { return parameters_; }

private:
    // Each reads from position_ and leaves it behind what it read.
    void skipWhiteSpace();
    QDResult parseParameter();
    QDResult parseName(QDString& name);
    QDResult parseValue(QDString& value);
    QDResult parseSeparator();

    // Letter case kept; empty before the first parse.
    QDString scheme_;
    // Ordered byte for byte, so "Realm" and "realm" are two names.
    Parameters parameters_;
    // The value being parsed, white space trimmed from both ends.
    QDString text_;
    // Parse position in text_, in bytes; QDString::npos at the end.
    uint64_t position_ = QDString::npos;
};

}  // namespace sockets::jhttp
