/*
 * Checks that qdFormatSourceLocation writes the function text, then the lower-cased base name and
 * line, and cuts that suffix at 255 characters.
 */
#include "qdrt/core/QDSourceLocation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(QDSourceLocation, FunctionThenLowerCasedBaseNameAndLine) {
    struct Case {
        const char* function;
        const char* file;
        uint32_t line;
        const char* expected;
    } cases[] = {
        {nullptr, "/a/B/File.CPP", 7, ", file.cpp:7"},
        {"QDString::assign", "src/QDString.cpp", 120, "QDString::assign, qdstring.cpp:120"},
        {nullptr, "NoFolder.H", 3, ", nofolder.h:3"},
        {nullptr, "/ends/with/", 9, ", :9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(qdFormatSourceLocation(c.function, c.file, c.line), c.expected);
    }
}

TEST(QDSourceLocation, SuffixIsCutTo255Characters) {
    // The suffix would be ", ", 300 letters and ":1", 305 characters; snprintf keeps 255, so 253
    // lowered letters survive and ":1" is lost.
    std::string file = "/dir/" + std::string(300, 'F');
    QDShortString location = qdFormatSourceLocation("f", file.c_str(), 1);
    EXPECT_EQ(location.length(), 1 + 255);
    EXPECT_EQ(std::string(location.c_str()), "f, " + std::string(253, 'f'));
}

}  // namespace
