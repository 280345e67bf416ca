// The autostart entry as the desktop reads it: written into a configuration folder of the test's own, read
// back through GLib's key files and started through GIO's desktop entries, the session's own reader.
#include "platform/autostart/AutostartItem.h"

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TemporaryFiles.h"

namespace platform::autostart {
namespace {

// The file name and Name every case uses; itemName accepts only files whose Name equals kEntryName
// exactly.
constexpr char kEntryFile[] = "palvo-scheduler.desktop";
constexpr char kEntryName[] = "Palvo Scheduler";

// A configuration folder of the test's own as XDG_CONFIG_HOME while alive, with the lines the item logs.
class AutostartConfigHome {
public:
    // The old XDG_CONFIG_HOME is saved before it is overwritten so the destructor can restore it,
    // or unset it when there was none; config below root is not made here, so add has to create
    // it.
    AutostartConfigHome() {
        EXPECT_TRUE(qdtest::makeTemporaryFolder("autostart", root_));
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
            old_ = old;
        }
        ::setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    }
    ~AutostartConfigHome() {
        if (old_) {
            ::setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        qdtest::removeTemporaryFolder(root_);
    }

    const std::string& root() const { return root_; }
    std::string entryPath() const { return root_ + "/config/autostart/" + kEntryFile; }
    // Each item logs into lines through the captured this, so an item must not outlive the
    // AutostartConfigHome that made it.
    AutostartItem item() {
        return AutostartItem(kEntryFile, kEntryName,
                             [this](const std::string& line) { lines.push_back(line); });
    }
    // Makes the autostart folder first because writeTextFile gets only the file's path; the ASSERT
    // here returns from this helper only, not from the calling test.
    void writeEntry(const std::string& text) const {
        std::filesystem::create_directories(root_ + "/config/autostart");
        ASSERT_TRUE(qdtest::writeTextFile(entryPath(), text));
    }

    std::vector<std::string> lines;

private:
    std::string root_;
    std::optional<std::string> old_;
};

// The string value of key in the entry file at path, as the key-file reader gives it; none when absent.
std::optional<std::string> autostartEntryValue(const std::string& path, const char* key) {
    // Loads the file by name through GLib itself, independent of the item's own reader; a failed
    // load or a missing key both give none.
    GKeyFile* file = g_key_file_new();
    std::optional<std::string> value;
    if (g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
        if (gchar* text = g_key_file_get_string(file, AutostartItem::kGroup, key, nullptr)) {
            value = text;
            g_free(text);
        }
    }
    g_key_file_free(file);
    return value;
}

// GIO calls this with the started child's pid; storing it lets launchAutostartEntry wait for that
// child.
void collectLaunchedPid(GDesktopAppInfo*, GPid pid, gpointer data) {
    *static_cast<GPid*>(data) = pid;
}

// Starts the entry at path as the session would and waits for the program's end; its exit status, or -1
// when it could not start.
int launchAutostartEntry(const std::string& path) {
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(path.c_str());
    if (info == nullptr) {
        return -1;
    }
    GPid pid = 0;
    GError* error = nullptr;
    // G_SPAWN_DO_NOT_REAP_CHILD leaves the child unreaped so waitpid below can still collect its
    // exit status.
    const gboolean launched =
        g_desktop_app_info_launch_uris_as_manager(info, nullptr, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                                  nullptr, &collectLaunchedPid, &pid, &error);
    g_object_unref(info);
    if (!launched) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return -1;
    }
    int status = 0;
    // Only a normal exit yields a status; a failed wait or an end by signal both give -1.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// A "%" is doubled as the rules say, but GIO checks the program's existence before it undoes the doubling,
// so paths with "%" are checked by the quoting table's round trip instead.
TEST(AutostartItem, ExecRunsExactlyTheProgramWhateverItsPathHolds) {
    // Each folder name holds characters that mean something to Exec quoting, the shell or the key
    // file, and the program lives inside it, so the path given to add carries them all.
    const struct {
        const char* what;
        const char* folder;  // the program's folder below the test's folder
    } cases[] = {
        {"blank", "with blank"},
        {"double quote", "say \"hi\""},
        {"single quote", "it's"},
        {"backslash", "back\\slash"},
        {"dollar", "$HOME"},
        {"backtick", "`id`"},
        {"line feed", "line\nfeed"},
        {"non-ASCII", "Pälvo 日程"},
        {"shell characters", "a;b|c&d>e<f*g?h#i(j)~k"},
        {"all at once", " \"'\\$`\n ü "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh configuration home per case, so each case starts with no entry and no log lines.
        AutostartConfigHome home;
        const std::string folder = home.root() + "/" + c.folder;
        const std::string program = folder + "/palvo-scheduler";
        const std::string marker = home.root() + "/started";
        std::filesystem::create_directories(folder);
        // The program notes the path it was started as, so a path split or rewritten by the Exec rules shows.
        ASSERT_TRUE(
            qdtest::writeTextFile(program, "#!/bin/sh\nprintf '%s' \"$0\" > \"$AUTOSTART_MARKER\"\n"));
        // The script must be executable for the launch to run it.
        ASSERT_EQ(::chmod(program.c_str(), 0700), 0);

        AutostartItem item = home.item();
        ASSERT_TRUE(item.add(program));
        EXPECT_EQ(autostartEntryValue(home.entryPath(), "Type"), "Application");
        EXPECT_EQ(autostartEntryValue(home.entryPath(), "Name"), kEntryName);
        EXPECT_EQ(item.itemName(), kEntryName);

        ::setenv("AUTOSTART_MARKER", marker.c_str(), 1);
        // The marker's path reaches the script through the inherited environment; status 0 means
        // the script ran to its end.
        EXPECT_EQ(launchAutostartEntry(home.entryPath()), 0);
        ::unsetenv("AUTOSTART_MARKER");
        std::string started;
        ASSERT_TRUE(qdtest::readTextFile(marker, started));
        // $0 equals the program's path only when Exec was read back as exactly one argument with
        // every character intact.
        EXPECT_EQ(started, program);
        // None of these paths may make the item log anything.
        EXPECT_TRUE(home.lines.empty());
    }
}

// The quoted argument read back by the rules' own order, shell-like splitting and then field codes ("%%" is
// one "%"), gives one argument equal to the original.
std::string autostartUnquoted(const std::string& quoted) {
    gint count = 0;
    gchar** arguments = nullptr;
    // g_shell_parse_argv applies the shell-like splitting: a single argument back means the quotes
    // held it together, more means it was split.
    if (!g_shell_parse_argv(quoted.c_str(), &count, &arguments, nullptr)) {
        return "(not parsed)";
    }
    std::string argument = count == 1 ? arguments[0] : "(split)";
    g_strfreev(arguments);
    std::string expanded;
    // Undoes field codes: "%%" adds one '%' and skips the second, while a lone '%' before anything
    // else or at the end would be a field code and fails; e.g. "/100%%" becomes "/100%".
    for (size_t index = 0; index < argument.size(); ++index) {
        expanded += argument[index];
        if (argument[index] == '%') {
            if (index + 1 >= argument.size() || argument[index + 1] != '%') {
                return "(field code)";
            }
            ++index;
        }
    }
    return expanded;
}

// Each row is checked both ways: the exact quoted text, and that unquoting it gives the argument
// back.
TEST(AutostartItem, QuotingTable) {
    const struct {
        const char* argument;
        const char* quoted;
    } cases[] = {
        {"/usr/bin/palvo-scheduler", "\"/usr/bin/palvo-scheduler\""},
        {"/a b", "\"/a b\""},
        {"/\"`$\\", "\"/\\\"\\`\\$\\\\\""},
        {"/%u%", "\"/%%u%%\""},
        {"/100% %U %f %%", "\"/100%% %%U %%f %%%%\""},
        {"/'\n", "\"/'\n\""},
        {"/Pälvo 日程", "\"/Pälvo 日程\""},
    };
    // Rows with a single quote, a line feed or non-ASCII text show these pass through unchanged,
    // since none of them needs escaping inside double quotes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(AutostartItem::quoteExecArgument(c.argument), c.quoted);
        EXPECT_EQ(autostartUnquoted(c.quoted), c.argument);
    }
}

TEST(AutostartItem, ItemNameReadsOnlyTheProgramsVisibleEntry) {
    // The too-large row is a valid key file whose trailing comment pushes it past kMaxEntrySize,
    // so only the size limit can reject it.
    const struct {
        const char* what;
        std::optional<std::string> entry;  // the file's text; none: no file
        std::optional<std::string> name;
    } cases[] = {
        {"no file", std::nullopt, std::nullopt},
        {"the program's entry", "[Desktop Entry]\nType=Application\nName=Palvo Scheduler\nExec=x\n",
         kEntryName},
        {"hidden", "[Desktop Entry]\nType=Application\nName=Palvo Scheduler\nHidden=true\n", std::nullopt},
        {"shown explicitly", "[Desktop Entry]\nName=Palvo Scheduler\nHidden=false\n", kEntryName},
        {"another program's", "[Desktop Entry]\nType=Application\nName=Other\nExec=x\n", std::nullopt},
        {"name in another group", "[Other]\nName=Palvo Scheduler\n", std::nullopt},
        {"no key file", "Name=Palvo Scheduler\n\x01garbage", std::nullopt},
        {"too large",
         "[Desktop Entry]\nName=Palvo Scheduler\n#" + std::string(AutostartItem::kMaxEntrySize, 'x'),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AutostartConfigHome home;
        // Cases without text write nothing, so for "no file" even the autostart folder is absent.
        if (c.entry) {
            home.writeEntry(*c.entry);
        }
        EXPECT_EQ(home.item().itemName(), c.name);
    }
}

// A symlink at the entry's name points to a valid entry: itemName must refuse it, add must replace
// the link with a regular file, remove must delete a new link, and the target's text stays
// unchanged throughout.
TEST(AutostartItem, LinkAtTheNameIsNeitherReadNorWrittenThrough) {
    AutostartConfigHome home;
    const std::string target = home.root() + "/target.desktop";
    const std::string original = "[Desktop Entry]\nType=Application\nName=Palvo Scheduler\nExec=/bin/true\n";
    ASSERT_TRUE(qdtest::writeTextFile(target, original));
    std::filesystem::create_directories(home.root() + "/config/autostart");
    ASSERT_EQ(::symlink(target.c_str(), home.entryPath().c_str()), 0);

    AutostartItem item = home.item();
    EXPECT_EQ(item.itemName(), std::nullopt);

    ASSERT_TRUE(item.add("/opt/palvo/palvo-scheduler"));
    struct stat status {};
    // lstat looks at the name itself, so a regular file here means the link was replaced, not
    // followed.
    ASSERT_EQ(::lstat(home.entryPath().c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(item.itemName(), kEntryName);
    std::string text;
    ASSERT_TRUE(qdtest::readTextFile(target, text));
    EXPECT_EQ(text, original);

    // A new link is planted for the removal half, since add replaced the first one.
    ASSERT_EQ(::unlink(home.entryPath().c_str()), 0);
    ASSERT_EQ(::symlink(target.c_str(), home.entryPath().c_str()), 0);
    EXPECT_TRUE(item.remove());
    // symlink_status does not follow the link, so this checks that the name itself is gone while
    // the target below still exists.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(home.entryPath())));
    EXPECT_TRUE(std::filesystem::exists(target));
}

TEST(AutostartItem, AddMakesTheFoldersAndRemoveLeavesNone) {
    AutostartConfigHome home;
    AutostartItem item = home.item();
    ASSERT_TRUE(item.add("/opt/palvo/palvo-scheduler"));
    struct stat status {};
    ASSERT_EQ(::stat((home.root() + "/config/autostart").c_str(), &status), 0);
    // Only the permission bits are compared, against the 0700 of kFolderMode.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(autostartEntryValue(home.entryPath(), "Exec"), "\"/opt/palvo/palvo-scheduler\"");
    // Only the entry is left in the folder: the temporary file was renamed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.root() + "/config/autostart"),
                            std::filesystem::directory_iterator()),
              1);

    // The second remove finds nothing there and still succeeds; neither call logs.
    EXPECT_TRUE(item.remove());
    EXPECT_EQ(item.itemName(), std::nullopt);
    EXPECT_TRUE(item.remove());
    EXPECT_TRUE(home.lines.empty());
}

TEST(AutostartItem, RefusedProgramPathsAndFoldersLeaveTheOldEntry) {
    AutostartConfigHome home;
    const std::string original = "[Desktop Entry]\nType=Application\nName=Palvo Scheduler\nExec=/bin/true\n";
    home.writeEntry(original);
    AutostartItem item = home.item();
    // Three refusals, empty, relative, and absolute with an invalid UTF-8 byte, each logging one
    // line; only the first line is compared exactly.
    for (const char* program : {"", "relative/palvo-scheduler", "/bad\xff utf8"}) {
        SCOPED_TRACE(program);
        EXPECT_FALSE(item.add(program));
    }
    ASSERT_EQ(home.lines.size(), 3u);
    EXPECT_EQ(home.lines[0], "Autostart entry not written: the program's path is no absolute UTF-8 path");

    std::string text;
    // The entry still holds byte for byte what was written before, so no refusal touched it.
    ASSERT_TRUE(qdtest::readTextFile(home.entryPath(), text));
    EXPECT_EQ(text, original);
}

TEST(AutostartItem, ConfigurationFolderThatIsAFileFailsBothWays) {
    AutostartConfigHome home;
    // A regular file stands where the configuration folder would be; add and remove both fail with
    // one log line each, and itemName gives none without logging.
    ASSERT_TRUE(qdtest::writeTextFile(home.root() + "/config", "not a folder"));
    AutostartItem item = home.item();
    EXPECT_FALSE(item.add("/opt/palvo/palvo-scheduler"));
    EXPECT_FALSE(item.remove());
    EXPECT_EQ(item.itemName(), std::nullopt);
    EXPECT_EQ(home.lines.size(), 2u);
}

}  // namespace
}  // namespace platform::autostart
