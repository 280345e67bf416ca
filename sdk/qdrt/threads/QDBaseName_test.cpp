/*
 * The cases cover both separators and mixed ones. A single leading separator keeps the whole path,
 * while "//file" cuts after its second one. A trailing separator gives empty text, and null gives
 * null.
 */
#include "qdrt/threads/QDBaseName.h"

#include <gtest/gtest.h>

namespace {

TEST(QDBaseName, TakesTheTextAfterTheLastSeparator) {
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"", ""},
        {"file.cpp", "file.cpp"},
        {"/file.cpp", "/file.cpp"},
        {"\\file.cpp", "\\file.cpp"},
        {"dir/file.cpp", "file.cpp"},
        {"/a/b\\c.cpp", "c.cpp"},
        {"c:\\dir/sub\\file.h", "file.h"},
        {"//file", "file"},
        {"dir/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_STREQ(qdBaseName(c.path), c.expected);
    }
    EXPECT_EQ(qdBaseName(nullptr), nullptr);
}

}  // namespace
