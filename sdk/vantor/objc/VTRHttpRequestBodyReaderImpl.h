// The binding's body reader: VTRHttpRequestBodyReader over one reference to a public reader, keeping
// the content-stream wrappers of its request, which it reads, alive while it lives.
#pragma once

#include <vantor/http/IHttpRequestBodyReader.h>
#include <vantor/objc/VTRHttpRequestBodyReader.h>
#include <vantor/types/RefPtr.h>

#include <memory>
#include <vector>

#include "vantor/http/HttpContentStream.h"

namespace vantor::objc {

class VTRHttpRequestBodyReaderImpl : public VTRHttpRequestBodyReader {
public:
    // The fixed text of a missing reader.
    static constexpr char kMissing[] = "The HTTP request body reader is NULL";

    explicit VTRHttpRequestBodyReaderImpl(
        vantor::types::RefPtr<vantor::http::IHttpRequestBodyReader> httpRequestBodyReader,
        std::vector<std::shared_ptr<vantor::http::HttpContentStream>> streams);

    vantor::http::IHttpRequestBodyReader* get() const override { return _httpRequestBodyReader.get(); }
    bool hasFixedSize() override { return _httpRequestBodyReader->hasFixedSize(); }
    uint64_t totalSize() override { return _httpRequestBodyReader->totalSize(); }
    size_t getBodyDataChunk(std::vector<uint8_t>& data, std::shared_ptr<Error>* error) override;
    bool rewind(std::shared_ptr<Error>* error) override;

private:
    // Declared before the reader, so that the reader, which reads them, goes first.
    const std::vector<std::shared_ptr<vantor::http::HttpContentStream>> _streams;
    const vantor::types::RefPtr<vantor::http::IHttpRequestBodyReader> _httpRequestBodyReader;  // never null
};

}  // namespace vantor::objc
