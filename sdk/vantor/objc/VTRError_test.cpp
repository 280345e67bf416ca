/*
 * Tests VTRError's translations. A sweep of codes 0 to 9999 checks that only the table's codes
 * give error objects, each with the library domain, its own code and a one-entry user info whose
 * reason is the constant's name. The same sweep counts the named rows per block. Further cases
 * check single lookups and the reverse translation of object codes, including negative and
 * oversized ones. The last case checks how a failed internal result's text replaces the name.
 */
#include "vantor/objc/VTRError.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "qdrt/core/QDResultCode.h"

namespace vantor::objc {
namespace {

TEST(VTRError, NamesEveryCodeOfItsTableAndNoOther) {
    // Rows per public block, keyed by the block's first code.
    const std::map<RCode, int> expectedRows = {{1000, 8}, {1100, 3},  {1200, 7},  {2000, 39},
                                               {2100, 6}, {2200, 3},  {2300, 6},  {2400, 11},
                                               {2500, 4}, {2600, 10}, {2700, 12}, {3000, 31}};
    std::map<RCode, int> rows;
    int total = 0;
    // 10000 lies above every table code; the highest named code is 3505.
    for (RCode code = 0; code < 10000; ++code) {
        const std::shared_ptr<Error> error = VTRError::fromRCode(code);
        const bool named = error != nullptr;
        // A code round-trips through toRCode exactly when it has a name or is 2000, the unnamed
        // success.
        EXPECT_EQ(VTRError::toRCode(code), named || code == 2000 ? code : 0u) << code;
        if (!named) {
            continue;
        }
        SCOPED_TRACE(code);
        ++total;
        // Codes from 3000 up share one bucket; below that a code falls into its hundred, so 2305
        // counts under 2300.
        ++rows[code < 3000 ? code / 100 * 100 : 3000];
        EXPECT_EQ(error->domain(), "com.Vantor.Auth.ErrorDomain");
        EXPECT_EQ(error->code(), static_cast<int64_t>(code));
        ASSERT_EQ(error->userInfo().size(), 1u);
        const std::optional<std::string> reason = error->failureReason();
        ASSERT_TRUE(reason.has_value());
        // rfind at position 0 tests that the reason starts with the prefix; the size check then
        // requires more than the bare prefix.
        EXPECT_EQ(reason->rfind("VTRRCode", 0), 0u) << *reason;
        EXPECT_GT(reason->size(), 8u);
    }
    // 140 is the sum of expectedRows and the number of rows in the name table.
    EXPECT_EQ(total, 140);
    EXPECT_EQ(rows, expectedRows);
}

TEST(VTRError, TranslatesCodesResultsAndErrorObjects) {
    const struct {
        RCode code;
        const char* reason;  // null: no error object
    } named[] = {
        {2005, "VTRRCodeInvalidParameter"},
        {3404, "VTRRCodeHttpNotFound"},
        {1200, "VTRRCodeOK"},
        {2305, "VTRRCodeAuthError"},
        {2621, "VTRRCodeCease"},
        {3505, "VTRRCodeHttpVersionNotSupported"},
        {2000, nullptr},
        {2104, nullptr},
        {3306, nullptr},
        {0, nullptr},
        {2800, nullptr},
        {8000, nullptr},
    };
    for (const auto& row : named) {
        SCOPED_TRACE(row.code);
        const std::shared_ptr<Error> error = VTRError::errorWithRCode(row.code);
        if (row.reason == nullptr) {
            EXPECT_EQ(error, nullptr);
            continue;
        }
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->failureReason(), row.reason);
    }

    const std::pair<int64_t, RCode> toLibrary[] = {
        {2000, 2000}, {2039, 2039}, {-1001, 0}, {2104, 0}, {INT64_C(0x100000000) + 2005, 0}};
    for (const auto& [objectCode, code] : toLibrary) {
        EXPECT_EQ(VTRError::toRCode(objectCode), code) << objectCode;
        EXPECT_EQ(VTRError::resultWithNSError(std::make_shared<Error>("other.domain", objectCode)), code);
    }
    EXPECT_EQ(VTRError::resultWithNSError(nullptr), 0u);

    // Internal code 13404 maps to public 3404, so the object carries 3404 and its name.
    const std::shared_ptr<Error> notFound = VTRError::errorWithQDResultCode(13404);
    ASSERT_NE(notFound, nullptr);
    EXPECT_EQ(notFound->code(), 3404);
    EXPECT_EQ(notFound->failureReason(), "VTRRCodeHttpNotFound");
}

TEST(VTRError, CarriesTheTextOfAFailedResultAsItsReason) {
    // A success maps to a code without a name, so even a success that carries text gives no
    // object.
    EXPECT_EQ(VTRError::errorWithQDResult(QDResult(QDError::eNoError, "a success with text")), nullptr);
    EXPECT_EQ(VTRError::errorWithQDResult(QDResult(QDError::eNoError)), nullptr);

    const std::shared_ptr<Error> plain = VTRError::errorWithQDResult(QDResult(QDError::eBadParameter));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->failureReason(), "VTRRCodeInvalidParameter");

    const std::shared_ptr<Error> texted =
        VTRError::errorWithQDResult(QDResult(QDError::eBadParameter, "The HTTP session is nil"));
    ASSERT_NE(texted, nullptr);
    EXPECT_EQ(texted->code(), 2005);
    EXPECT_EQ(texted->domain(), VTRError::domain());
    EXPECT_EQ(texted->failureReason(), "The HTTP session is nil");
}

}  // namespace
}  // namespace vantor::objc
