// Write access to a header list, on top of the look-ups of JHttpHeaderInterpreter. Names are
// compared without case; the letter case a field was first given is kept. The editor only points
// at the list, which must outlive it. One thread at a time.
#pragma once

#include "sockets/jhttp/JHttpHeaderInterpreter.h"

namespace sockets::jhttp {

class JHttpHeaderEditor : public JHttpHeaderInterpreter {
public:
    explicit JHttpHeaderEditor(JHttpHeaderList& headers) : JHttpHeaderInterpreter(headers), list_(headers) {}

    // The list becomes a copy of other.
    void setHeaders(const JHttpHeaderList& other);
    // Appends copies of all fields of other, in order.
    void addHeaders(const JHttpHeaderList& other);
    // Appends one field; duplicates are allowed.
    void addHeader(const QDString& name, const QDString& value);
    // Appends the field only when none of that name exists; true when appended.
    bool addHeaderIfAbsent(const QDString& name, const QDString& value);
    // Gives the first field of that name the value in place (its name and position stay) and
    // removes every later one; appends the field when there is none.
    void setHeader(const QDString& name, const QDString& value);
    // Removes every field of that name.
    void removeHeader(const QDString& name);

private:
    JHttpHeaderList& list_;
};

}  // namespace sockets::jhttp
