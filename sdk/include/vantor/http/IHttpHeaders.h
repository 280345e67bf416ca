// An ordered list of HTTP header fields: name and value pairs in the order added, names repeating.
// Names compare byte for byte, so "Content-Type" and "content-type" are different names. Made by
// vantor::http::createHeaderList and handed out as copies by requests and responses. Reference counted
// (vantor::types::IRef); takes no lock: one thread at a time changes it. The operations follow IRef's
// in this order.
#pragma once

#include <vantor/types/ITypes.h>

namespace vantor {
namespace http {

class IHttpHeaders : public types::IRef {
public:
    // Appends the pair: 2000. 2005 for a null name or value, or an empty name; an empty value is kept.
    // Nothing checks the texts against HTTP's rules.
    virtual RCode addHeader(const char* name, const char* value) = 0;
    // Removes every pair of that name: 2000; 2008 when there is none; 2005 for a null name.
    virtual RCode removeNamedHeaders(const char* name) = 0;
    // Sets value to null first; the value of the first pair of that name: 2000 with one reference for the
    // caller; 2008 when there is none; 2005 for a null name.
    virtual RCode getFirstNamedHeader(const char* name, types::IString*& value) = 0;
    // Sets values to null first; every value of that name in list order: 2000 with one reference for the
    // caller; 2008 when there is none; 2005 for a null name.
    virtual RCode getAllNamedHeaders(const char* name, types::ICollection<types::IString>*& values) = 0;
    // One entry per name, holding the last value added under it, in byte order of the names: 2000 with
    // one reference for the caller; headers is null after a failure.
    virtual RCode getAllHeaders(types::ICollection<types::IEntry>*& headers) = 0;
};

}  // namespace http
}  // namespace vantor
