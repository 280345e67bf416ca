// Test helpers: body uploads built the way the session provider's factories build them (a copy of a
// block in pieces of 4096 bytes; a file or a caller's stream through a stream retriever with 8
// buffers of 4096 bytes), and a reader that reads a body back through IHttpBodyReader. Each failure
// to build is a failed test assertion. For test programs only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comm/http/HttpBodyReader.h"
#include "comm/http/HttpMessageUploader.h"
#include "comm/http/IHttpBodyReader.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/JAsyncBlockReader.h"
#include "sockets/jscheduler/JAsyncBufferFileReader.h"
#include "sockets/jscheduler/JAsyncBufferedStreamRetriever.h"

namespace comm::http {

// Piece and pool-buffer size of the factories: 4096 bytes.
constexpr uint64_t kPieceSize = 4096;
// Buffers of a stream retriever's pool.
constexpr uint32_t kPoolBuffers = 8;

// count bytes that run on through the digits, so that a piece out of place shows.
inline std::string bodyBytes(size_t count, size_t first = 0) {
    std::string bytes;
    for (size_t i = first; i < first + count; ++i) {
        bytes += static_cast<char>('0' + i % 10);
    }
    return bytes;
}

inline std::shared_ptr<HttpMessageUploader> emptyUpload() {
    return std::make_shared<HttpMessageUploader>();
}

inline std::shared_ptr<HttpMessageUploader> memoryUpload(const std::string& bytes, bool secure = false) {
    QDMemBlock block(bytes.data(), bytes.size());
    block.setSecure(secure);
    auto reader = std::make_shared<sockets::jscheduler::JAsyncBlockReader>();
    EXPECT_EQ(reader->initialize(block, kPieceSize).getCode(), QDError::eNoError);
    auto upload = std::make_shared<HttpMessageUploader>();
    upload->setSourceReader(reader);
    return upload;
}

inline std::shared_ptr<HttpMessageUploader> retrieverUpload(
    const sockets::jscheduler::IAsyncBufferReaderPtr& stream) {
    auto retriever = std::make_shared<sockets::jscheduler::JAsyncBufferedStreamRetriever>();
    EXPECT_EQ(retriever->initialize(stream, kPoolBuffers, kPieceSize).getCode(), QDError::eNoError);
    auto upload = std::make_shared<HttpMessageUploader>();
    upload->setSourceReader(retriever);
    return upload;
}

inline std::shared_ptr<HttpMessageUploader> fileUpload(const std::string& path) {
    auto file = std::make_shared<sockets::jscheduler::JAsyncBufferFileReader>();
    EXPECT_EQ(file->open(QDString(path.c_str())).getCode(), QDError::eNoError);
    return retrieverUpload(file);
}

inline std::shared_ptr<HttpMessageUploader> streamUpload(const IHttpBodyReaderPtr& reader) {
    return retrieverUpload(std::make_shared<HttpBodyReader>(reader));
}

// A body as a caller reads it back: every piece's size, all bytes, and the answer that ended it.
struct ReadBack {
    std::vector<size_t> pieces;
    std::string bytes;
    QDResult end;
};

inline ReadBack readBack(IHttpBodyReader& reader, uint32_t maxBytes) {
    ReadBack read;
    for (;;) {
        QDMemBlock chunk;
        read.end = reader.getBodyChunk(maxBytes, chunk);
        if (read.end.getCode() != QDError::eNoError) {
            return read;
        }
        read.pieces.push_back(chunk.getSize());
        read.bytes.append(reinterpret_cast<const char*>(chunk.getData()), chunk.getSize());
    }
}

}  // namespace comm::http
