// The library as a host gets it: `cmake --install` of this build's "sdk" component into a temporary
// prefix, hosts found there through find_package and through pkg-config, built with this build's compiler
// and sanitizer flags, and run against nginx over TLS and the strict authorization server on loopback. A
// host sees the test root only through SSL_CERT_FILE, has a home and configuration folder of its own and
// an executable name of its own, so its log file is its own. The suite installs and starts its peers
// once; each host is built once, by the first test that runs it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/NginxProcess.h"
#include "tests/support/OAuthServerProcess.h"
#include "tests/support/TemporaryFiles.h"
#include "tests/support/TestCertificateShapes.h"
#include "tests/support/TestCertificates.h"

namespace qdtest {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

// The page nginx serves: 100,000 bytes.
constexpr uint64_t kPageSize = 100000;
// Where the library writes the log file of an executable named <name>: "<folder>/ovosdk-<name>.log".
constexpr char kLogFolder[] = "/var/tmp/HarlowLogs/HarlowSDK";
// What a sanitizer prints when it reports.
const char* const kSanitizerReports[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                         "runtime error:", "WARNING: ThreadSanitizer"};

struct Ran {
    int status;  // as waitpid reports it; -1 when the program did not start
    std::string output;

    bool exitedWith(int code) const {
        return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == code;
    }
};

Ran run(const std::string& program, const std::vector<std::string>& arguments) {
    ChildProcess child;
    if (!child.start(program, arguments)) {
        return {-1, "cannot start " + program};
    }
    const int status = child.wait();
    return {status, child.output()};
}

std::vector<std::string> wordsOf(const std::string& text) {
    std::istringstream stream(text);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

std::string sanitizerReportIn(const std::string& output) {
    for (const char* report : kSanitizerReports) {
        if (output.find(report) != std::string::npos) {
            return report;
        }
    }
    return "";
}

class InstalledHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(makeTemporaryFolder("qd-installed", folder_));
        const fs::path folder(folder_);
        fs::create_directories(folder / "home" / ".config");
        fs::create_directories(folder / "bin");
        fs::create_directories(folder / "trust");
        const Ran installed =
            run("cmake", {"--install", QD_BUILD_DIR, "--component", "sdk", "--prefix", prefix()});
        ASSERT_TRUE(installed.exitedWith(0)) << installed.output;

        const TestCertificateSet& certs = TestCertificateSet::instance();
        ASSERT_TRUE(certs.root->writePem((folder / "trust" / "root.pem").string()));
        nginx_ = new NginxProcess();
        nginx_->addServerDirective("location = /downgrade { return 302 http://localhost/page.txt; }");
        ASSERT_TRUE(nginx_->start({{"page.txt", NginxProcess::generatedContent(kPageSize)}},
                                  NginxTls{certs.localhostLeaf.get(), {certs.intermediate.get()}, ""}))
            << nginx_->process().output();
        oauth_ = new OAuthServerProcess();
        ASSERT_TRUE(oauth_->start(certs.localhostLeaf.get())) << oauth_->process().output();
    }
    static void TearDownTestSuite() {
        delete oauth_;
        oauth_ = nullptr;
        delete nginx_;
        nginx_ = nullptr;
        removeTemporaryFolder(folder_);
        folder_.clear();
    }
    void SetUp() override {
        ASSERT_NE(oauth_, nullptr);
        ASSERT_TRUE(oauth_->control("POST", "/reset", ""));
    }

    static std::string prefix() { return folder_ + "/prefix"; }
    static std::string page() { return "https://localhost:" + std::to_string(nginx_->port()) + "/page.txt"; }
    static std::string oauth(const std::string& path) {
        return "https://localhost:" + std::to_string(oauth_->tokenPort()) + path;
    }

    // The compiler and flags of this build; a host is compiled as the library was.
    static std::string sanitizers() { return QD_HOST_SANITIZE; }
    static std::string compileFlags() {
        return sanitizers().empty()
                   ? "-g"
                   : "-g -fsanitize=" + sanitizers() + " -fno-omit-frame-pointer -fno-sanitize-recover=all";
    }
    static std::string linkFlags() { return sanitizers().empty() ? "" : "-fsanitize=" + sanitizers(); }

    // Configures and builds the CMake project in source against the installed package; the build
    // folder, or a fatal failure.
    static void buildProject(const std::string& name, const std::string& source,
                             const std::vector<std::string>& definitions, std::string& built) {
        built = folder_ + "/build-" + name;
        std::vector<std::string> arguments = {
            "-S",
            source,
            "-B",
            built,
            "-G",
            "Ninja",
            "-DCMAKE_BUILD_TYPE=Debug",
            "-DCMAKE_PREFIX_PATH=" + prefix(),
            "-DCMAKE_CXX_COMPILER=" QD_HOST_CXX,
            "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Wpedantic -Werror " + compileFlags(),
            "-DCMAKE_EXE_LINKER_FLAGS=" + linkFlags()};
        if (!std::string(QD_HOST_LAUNCHER).empty()) {
            arguments.push_back("-DCMAKE_CXX_COMPILER_LAUNCHER=" QD_HOST_LAUNCHER);
        }
        arguments.insert(arguments.end(), definitions.begin(), definitions.end());
        const Ran configured = run("cmake", arguments);
        ASSERT_TRUE(configured.exitedWith(0)) << configured.output;
        const Ran compiled = run("cmake", {"--build", built});
        ASSERT_TRUE(compiled.exitedWith(0)) << compiled.output;
    }

    // What `pkg-config <arguments> ovoauthsdk` prints for the installed package, as words.
    static std::vector<std::string> pkgConfig(const std::vector<std::string>& arguments) {
        std::vector<std::string> command = {"PKG_CONFIG_PATH=" + prefix() + "/lib/pkgconfig", "pkg-config"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        command.push_back("ovoauthsdk");
        const Ran ran = run("env", command);
        EXPECT_TRUE(ran.exitedWith(0)) << ran.output;
        return wordsOf(ran.output);
    }

    // Compiles sources (under tests/integration/hosts, with the example's helpers) into a program
    // named name with compiler, taking the library's flags from pkg-config when linked; its path, or
    // a fatal failure.
    static void compileOneFile(const std::string& compiler, const std::string& source,
                               const std::string& name, bool linked, std::string& program) {
        program = folder_ + "/bin/" + name + "-" + std::to_string(getpid());
        std::vector<std::string> arguments = wordsOf(compileFlags() + " " + linkFlags());
        const std::vector<std::string> more = {"-std=c++17",
                                               "-Wall",
                                               "-Wextra",
                                               "-Wpedantic",
                                               "-Werror",
                                               "-I" QD_SOURCE_DIR "/examples/host",
                                               QD_SOURCE_DIR "/tests/integration/hosts/" + source,
                                               "-o",
                                               program,
                                               "-pthread"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        const std::vector<std::string> library =
            linked ? pkgConfig({"--cflags", "--libs"}) : pkgConfig({"--cflags"});
        arguments.insert(arguments.end(), library.begin(), library.end());
        if (linked) {
            arguments.push_back("-Wl,-rpath," + pkgConfig({"--variable=libdir"}).at(0));
        } else {
            arguments.push_back("-ldl");
        }
        const Ran compiled = run(compiler, arguments);
        ASSERT_TRUE(compiled.exitedWith(0)) << compiled.output;
    }

    // Runs a host as a user would, with the test root as its only trust anchor, a home of its own and no
    // proxies.
    static Ran runHost(const std::string& program, const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment = {}) {
        const fs::path folder(folder_);
        std::vector<std::string> command = {"-u",
                                            "http_proxy",
                                            "-u",
                                            "https_proxy",
                                            "-u",
                                            "HTTP_PROXY",
                                            "-u",
                                            "HTTPS_PROXY",
                                            "-u",
                                            "all_proxy",
                                            "-u",
                                            "ALL_PROXY",
                                            "SSL_CERT_FILE=" + (folder / "trust" / "root.pem").string(),
                                            "SSL_CERT_DIR=" + (folder / "trust").string(),
                                            "HOME=" + (folder / "home").string(),
                                            "XDG_CONFIG_HOME=" + (folder / "home" / ".config").string(),
                                            "GSETTINGS_BACKEND=memory"};
        command.insert(command.end(), environment.begin(), environment.end());
        command.push_back(program);
        command.insert(command.end(), arguments.begin(), arguments.end());
        return run("env", command);
    }

    // A copy of program under a name of this process's own, for a log file of its own.
    static std::string ownName(const std::string& program) {
        const std::string copy =
            folder_ + "/bin/" + fs::path(program).filename().string() + "-" + std::to_string(getpid());
        fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
        return copy;
    }
    static std::string logFileOf(const std::string& program) {
        return std::string(kLogFolder) + "/ovosdk-" + fs::path(program).filename().string() + ".log";
    }

    static std::string oneFileHost() {
        static std::string program;
        if (program.empty()) {
            compileOneFile(QD_HOST_CXX, "OneFileHost.cpp", "one_file_host", true, program);
        }
        return program;
    }

    static inline std::string folder_;  // the suite's temporary folder: prefix, builds, home, programs
    static inline NginxProcess* nginx_ = nullptr;
    static inline OAuthServerProcess* oauth_ = nullptr;
};

std::set<std::string> filesUnder(const fs::path& root) {
    std::set<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_directory()) {
            files.insert(entry.path().lexically_relative(root).string());
        }
    }
    return files;
}

TEST_F(InstalledHostTest, InstallsExactlyThePackage) {
    std::set<std::string> expected = {"lib/libovoauthsdk.so",
                                      "lib/libovoauthsdk.so.1",
                                      "lib/libovoauthsdk.so.1.0.0",
                                      "lib/pkgconfig/ovoauthsdk.pc",
                                      "lib/cmake/ovoauthsdk/ovoauthsdkConfig.cmake",
                                      "lib/cmake/ovoauthsdk/ovoauthsdkConfigVersion.cmake",
                                      "lib/cmake/ovoauthsdk/ovoauthsdkTargets.cmake",
                                      "lib/cmake/ovoauthsdk/ovoauthsdkTargets-" QD_BUILD_CONFIG ".cmake",
                                      "libexec/pacrunner"};
    for (const std::string& header : filesUnder(QD_SOURCE_DIR "/sdk/include/vantor")) {
        expected.insert("include/vantor/" + header);
    }
    const std::set<std::string> installed = filesUnder(prefix());
    std::vector<std::string> missing;
    std::vector<std::string> extra;
    std::set_difference(expected.begin(), expected.end(), installed.begin(), installed.end(),
                        std::back_inserter(missing));
    std::set_difference(installed.begin(), installed.end(), expected.begin(), expected.end(),
                        std::back_inserter(extra));
    EXPECT_THAT(missing, ::testing::IsEmpty());
    EXPECT_THAT(extra, ::testing::IsEmpty());
    EXPECT_EQ(fs::read_symlink(prefix() + "/lib/libovoauthsdk.so"), "libovoauthsdk.so.1");
    EXPECT_EQ(fs::read_symlink(prefix() + "/lib/libovoauthsdk.so.1"), "libovoauthsdk.so.1.0.0");
    EXPECT_EQ(pkgConfig({"--modversion"}), std::vector<std::string>{"1.0.0"});

    // Only system libraries, found without a run path.
    const Ran dynamic = run("readelf", {"-d", prefix() + "/lib/libovoauthsdk.so.1.0.0"});
    ASSERT_TRUE(dynamic.exitedWith(0)) << dynamic.output;
    EXPECT_THAT(dynamic.output, HasSubstr("Library soname: [libovoauthsdk.so.1]"));
    EXPECT_THAT(dynamic.output, Not(HasSubstr("RPATH")));
    EXPECT_THAT(dynamic.output, Not(HasSubstr("RUNPATH")));
    const std::regex needed(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])");
    for (std::sregex_iterator it(dynamic.output.begin(), dynamic.output.end(), needed), end; it != end;
         ++it) {
        const std::string library = (*it)[1];
        EXPECT_TRUE(fs::exists("/lib/x86_64-linux-gnu/" + library) ||
                    fs::exists("/usr/lib/x86_64-linux-gnu/" + library))
            << library;
    }
}

// The application is a component of its own, apart from the library's.
TEST_F(InstalledHostTest, TheApplicationInstallsAsAComponentOfItsOwn) {
    if (!QD_HOST_WITH_APP) {
        GTEST_SKIP() << "the application is not built";
    }
    const std::string applicationPrefix = folder_ + "/application";
    const Ran installed =
        run("cmake", {"--install", QD_BUILD_DIR, "--component", "app", "--prefix", applicationPrefix});
    ASSERT_TRUE(installed.exitedWith(0)) << installed.output;
    EXPECT_EQ(filesUnder(applicationPrefix),
              (std::set<std::string>{"bin/palvo-scheduler", "share/palvo-scheduler/Third Party Notices"}));
}

// Installed with the library in one prefix, whichever it is, the program starts with the library of that
// prefix.
TEST_F(InstalledHostTest, TheInstalledProgramStartsWithTheLibraryOfItsPrefix) {
    if (!QD_HOST_WITH_APP) {
        GTEST_SKIP() << "the application is not built";
    }
    const std::string both = folder_ + "/both";
    for (const char* component : {"sdk", "app"}) {
        const Ran installed =
            run("cmake", {"--install", QD_BUILD_DIR, "--component", component, "--prefix", both});
        ASSERT_TRUE(installed.exitedWith(0)) << installed.output;
    }
    const std::string program = both + "/bin/palvo-scheduler";
    const Ran dynamic = run("readelf", {"-d", program});
    ASSERT_TRUE(dynamic.exitedWith(0)) << dynamic.output;
    EXPECT_THAT(dynamic.output, HasSubstr("[$ORIGIN/../lib]"));
    // The dynamic linker's choice, whatever else the machine has installed.
    const Ran linked = run("env", {"-u", "LD_LIBRARY_PATH", "ldd", program});
    ASSERT_TRUE(linked.exitedWith(0)) << linked.output;
    EXPECT_THAT(linked.output, HasSubstr("libovoauthsdk.so.1 => " + both + "/bin/../lib/libovoauthsdk.so.1"));
    const Ran started = runHost(program, {"--version"});
    EXPECT_TRUE(started.exitedWith(0)) << started.output;
    EXPECT_THAT(started.output, HasSubstr("Palvo Scheduler "));
}

// The example, built with find_package, signs in and fetches; every record its listener heard is in
// the log file, which is the host's own.
TEST_F(InstalledHostTest, TheExampleFetchesSignsInAndRevokes) {
    std::string built;
    ASSERT_NO_FATAL_FAILURE(buildProject("example", QD_SOURCE_DIR "/examples/host", {}, built));
    const std::string program = ownName(built + "/host_example");
    const Ran ran = runHost(
        program, {page(), oauth(OAuthServerProcess::kAuthorizePath), oauth("/token"), oauth("/revoke"),
                  OAuthServerProcess::kRedirectUri, OAuthServerProcess::kClientId, "read", oauth("/api/me")});
    EXPECT_TRUE(ran.exitedWith(0)) << ran.output;
    EXPECT_EQ(sanitizerReportIn(ran.output), "") << ran.output;
    EXPECT_THAT(ran.output, HasSubstr("get: 200, " + std::to_string(kPageSize) + " bytes\n"));
    EXPECT_THAT(ran.output, HasSubstr("sign-in: navigations answered 2000 2014\n"));
    EXPECT_THAT(ran.output, HasSubstr("resource: 200 {\"user\": \"user\"}\n"));
    EXPECT_THAT(ran.output, HasSubstr("revoke: done\n"));
    std::smatch summary;
    ASSERT_TRUE(std::regex_search(
        ran.output, summary,
        std::regex("summary: get 200 100000 bytes, resource 200, revoked, ([0-9]+) log records\n")))
        << ran.output;

    const std::string logFile = logFileOf(program);
    struct stat file {};
    struct stat folder {};
    ASSERT_EQ(lstat(logFile.c_str(), &file), 0) << logFile;
    ASSERT_EQ(stat(kLogFolder, &folder), 0);
    EXPECT_TRUE(S_ISREG(file.st_mode));
    EXPECT_EQ(file.st_mode & 07777, 0600u);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    std::ifstream stream(logFile, std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    fs::remove(logFile);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.substr(0, 3), "\xEF\xBB\xBF");
    // Verbose logging: every record goes to the file and to the listener, except the file's own last line,
    // logged once the listener is gone.
    const std::regex record(R"((^|\n)(\xEF\xBB\xBF)?\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
    const size_t records =
        std::distance(std::sregex_iterator(log.begin(), log.end(), record), std::sregex_iterator());
    EXPECT_THAT(log, HasSubstr("Closing log file"));
    EXPECT_EQ(std::stoul(summary[1]) + 1, records) << log;
}

// A one-file host built with pkg-config's flags; the library leaves a link planted at its log file's
// name alone, a host that returns from main without terminate exits cleanly, and one that stops the
// library from inside a response gets the call back and can start it again.
TEST_F(InstalledHostTest, AOneFileHostBuiltWithPkgConfig) {
    const std::string program = oneFileHost();
    ASSERT_FALSE(program.empty());
    const std::string logFile = logFileOf(program);
    const std::string target = folder_ + "/planted-target";
    ASSERT_TRUE(writeTextFile(target, "untouched"));
    fs::create_directories(kLogFolder);
    fs::remove(logFile);
    fs::create_symlink(target, logFile);

    const Ran ran = runHost(program, {"get", page()});
    EXPECT_TRUE(ran.exitedWith(0)) << ran.output;
    EXPECT_EQ(sanitizerReportIn(ran.output), "") << ran.output;
    EXPECT_THAT(ran.output, HasSubstr("get: 200 " + std::to_string(kPageSize) + " bytes\n"));
    EXPECT_TRUE(fs::is_symlink(logFile));
    std::ifstream planted(target);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(planted)), std::istreambuf_iterator<char>()),
              "untouched");
    fs::remove(logFile);

    const Ran left = runHost(program, {"leave", page()});
    EXPECT_TRUE(left.exitedWith(0)) << left.output;
    EXPECT_EQ(sanitizerReportIn(left.output), "") << left.output;
    EXPECT_THAT(left.output, HasSubstr("get: 200 " + std::to_string(kPageSize) + " bytes\n"));
    fs::remove(logFile);

    const Ran stopped = runHost(program, {"stop-inside", page()});
    EXPECT_TRUE(stopped.exitedWith(0)) << stopped.output;
    EXPECT_EQ(sanitizerReportIn(stopped.output), "") << stopped.output;
    EXPECT_THAT(stopped.output,
                HasSubstr("get: 200 " + std::to_string(kPageSize) + " bytes\nrestarted: 2000\n"));
}

// HTTPS to an address, IPv4 or IPv6: the address is the name checked, against the certificate's IP
// address entries only. A certificate that names the address only as a DNS name and common name, or
// names a host only, is refused before the request is sent, and the request ends as any failed
// connection does: after its time-out.
TEST_F(InstalledHostTest, AnAddressIsCheckedAgainstTheCertificatesAddressEntries) {
    const TestCertificateSet& certs = TestCertificateSet::instance();
    const TestLeafShapes leaves = TestLeafShapes::issue(*certs.intermediate, certs.leafKey);
    const std::string timedOut = "get: 0 0 bytes failure 2302 Timed out wating for connection to host";
    const struct {
        const char* what;
        const char* address;  // as the server listens on it and the address names it
        const TestCertificate* leaf;
        std::string heard;
        bool sent;
    } cases[] = {
        {"IP address entries", "127.0.0.1", leaves.address.get(), "get: 200 5 bytes\n", true},
        {"the address as DNS name and common name", "127.0.0.1", leaves.addressAsName.get(), timedOut, false},
        {"IPv6: IP address entries", "[::1]", leaves.address.get(), "get: 200 5 bytes\n", true},
        {"IPv6: a host name only", "[::1]", certs.localhostLeaf.get(), timedOut, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NginxProcess server;
        server.listenOn(c.address);
        server.addServerDirective("access_log /dev/stderr");
        ASSERT_TRUE(server.start({{"page.txt", "hello"}}, NginxTls{c.leaf, {certs.intermediate.get()}, ""}))
            << server.process().output();
        const std::string address =
            "https://" + std::string(c.address) + ":" + std::to_string(server.port()) + "/page.txt";
        const Ran ran = runHost(oneFileHost(), {"get", address, "1000"});
        EXPECT_EQ(sanitizerReportIn(ran.output), "") << ran.output;
        EXPECT_THAT(ran.output, HasSubstr(c.heard));
        if (c.sent) {
            EXPECT_TRUE(server.process().waitForText("GET /page.txt")) << server.process().output();
        } else {
            // Had the request gone out, nginx would have logged it long before the time-out.
            EXPECT_THAT(server.process().output(), Not(HasSubstr("GET /page.txt")));
        }
    }
    fs::remove(logFileOf(oneFileHost()));
}

// Only HTTPS is served: an "http://" address fails at once with a text that names its scheme, and a
// redirect to plain HTTP is not followed without a redirect callback and refused with one.
TEST_F(InstalledHostTest, PlainHttpIsRefusedWithItsReason) {
    const Ran plain =
        runHost(oneFileHost(), {"get", "http://localhost:" + std::to_string(nginx_->port()) + "/page.txt"});
    EXPECT_EQ(sanitizerReportIn(plain.output), "") << plain.output;
    EXPECT_THAT(plain.output, HasSubstr("get: 0 0 bytes failure 2008 Unsupported URI scheme \"http\""));

    const std::string downgrade = "https://localhost:" + std::to_string(nginx_->port()) + "/downgrade";
    const Ran kept = runHost(oneFileHost(), {"get", downgrade});
    EXPECT_EQ(sanitizerReportIn(kept.output), "") << kept.output;
    EXPECT_THAT(kept.output, HasSubstr("get: 302 "));

    const Ran refused = runHost(oneFileHost(), {"follow", downgrade});
    EXPECT_EQ(sanitizerReportIn(refused.output), "") << refused.output;
    EXPECT_THAT(refused.output, HasSubstr("redirect: 302 http://localhost/page.txt\n"
                                          "get: 0 0 bytes failure 2008 Redirect to plain HTTP refused"));
    fs::remove(logFileOf(oneFileHost()));
}

// The layout of the public headers is not one compiler's: a host compiled by the other compiler works
// with this build's library. Only where the library is built by GCC without sanitizers.
TEST_F(InstalledHostTest, AHostOfTheOtherCompiler) {
    if (std::string(QD_HOST_COMPILER_ID) != "GNU" || !sanitizers().empty()) {
        GTEST_SKIP() << "the library is not built by GCC without sanitizers";
    }
    std::string program;
    ASSERT_NO_FATAL_FAILURE(compileOneFile("clang++", "OneFileHost.cpp", "clang_host", true, program));
    const Ran ran = runHost(program, {"get", page()});
    EXPECT_TRUE(ran.exitedWith(0)) << ran.output;
    EXPECT_THAT(ran.output, HasSubstr("get: 200 " + std::to_string(kPageSize) + " bytes\n"));
    fs::remove(logFileOf(program));
}

// Opened, used, stopped and closed twice in one process, leaving no thread behind.
TEST_F(InstalledHostTest, LoadsUnloadsAndLoadsAgain) {
    std::string program;
    ASSERT_NO_FATAL_FAILURE(compileOneFile(QD_HOST_CXX, "DlopenHost.cpp", "dlopen_host", false, program));
    // The library's process-wide state is never freed (nothing outlives it in a linked host), and once
    // dlclose has unloaded it nothing points to that state any more: leak detection would report it.
    const char* given = getenv("ASAN_OPTIONS");
    const std::string options =
        (given != nullptr ? std::string(given) + ":" : std::string()) + "detect_leaks=0";
    const Ran ran =
        runHost(program, {prefix() + "/lib/libovoauthsdk.so.1", page()}, {"ASAN_OPTIONS=" + options});
    EXPECT_TRUE(ran.exitedWith(0)) << ran.output;
    EXPECT_EQ(sanitizerReportIn(ran.output), "") << ran.output;
    EXPECT_THAT(ran.output, HasSubstr("round 1: 2000 200\nround 2: 2000 200\n"));
}

// The host program of the tree, built again against the installed copy: its export check, slot-order
// tables and boundary table hold there too.
TEST_F(InstalledHostTest, TheHostTestsPassAgainstTheInstalledCopy) {
    std::string built;
    ASSERT_NO_FATAL_FAILURE(buildProject("host-tests", QD_SOURCE_DIR "/tests/host",
                                         {"-DQD_EXPORT_LIST=" QD_SOURCE_DIR "/sdk/ovoauthsdk.exports"},
                                         built));
    const std::string program = ownName(built + "/ovoauthsdk_host_tests");
    const Ran ran = runHost(program, {});
    EXPECT_TRUE(ran.exitedWith(0)) << ran.output;
    EXPECT_EQ(sanitizerReportIn(ran.output), "") << ran.output;
    EXPECT_THAT(ran.output, HasSubstr("[  PASSED  ]"));
    fs::remove(logFileOf(program));
}

}  // namespace
}  // namespace qdtest
