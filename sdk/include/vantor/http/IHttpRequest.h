// A public HTTP request as the host builds it: a method, an absolute address, an ordered header list and
// a body made of memory blocks, files and host streams in the order added. Made by
// vantor::http::createRequest and sent by a vantor::http::IHttpSession; a send copies the method,
// address and headers, and shares the body, so no body part is added while a send is in flight.
// Reference counted; takes no lock: one thread at a time changes it. The operations follow IRef's in
// this order.
#pragma once

#include <stddef.h>

#include <vantor/http/EHttpMethod.h>
#include <vantor/http/IHttpContentStream.h>
#include <vantor/http/IHttpHeaders.h>
#include <vantor/http/IHttpRequestBodyReader.h>
#include <vantor/types/ITypes.h>

namespace vantor {
namespace http {

class IHttpRequest : public types::IRef {
public:
    // A method outside 0 to 6 sets GET.
    virtual void setMethod(EHttpMethod method) = 0;
    virtual EHttpMethod method() const = 0;
    // Keeps the absolute address as given; it is parsed when the request is sent, and an unusable one
    // fails the send through the handler. 2000; 2005 for null.
    virtual RCode setAbsoluteUri(const char* uri) = 0;
    // The address as given; valid while the request lives and its address is not changed.
    virtual const char* absoluteUri() const = 0;
    // As vantor::http::IHttpHeaders::addHeader.
    virtual RCode addHeader(const char* name, const char* value) = 0;
    // Appends one pair per name of headers (its getAllHeaders): 2000; the first failure, pairs appended
    // before it staying; 2005 for null or a list the library did not make.
    virtual RCode addHeaders(IHttpHeaders* headers) = 0;
    // A copy of the header list, one reference for the caller: changing it leaves the request alone.
    virtual RCode getHeaders(IHttpHeaders*& headers) = 0;
    // Appends a copy of size bytes at data to the body; 2005 for null data with a size above 0.
    virtual RCode addBodyBlock(const void* data, size_t size) = 0;
    // Appends the file's bytes, read when the request is sent; the file is opened now and an open
    // failure is answered here. 2002 for a null path.
    virtual RCode addBodyFile(const char* path) = 0;
    // Appends what the host's stream gives, read when the request is sent, at most 4096 bytes a call;
    // 2005 for null.
    virtual RCode addBodyStream(IHttpContentStream* stream) = 0;
    // A new reader of the body, one reference for the caller.
    virtual RCode getBodyReader(IHttpRequestBodyReader*& reader) = 0;
};

}  // namespace http
}  // namespace vantor
