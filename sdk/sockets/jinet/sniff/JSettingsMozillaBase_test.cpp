/*
 * Tests prefs.js loading and value lookup of the Mozilla settings against files in a fake tree,
 * checking both the results and the exact debug log lines. PathSettings points the base class at
 * any chosen path, while the Firefox and Netscape cases go through their real lookup. Debug
 * logging is switched on for each test and off again afterwards, so the captured messages are
 * complete.
 */
#include "sockets/jinet/sniff/JSettingsMozillaBase.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/testing/FakeTree.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/sniff/JFirefoxBaseFolders.h"
#include "sockets/jinet/sniff/JSettingsFirefox.h"
#include "sockets/jinet/sniff/JSettingsNetscape.h"

namespace sockets::jinet {
namespace {

// Preferences read from a path the test chooses.
class PathSettings : public JSettingsMozillaBase {
public:
    // Stands in for a browser: the path, even an empty one, goes straight to load. The name is
    // "Firefox" so that the log lines match the Firefox wording.
    explicit PathSettings(std::string path) : path_(std::move(path)) {}
    const char* getName() const override { return "Firefox"; }

protected:
    QDString _findPrefs() override { return QDString(path_); }

private:
    std::string path_;
};

class JSettingsMozillaBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The capture must be attached before the code under test logs, or the expected message
        // lists would miss lines.
        ASSERT_TRUE(log_.attach());
        // Every settings log is at debug level, so without this the captures would stay empty.
        QDLogger::setDebugEnabled(true);
    }
    void TearDown() override { QDLogger::setDebugEnabled(false); }

    platform::testing::FakeTree tree_;
    QDLogCapture log_;
};

TEST_F(JSettingsMozillaBaseTest, GetValueReadsTheTextAfterTheKey) {
    // One line per value shape: quoted, numeric with and without a blank after the comma,
    // bracketed, empty quotes, bare words, and a quote that never closes at the end of the file.
    tree_.writeFile("prefs.js",
                    "user_pref(\"network.proxy.http\", \"web.example\");\n"
                    "user_pref(\"network.proxy.http_port\", 3128);\n"
                    "user_pref(\"network.proxy.type\",1);\n"
                    "user_pref(\"network.proxy.ssl\", \"[::1]\");\n"
                    "user_pref(\"network.proxy.empty\", \"\");\n"
                    "user_pref(\"network.proxy.bare\", word more);\n"
                    "user_pref(\"network.proxy.open\", \"never closed");
    PathSettings settings(tree_.path("prefs.js"));
    ASSERT_TRUE(settings.ensureLoaded());
    const struct {
        const char* key;
        bool found;
        const char* value;
    } cases[] = {
        {"network.proxy.http\"", true, "web.example"},
        {"network.proxy.http_port\"", true, "3128"},
        {"network.proxy.type\"", true, "1"},
        {"network.proxy.ssl\"", true, "[::1]"},
        {"network.proxy.empty\"", true, ""},
        {"network.proxy.bare\"", true, "word"},
        {"network.proxy.open\"", false, ""},
        {"network.proxy.socks\"", false, ""},
        {"", false, ""},
        {nullptr, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key != nullptr ? c.key : "(null)");
        // Starts as "kept" to show that a failed lookup leaves the value untouched.
        QDString value("kept");
        ASSERT_EQ(settings.getValue(c.key, value), c.found);
        EXPECT_EQ(value, c.found ? c.value : "kept");
    }
}

TEST_F(JSettingsMozillaBaseTest, LoadReadsOnlyARegularNonEmptyFile) {
    tree_.writeFile("empty.js", "");
    // A leading zero byte makes the copied text empty. load then fails with no message at all,
    // unlike the truly empty file, which is logged.
    tree_.writeFile("zero.js", std::string(1, '\0') + "user_pref(\"a\", 1);");
    tree_.makeFolder("folder.js");
    // A FIFO, like the folder below, is not a regular file and is reported as missing at once.
    ASSERT_EQ(::mkfifo(tree_.path("fifo.js").c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {"", "Could not find a Firefox profile"},
        {tree_.path("missing.js"), "Missing Firefox preferences file " + tree_.path("missing.js")},
        {tree_.path("fifo.js"), "Missing Firefox preferences file " + tree_.path("fifo.js")},
        {tree_.path("folder.js"), "Missing Firefox preferences file " + tree_.path("folder.js")},
        {tree_.path("empty.js"), "The Firefox preferences file " + tree_.path("empty.js") + " is empty"},
        {tree_.path("zero.js"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        log_.clear();
        PathSettings settings(c.path);
        EXPECT_FALSE(settings.ensureLoaded());
        EXPECT_EQ(log_.messages(),
                  c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    }
}

TEST_F(JSettingsMozillaBaseTest, ReadsOnlyTheFirstMebibyte) {
    const std::string head = "user_pref(\"network.proxy.http\", \"web.example\");\n";
    // The head plus padding fill kMaxPrefsSize - 1 bytes, so only the first character of the ssl
    // line falls inside the limit.
    std::string content = head + std::string(JSettingsMozillaBase::kMaxPrefsSize - head.size() - 1, ' ') +
                          "user_pref(\"network.proxy.ssl\", \"beyond\");\n";
    // Pads the file to three times the limit, so the read has to stop at the limit rather than at
    // the end of the file.
    content += std::string(3 * JSettingsMozillaBase::kMaxPrefsSize - content.size(), '\n');
    tree_.writeFile("prefs.js", content);
    PathSettings settings(tree_.path("prefs.js"));
    QDString value;

    ASSERT_TRUE(settings.ensureLoaded());

    EXPECT_TRUE(settings.getValue("network.proxy.http\"", value));
    // The ssl key lies past the first kMaxPrefsSize bytes, so it is not found.
    EXPECT_FALSE(settings.getValue("network.proxy.ssl\"", value));
}

TEST_F(JSettingsMozillaBaseTest, FirefoxFindsPrefsInTheFirstBaseFolderWithAList) {
    // The first folder has no profiles.ini and is skipped. The second lists an absolute profile
    // path and wins, so the third, which would also qualify, is never reached.
    tree_.makeFolder("first");
    tree_.writeFile("second/profiles.ini",
                    "[Profile0]\nName=default\nIsRelative=0\nPath=" + tree_.path("p") + "/\n");
    tree_.writeFile("third/profiles.ini", "[Profile0]\nName=default\nIsRelative=1\nPath=q\n");
    tree_.writeFile("p/prefs.js", "user_pref(\"network.proxy.type\", 1);\n");
    const ScopedFirefoxBaseFolders folders(
        {QDString(tree_.path("first")), QDString(tree_.path("second")), QDString(tree_.path("third"))});
    JSettingsFirefox settings;
    QDString value;

    ASSERT_TRUE(settings.ensureLoaded());

    EXPECT_TRUE(settings.getValue("network.proxy.type\"", value));
    EXPECT_EQ(value, "1");
    // The profile path keeps its trailing slash, so _findPrefs appends prefs.js without adding
    // another separator.
    EXPECT_EQ(log_.messages(),
              (std::vector<std::string>{"CSettingsFirefox::_findProfile_10: " + tree_.path("p") + "/",
                                        "CSettingsFirefox::_findPrefs: " + tree_.path("p") + "/prefs.js"}));
}

TEST_F(JSettingsMozillaBaseTest, FirefoxWithoutAProfileListFindsNothing) {
    // The only base folder does not exist, so both lookups log an empty path before load gives up.
    const ScopedFirefoxBaseFolders folders({QDString(tree_.path("none"))});
    JSettingsFirefox settings;

    EXPECT_FALSE(settings.ensureLoaded());

    EXPECT_EQ(log_.messages(), (std::vector<std::string>{
                                   "CSettingsFirefox::_findProfile_10: ", "CSettingsFirefox::_findPrefs: ",
                                   "Could not find a Firefox profile"}));
}

TEST_F(JSettingsMozillaBaseTest, NetscapeNeverFindsAFile) {
    JSettingsNetscape settings;

    EXPECT_FALSE(settings.ensureLoaded());

    EXPECT_STREQ(settings.getName(), "Netscape");
    // Netscape's lookup logs its empty path, and then load reports the missing profile under the
    // Netscape name.
    EXPECT_EQ(log_.messages(), (std::vector<std::string>{"JSettingsNetscape::_findPrefs: ",
                                                         "Could not find a Netscape profile"}));
}

}  // namespace
}  // namespace sockets::jinet
