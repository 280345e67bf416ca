/*
 * Checks AppLog through a Capture, which sees each line exactly as it was formatted. The tests
 * cover printf formatting with absent texts, lines written on another thread, and the masking of
 * secret JSON members at any depth and past the depth limit.
 */
#include "app/core/AppLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

namespace app::core {
namespace {

TEST(AppLogTest, CapturesFormattedLinesAndPrintsAbsentTextsAsNull) {
    AppLog::Capture capture;
    const std::optional<std::string> none;
    // Both text overloads are used: a present optional prints its value, while an empty optional
    // and a null pointer both print "(null)".
    AppLog::write("Logging to: %s (%d)", AppLog::text(std::optional<std::string>("https://a/report/v1")), 3);
    AppLog::write("user %s, reason %s", AppLog::text(none), AppLog::text(static_cast<const char*>(nullptr)));
    AppLog::line("plain");
    const std::vector<std::string> expected = {"Logging to: https://a/report/v1 (3)",
                                               "user (null), reason (null)", "plain"};
    EXPECT_EQ(capture.lines(), expected);
    EXPECT_TRUE(capture.contains("reason (null)"));
}

TEST(AppLogTest, ACaptureWaitsForLinesWrittenOnOtherThreads) {
    AppLog::Capture capture;
    std::thread writer([] {
        AppLog::line("Done!");
        AppLog::line("Done! and more");
        AppLog::line("Done!");
    });
    // Three lines are written, but only two of them equal "Done!" exactly; the 60-second bound
    // only guards against a hang.
    EXPECT_TRUE(capture.waitForLines("Done!", 2, std::chrono::seconds(60)));
    writer.join();
    // Only whole lines count.
    EXPECT_FALSE(capture.waitForLines("Done!", 3, std::chrono::seconds(0)));
}

// The masked output is compared as text, so each case also fixes the sorted key order and the
// compact form without spaces. A secret name masks its value even when that value is an object or
// a number.
TEST(AppLogTest, MaskSecretsHidesSecretValuesAtAnyDepth) {
    const struct {
        const char* name;
        const char* input;
        const char* masked;
    } cases[] = {
        {"plain values stay", R"j({"a":1,"b":"x","c":[true,null]})j", R"j({"a":1,"b":"x","c":[true,null]})j"},
        {"named secrets", R"j({"accessCode":"123","privateMessage":"p","password":"pw","email":"e"})j",
         R"j({"accessCode":"(secure)","email":"e","password":"(secure)","privateMessage":"(secure)"})j"},
        {"token and secret in any case", R"j({"access_token":"t","refreshToken":{"v":1},"ClientSecret":7})j",
         R"j({"ClientSecret":"(secure)","access_token":"(secure)","refreshToken":"(secure)"})j"},
        {"authorization header", R"j({"headers":{"Authorization":"Bearer abc","Accept":"*/*"}})j",
         R"j({"headers":{"Accept":"*/*","Authorization":"(secure)"}})j"},
        {"deep in arrays", R"j({"audio":[{"x":[{"accessCode":"9"}]}]})j",
         R"j({"audio":[{"x":[{"accessCode":"(secure)"}]}]})j"},
        {"a top-level array", R"j([{"token":"t"},"token"])j", R"j([{"token":"(secure)"},"token"])j"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppLog::maskSecrets(nlohmann::json::parse(c.input)), c.masked);
    }
    // 100000 levels is far past the limit: the result keeps 65 arrays, at depths 0 to 64, around
    // the kTooDeep string.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string masked = AppLog::maskSecrets(nlohmann::json::parse(deep));
    EXPECT_EQ(masked, std::string(65, '[') + "\"(nested too deep)\"" + std::string(65, ']'));
}

}  // namespace
}  // namespace app::core
