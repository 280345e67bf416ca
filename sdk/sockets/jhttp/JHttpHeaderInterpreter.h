// Read access to a header list: look-ups by field name compared without case (ASCII letters folded,
// every other byte exact), the Content-Length value, and the fields in wire form. The interpreter
// only points at the list, which must outlive it. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/JHttpHeaderList.h"

class QDMemWriter;

namespace sockets::jhttp {

class JHttpHeaderInterpreter {
public:
    explicit JHttpHeaderInterpreter(const JHttpHeaderList& headers) : headers_(headers) {}

    // The value of the first field called name; without one, value is emptied and false returned.
    bool getHeader(const char* name, QDString& value) const;
    // The first field called name, or the list's end.
    JHttpHeaderList::const_iterator findHeader(const char* name) const;
    // The first field called name at or after from, or the list's end.
    JHttpHeaderList::const_iterator findHeader(const char* name, JHttpHeaderList::const_iterator from) const;
    // Empties values, then appends the value of every field called name in list order; true when
    // at least one was found.
    bool getHeaderValues(const char* name, std::vector<QDString>& values) const;
    // Some field called name has exactly this value, compared without case.
    bool containsHeaderValue(const char* name, const QDString& value) const;
    // Some field called name holds the token in its value, the value split at every comma, blank
    // and tab, and the pieces compared without case (for lists such as "Connection").
    bool containsHeaderToken(const char* name, const QDString& token) const;
    // Whether one field's value holds the token, split and compared as containsHeaderToken does.
    static bool holdsToken(const QDString& value, const QDString& token);
    // The "Content-Length" value as a decimal number: 2008 without the field (length untouched).
    // Each field may hold a comma list; every element, blanks and tabs around it dropped, must be
    // one or more digits, and all of them the same number (repeats of one value are that value),
    // since a length read one way here and another way by the peer puts the connection out of
    // step. Failures, length untouched: the number-reading failure (2017) handed up for an element
    // without a leading digit; 2017 "Negative Content-Length"; 2017 "Content-Length too large"
    // above 2147483647, which no body framing here can carry; 2017 "Content-Length not a plain
    // decimal number" for a sign or anything after the digits; 2017 "Conflicting Content-Length
    // values".
    QDResult getContentLength(uint64_t& length) const;
    // The same, for a caller that found the first "Content-Length" field already (never the list's
    // end).
    QDResult getContentLength(uint64_t& length, JHttpHeaderList::const_iterator first) const;
    // Writes every field as name, ": ", value, CR LF in list order; an empty list writes nothing.
    // Room for all of them is made first: when that fails, nothing is written and the failure is
    // handed up.
    QDResult writeHeaders(QDMemWriter& writer) const;
    // The same bytes at out, which has room for getWireSize() of them; answers their end.
    uint8_t* writeHeaders(uint8_t* out) const;
    // The number of bytes writeHeaders writes.
    size_t getWireSize() const;

protected:
    const JHttpHeaderList& headers_;
};

}  // namespace sockets::jhttp
