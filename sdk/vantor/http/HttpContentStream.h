// A host's VTRHttpContentStream as the public content stream (vantor::http::IHttpContentStream) that a
// request reads its body from. Retains the delegate; the VTRHttpRequest that it was added to keeps it
// alive. Called one call at a time on the thread that reads the body.
#pragma once

#include <vantor/http/IHttpContentStream.h>
#include <vantor/objc/VTRHttpContentStream.h>

#include <memory>

namespace vantor::http {

class HttpContentStream : public IHttpContentStream {
public:
    // The fixed text of a missing delegate.
    static constexpr char kMissing[] = "The HTTP content stream is nil";

    explicit HttpContentStream(std::shared_ptr<objc::VTRHttpContentStream> delegate);

    bool hasFixedSize() override;
    uint64_t totalSize() override;
    // 2005 for a zero maxSize or a null data; 2014 when the delegate answers nothing; 2011 when it answers
    // more than maxSize bytes, since cutting them would damage the body unseen.
    RCode getDataChunk(size_t maxSize, void* data, size_t& filled) override;
    // The delegate's error as a public code; an error whose code reads as no failure counts as 2001.
    RCode rewind() override;

private:
    const std::shared_ptr<objc::VTRHttpContentStream> _delegate;  // never null
};

}  // namespace vantor::http
