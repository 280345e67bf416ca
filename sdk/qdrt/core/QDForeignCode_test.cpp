/*
 * Checks the four code tables at the edges of their ranges and with unlisted values, then checks
 * the exact texts of the result builders, including the cutting of a long method name.
 */
#include "qdrt/core/QDForeignCode.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "qdrt/core/QDSourceLocation.h"

namespace {

struct Mapping {
    int32_t value;
    QDResultCode expected;
};

TEST(QDForeignCode, HttpStatus) {
    // Pairs such as 206/207, 307/308 and 417/418 sit on the edges of the ranges that get their own
    // code, so a moved bound fails here.
    Mapping cases[] = {{200, 1200},  {206, 1206},  {207, 13000}, {199, 13000}, {302, 13302},
                       {306, 13000}, {307, 13307}, {308, 13000}, {401, 13401}, {402, 13000},
                       {417, 13417}, {418, 13000}, {505, 13505}, {506, 13000}, {-302, 13000}};
    for (const Mapping& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(qdResultCodeFromHttpStatus(c.value), c.expected);
    }
}

TEST(QDForeignCode, ErrnoHResultAndOSStatus) {
    // EAGAIN has no entry and stands for the fallback 2001.
    Mapping errnoCases[] = {{0, 2000},      {EACCES, 2006},       {ENOENT, 2008},
                            {EMFILE, 2011}, {ENAMETOOLONG, 2033}, {EILSEQ, 2034},
                            {EAGAIN, 2001}};
    for (const Mapping& c : errnoCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(qdResultCodeFromErrno(c.value), c.expected);
    }
    // The hexadecimal values are cast because QDHResult is signed; 0x80004005 has no entry and
    // gives 2001.
    Mapping hresultCases[] = {{0, 2000},
                              {1, 1000},
                              {static_cast<int32_t>(0x8000FFFFu), 2020},
                              {static_cast<int32_t>(0x80070057u), 2005},
                              {static_cast<int32_t>(0x80004005u), 2001}};
    for (const Mapping& c : hresultCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(qdResultCodeFromHResult(c.value), c.expected);
    }
    Mapping osStatusCases[] = {{0, 2000}, {-36, 2010}, {-43, 2008}, {-65, 2031}, {-128, 2028}, {-1, 2001}};
    for (const Mapping& c : osStatusCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(qdResultCodeFromOSStatus(c.value), c.expected);
    }
}

TEST(QDForeignCode, ResultTexts) {
    QDResult fromErrno = qdResultFromErrno("open", ENOENT);
    EXPECT_EQ(fromErrno.getCode(), QDError::eNotFound);
    EXPECT_EQ(fromErrno.getText(),
              "Method \"open\" returned CRT error [2]. " + std::string(strerror(ENOENT)));

    QDResult fromHResult = qdResultFromHResult(nullptr, static_cast<QDHResult>(0x80070057u));
    EXPECT_EQ(fromHResult.getCode(), QDError::eBadParameter);
    EXPECT_STREQ(fromHResult.getText(), "Method \"<Unknown>\" returned HRESULT [0X80070057]. ");

    // The line number is captured once, so the expected location is built from the same number the
    // builder receives.
    uint32_t line = __LINE__;
    // HRESULT 1 alone maps to 1000, so the passed eIOError must replace that code.
    QDResult located = qdResultFromHResult(1, QDError::eIOError, "Read", __FILE__, line, nullptr);
    EXPECT_EQ(located.getCode(), QDError::eIOError);
    EXPECT_EQ(located.getText(),
              std::string("Method \"Read\" returned HRESULT [0X1]. \n\tError returned to ") +
                  qdFormatSourceLocation(nullptr, __FILE__, line).c_str());

    QDResult fromOSStatus = qdResultFromOSStatus(nullptr, -43);
    EXPECT_EQ(fromOSStatus.getCode(), QDError::eNotFound);
    EXPECT_STREQ(fromOSStatus.getText(), "Method \"\" returned Mac OSStatus [-43] (no system text). ");

    std::string longName(300, 'm');
    // A 300-character name fills the 256-byte line buffer, leaving 255 characters.
    EXPECT_EQ(strlen(qdResultFromHResult(longName.c_str(), 0).getText()), 255u);
}

}  // namespace
