/*
 * Drives formatToBuffer through a variadic wrapper that builds the va_list. The cases cover growth
 * and cutting, rejected arguments, a buffer that refuses memory, and the caller taking the buffer.
 */
#include "qdrt/core/CWriteableBuffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using qdrt::str::internal::CWriteableBuffer;

QDResultCode format(CWriteableBuffer* buffer, size_t initialSize, size_t maximumSize, const char* format,
                    ...) {
    va_list args;
    va_start(args, format);
    QDResultCode code = qdrt::str::internal::formatToBuffer(buffer, initialSize, maximumSize, format, args);
    va_end(args);
    return code;
}

TEST(CWriteableBuffer, FormatGrowsUntilTheTextFitsOrIsCut) {
    struct Case {
        size_t textLength;
        size_t initialSize;
        size_t maximumSize;
        QDResultCode expectedCode;
        size_t expectedLength;
    } cases[] = {
        {10, 256, 65535, 2000, 10}, {300, 256, 65535, 2000, 300}, {70000, 256, 65535, 1006, 65534},
        {20, 8, 10, 1006, 9},       {9, 4, 10, 2000, 9},          {5, 256, 6, 2000, 5},
    };
    // For {20, 8, 10}: 8 bytes hold 7 characters, the retry asks for 21 bytes and gets the maximum
    // of 10, and the text is cut to 9 with 1006. For {5, 256, 6}: 6 bytes just fit 5 characters
    // and the terminator.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textLength);
        std::string text(c.textLength, 'x');
        CWriteableBuffer buffer;
        EXPECT_EQ(format(&buffer, c.initialSize, c.maximumSize, "%s", text.c_str()), c.expectedCode);
        EXPECT_EQ(buffer.length(), c.expectedLength);
        EXPECT_EQ(std::string(buffer.data()), text.substr(0, c.expectedLength));
    }
}

TEST(CWriteableBuffer, MissingArgumentsAndRefusedBuffers) {
    CWriteableBuffer buffer;
    EXPECT_EQ(format(nullptr, 256, 1024, "x"), 2005u);
    EXPECT_EQ(format(&buffer, 0, 1024, "x"), 2005u);
    EXPECT_EQ(format(&buffer, 256, 0, "x"), 2005u);
    EXPECT_EQ(format(&buffer, 256, 1024, nullptr), 2005u);

    // getBuffer is virtual, so a version that always gives null reaches the no-memory path (2004)
    // on the first attempt.
    class RefusingBuffer : public CWriteableBuffer {
    public:
        char* getBuffer(size_t) noexcept override { return nullptr; }
    } refusing;
    EXPECT_EQ(format(&refusing, 256, 1024, "x"), 2004u);
}

TEST(CWriteableBuffer, CallerTakesTheBuffer) {
    CWriteableBuffer buffer;
    ASSERT_EQ(format(&buffer, 16, 16, "%d", 42), 2000u);
    // The buffer comes from array new, so unique_ptr<char[]> frees it with delete[]; the object is
    // left with no buffer.
    std::unique_ptr<char[]> taken(buffer.releaseBuffer());
    EXPECT_STREQ(taken.get(), "42");
    EXPECT_EQ(buffer.data(), nullptr);
}

}  // namespace
