// The proxy-script runner with the real helper: the standard functions against Debian's pacparser
// as the oracle, the helper's limits, the output cap, the kill and cancel paths.
#include "platform/pacrunner/PacRunner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/PacHelperPath.h"
#include "tests/support/TemporaryFiles.h"

namespace platform::pacrunner {
namespace {

// Evaluates each script for its URL and host with pacparser (its IPv6 extensions on), one line
// "R:<answer>" per script.
constexpr char kOracle[] = R"PY(
import sys, pacparser
args = sys.argv[1:]
for i in range(0, len(args), 3):
    pacparser.enable_microsoft_extensions()
    pacparser.init()
    pacparser.parse_pac_string(open(args[i]).read())
    print("R:" + pacparser.find_proxy(args[i + 1], args[i + 2]), flush=True)
    pacparser.cleanup()
)PY";

// One run to its end: the outcome the callback heard.
class Outcome {
public:
    // The returned callback captures this Outcome by pointer, so the Outcome must outlive the run
    // that holds it. Each call stores the result, counts itself and wakes any waiter, all under
    // the mutex, so a test can later see both the result and how many times it arrived.
    PacRun::Callback callback() {
        return [this](PacRunResult result) {
            const std::lock_guard<std::mutex> lock(mutex_);
            result_ = std::move(result);
            ++calls_;
            changed_.notify_all();
        };
    }
    // Waits up to 30 seconds for the first callback. On timeout the expectation fails and the
    // default-constructed result is returned, so the caller's own checks then fail too rather than
    // hang.
    PacRunResult await() {
        std::unique_lock<std::mutex> lock(mutex_);
        EXPECT_TRUE(changed_.wait_for(lock, std::chrono::seconds(30), [this] { return calls_ > 0; }));
        return result_;
    }
    // Read under the same mutex the callback writes under; the cancel tests use it to prove that
    // no callback was delivered.
    int calls() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    PacRunResult result_;
    // Counts every delivery, not just the first, so a second callback would show up here even
    // though result_ keeps only the last one.
    int calls_ = 0;
};

// The default URL and host agree with each other, as FindProxyForURL callers pass them; the helper
// path comes from the test support, so every request runs the real helper.
PacRunRequest requestFor(const std::string& script, const std::string& url = "http://www.example.com/x",
                         const std::string& host = "www.example.com") {
    PacRunRequest request;
    request.helperPath = qdtest::pacHelperPath();
    request.script = script;
    request.url = url;
    request.host = host;
    return request;
}

// run is declared after outcome, so at return it is destroyed first, while the Outcome its
// callback points to still exists. When start leaves no run, nothing can call back, so a default
// result is returned at once instead of waiting out the 30 seconds.
PacRunResult runToEnd(const PacRunRequest& request) {
    Outcome outcome;
    std::unique_ptr<PacRun> run;
    EXPECT_EQ(PacRun::start(request, outcome.callback(), run), 0);
    return run != nullptr ? outcome.await() : PacRunResult{};
}

// Never returns, so any run of it ends only by the kill timer or by cancel.
constexpr char kEndless[] = "function FindProxyForURL(u, h) { while (true) {} }";

// The "" + (...) turns whatever the expression yields into text, so booleans and numbers can be
// compared as strings: "1 + 1" answers "2", and "isPlainHostName('a')" answers "true".
std::string scriptReturning(const std::string& expression) {
    return "function FindProxyForURL(url, host) { return \"\" + (" + expression + "); }";
}

// Each case runs once through the helper and once through pacparser; the answers must match string
// for string, in case order.
TEST(PacRunner, StandardFunctionsAnswerAsPacparserDoes) {
    struct Case {
        std::string expression;
        std::string host;
    };
    const std::vector<Case> cases = {
        {"shExpMatch(host, '*.example.com') ? 'PROXY a:1' : 'DIRECT'", "www.example.com"},
        {"shExpMatch(host, '*.example.com') ? 'PROXY a:1' : 'DIRECT'", "example.com"},
        {"shExpMatch(url, 'http://*/x') + ' ' + shExpMatch(host, 'w?w.*.c*m') + ' ' + shExpMatch(host, '*')",
         "www.example.com"},
        {"dnsDomainIs(host, '.example.com') + ' ' + dnsDomainIs(host, 'other.com')", "www.example.com"},
        {"isPlainHostName(host) + ' ' + dnsDomainLevels(host)", "intranet"},
        {"isPlainHostName(host) + ' ' + dnsDomainLevels(host)", "a.b.c.d"},
        {"localHostOrDomainIs(host, 'www.example.com') + ' ' + localHostOrDomainIs(host, 'www.other.com')",
         "www"},
        {"localHostOrDomainIs(host, 'www.example.com')", "www.example.com"},
        {"isInNet('10.1.2.3', '10.0.0.0', '255.0.0.0') + ' ' + isInNet('10.1.2.3', '10.2.0.0', "
         "'255.255.0.0')",
         "h"},
        {"isInNet('300.1.2.3', '44.0.0.0', '255.0.0.0') + ' ' + isInNet('192.168.1.1', '192.168.0.0', "
         "'255.255.0.0')",
         "h"},
        {"isInNet(host, '127.0.0.0', '255.0.0.0') + ' ' + dnsResolve(host) + ' ' + isResolvable(host)",
         "localhost"},
        {"dnsResolve('no-such-host.invalid') + ' ' + isResolvable('no-such-host.invalid')", "h"},
        {"convert_addr('1.2.3.4') + ' ' + convert_addr('200.1.2.3')", "h"},
        {"weekdayRange('SUN', 'SAT') + ' ' + weekdayRange('SUN', 'SAT', 'GMT')", "h"},
        {"'PROXY p1:8080; SOCKS s1:1080; DIRECT'", "h"},
        {"dnsResolveEx(host) + ' ' + isResolvableEx(host) + ' ' + dnsResolveEx('127.0.0.1') + ' ' + "
         "dnsResolveEx('::1')",
         "localhost"},
        {"'[' + dnsResolveEx('no-such-host.invalid') + ']'", "h"},
        {"isInNetEx('10.1.2.3', '10.0.0.0/8') + ' ' + isInNetEx('10.1.2.3', '10.2.0.0/16') + ' ' + "
         "isInNetEx('10.1.2.3', '10.1.2.3/32') + ' ' + isInNetEx('10.129.0.1', '10.128.0.0/9') + ' ' + "
         "isInNetEx('10.127.0.1', '10.128.0.0/9') + ' ' + isInNetEx('10.1.2.3', '10.0.0.0/08')",
         "h"},
        {"isInNetEx('2001:db8::1', '2001:db8::/32') + ' ' + isInNetEx('2001:db9::1', '2001:db8::/32') + ' ' "
         "+ "
         "isInNetEx('::1', '::1/128') + ' ' + isInNetEx('2001:DB8::1', '2001:db8::/32') + ' ' + "
         "isInNetEx('::ffff:10.1.2.3', '10.0.0.0/8')",
         "h"},
        {"isInNetEx('10.1.2.3', '10.0.0.0/33') + ' ' + isInNetEx('10.1.2.3', '10.0.0.0') + ' ' + "
         "isInNetEx('10.1.2.3', '::/0') + ' ' + isInNetEx('2001:db8::1', '2001:db8::/129') + ' ' + "
         "isInNetEx('10.1.2.3', '10.0.0.0/x') + ' ' + isInNetEx('10.1.2.3', '10.0.0.0/-1') + ' ' + "
         "isInNetEx('localhost', '127.0.0.0/8')",
         "h"},
    };
    // The oracle reads each script from a file, so every case's script is written to its own
    // numbered .pac file here.
    std::string folder;
    ASSERT_TRUE(qdtest::makeTemporaryFolder("pacoracle", folder));
    // -W ignore keeps Python warnings out of the output; -c runs kOracle with the arguments that
    // follow it as sys.argv[1:].
    std::vector<std::string> arguments = {"-W", "ignore", "-c", kOracle};
    std::vector<std::string> ours;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string path = folder + "/" + std::to_string(i) + ".pac";
        ASSERT_TRUE(qdtest::writeTextFile(path, scriptReturning(cases[i].expression)));
        // Appended as path, URL, host: the order in which kOracle reads args[i], args[i + 1] and
        // args[i + 2], stepping by 3 per case.
        arguments.insert(arguments.end(), {path, "http://" + cases[i].host + "/x", cases[i].host});
        // The helper gets the same script text, URL and host that were handed to the oracle for
        // this case.
        const PacRunResult result = runToEnd(requestFor(scriptReturning(cases[i].expression),
                                                        "http://" + cases[i].host + "/x", cases[i].host));
        EXPECT_EQ(result.status, PacRunStatus::eCompleted) << cases[i].expression;
        ours.push_back(result.output);
    }
    // A single Python process evaluates every case, calling init and cleanup between scripts, so
    // no state carries from one script to the next.
    qdtest::ChildProcess oracle;
    ASSERT_TRUE(oracle.start("/usr/bin/python3", arguments));
    EXPECT_EQ(WEXITSTATUS(oracle.wait()), 0) << oracle.output();
    std::istringstream lines(oracle.output());
    std::vector<std::string> theirs;
    // Only lines that begin with "R:" are answers (rfind at position 0 is a prefix test); anything
    // else pacparser prints is skipped.
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("R:", 0) == 0) {
            theirs.push_back(line.substr(2));
        }
    }
    // Removed before the size assertion, which would return from the test on failure.
    qdtest::removeTemporaryFolder(folder);
    // Unless there is exactly one answer per case, comparing by index would pair the wrong
    // answers.
    ASSERT_EQ(theirs.size(), cases.size()) << oracle.output();
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(ours[i], theirs[i]) << cases[i].expression << " for " << cases[i].host;
    }
}

// The extensions pacparser lacks (or answers wrongly: it finds every name resolvable by
// isResolvableEx), held to what the common evaluators answer.
TEST(PacRunner, ExtensionsBeyondTheOracle) {
    const struct {
        const char* name;
        std::string script;
        std::string output;
    } cases[] = {
        {"sorted IPv6 first, each in order",
         scriptReturning("sortIpAddressList('10.0.0.1; 2001:db8::2;2001:db8::1;1.2.3.4;\\t::1')"),
         "::1;2001:db8::1;2001:db8::2;1.2.3.4;10.0.0.1"},
        {"a list that is not one of addresses",
         scriptReturning("sortIpAddressList('') + ' ' + sortIpAddressList('bad;10.0.0.1') + ' ' + "
                         "sortIpAddressList('10.0.0.1;') + ' ' + sortIpAddressList('10.0.0.9')"),
         "false false false 10.0.0.9"},
        {"version and alert", scriptReturning("getClientVersion() + ' ' + alert('from the script')"),
         "1.0 undefined"},
        {"an endless chatter of alerts ends well",
         scriptReturning("(function () { for (var i = 0; i < 10000; i++) alert(new Array(100).join('x')); "
                         "return 'DIRECT'; })()"),
         "DIRECT"},
        {"an unresolvable name", scriptReturning("isResolvableEx('no-such-host.invalid')"), "false"},
        {"the machine's addresses include myIpAddress, never loopback",
         scriptReturning("(function () { var all = myIpAddressEx().split(';'); "
                         "return all.indexOf(myIpAddress()) >= 0 && all.indexOf('::1') < 0 && "
                         "all.every(function (a) { return sortIpAddressList(a) === a; }); })()"),
         "true"},
        {"FindProxyForURLEx answers when the script has it",
         "function FindProxyForURL(u, h) { return 'PROXY old:1'; }\n"
         "function FindProxyForURLEx(u, h) { return 'PROXY [2001:db8::1]:8080; DIRECT'; }",
         "PROXY [2001:db8::1]:8080; DIRECT"},
        {"FindProxyForURLEx alone", "function FindProxyForURLEx(u, h) { return h; }", "www.example.com"},
    };
    for (const auto& c : cases) {
        // Names the failing case in the message, since the cases share one set of expectations.
        SCOPED_TRACE(c.name);
        const PacRunResult result = runToEnd(requestFor(c.script));
        EXPECT_EQ(result.status, PacRunStatus::eCompleted);
        EXPECT_EQ(result.output, c.output);
    }
}

// isInNetEx takes a prefix as scripts write it for the usual evaluators: IPv6 with or without its
// trailing zero groups, IPv4 in full. Anything else is no prefix: false, never a thrown error.
TEST(PacRunner, IsInNetExReadsPrefixesAsScriptsWriteThem) {
    const struct {
        // Inserted verbatim between the parentheses of isInNetEx, so it can give one argument,
        // null, or an object whose toString throws.
        const char* call;  // the arguments
        const char* in;
    } cases[] = {
        {"'3ffe:8311:ffff::1', '3ffe:8311:ffff/48'", "true"},
        {"'3ffe:8311:ffff::1', '3ffe:8311:ffff::/48'", "true"},
        {"'3ffe:8311:fffe::1', '3ffe:8311:ffff/48'", "false"},
        {"'3ffe:8311:ffff::1', '3ffe:8311:ffff:0/64'", "true"},
        {"'1:2:3:4:5:6:7:8', '1:2:3:4:5:6:7/112'", "true"},
        {"'1:2:3:4:5:6:8:8', '1:2:3:4:5:6:7/112'", "false"},
        {"'::ffff:10.1.2.3', '10.0.0.0/8'", "true"},
        {"'10.1.2.3', '10.0.0.0/8'", "true"},
        {"'10.1.2.3', '10/8'", "false"},
        {"'10::1', '10/8'", "false"},
        {"'3ffe:8311:ffff::1', '3ffe:8311:ffff:/48'", "false"},
        {"'3ffe:8311:ffff::1', '3ffe::8311::/48'", "false"},
        {"'3ffe:8311:ffff::1', '3ffe:8311:ffff:1:2:3:4:5:6/48'", "false"},
        {"'3ffe:8311:ffff::1', '3ffe:8311:ffff/129'", "false"},
        {"'3ffe:8311:ffff::1', '3ffe:8311:ffff/'", "false"},
        {"'3ffe:8311:ffff::1', '3ffe:8311:ffff'", "false"},
        {"'3ffe:8311:ffff::1', '/48'", "false"},
        {"'3ffe:8311:ffff::1', '3ffe:8311:ffff/4 8'", "false"},
        {"'3ffe:8311:ffff::1', 'g:8311:ffff/48'", "false"},
        {"'10.1.2.3', '10.0.0.0/8\\0'", "false"},
        {"'10.1.2.3', '10.0.0.0\\0/8'", "false"},
        {"'10.1.2.3'", "false"},
        {"'10.1.2.3', null", "false"},
        {"'10.1.2.3', {toString: function () { throw new Error('no text'); }}", "false"},
    };
    // Every case goes into one script and one helper run. Two cases build "[isInNetEx(a),
    // isInNetEx(b)].join(' ')", answering, for example, "true false".
    std::string calls;
    for (const auto& c : cases) {
        calls += std::string(calls.empty() ? "" : ", ") + "isInNetEx(" + c.call + ")";
    }
    const PacRunResult result = runToEnd(requestFor(scriptReturning("[" + calls + "].join(' ')")));
    ASSERT_EQ(result.status, PacRunStatus::eCompleted) << result.output;
    // Each answer is a single word with no blanks, so reading by whitespace yields them in case
    // order. A missing answer leaves an empty string, and the comparison fails.
    std::istringstream answers(result.output);
    for (const auto& c : cases) {
        std::string answer;
        answers >> answer;
        EXPECT_EQ(answer, c.in) << "isInNetEx(" << c.call << ")";
    }
}

TEST(PacRunner, TheTimeFunctionsReadAFixedClock) {
    PacRunRequest request = requestFor(scriptReturning(
        "weekdayRange('THU', 'GMT') + ' ' + weekdayRange('FRI', 'MON', 'GMT') + ' ' + dateRange(2026, 'GMT') "
        "+ ' ' + "
        "dateRange('JAN', 'MAR', 'GMT') + ' ' + dateRange(1, 'JAN', 2026, 31, 'DEC', 2026, 'GMT') + ' ' + "
        "timeRange(10, 11, 'GMT') + ' ' + timeRange(22, 2, 'GMT') + ' ' + timeRange(10, 30, 0, 10, 31, 0, "
        "'GMT')"));
    // Thursday 1 January 2026, 10:30:30 UTC.
    request.fixedTimeMs = 1767263430000;
    const PacRunResult result = runToEnd(request);
    EXPECT_EQ(result.status, PacRunStatus::eCompleted);
    // At a Thursday 10:30:30 in January 2026: THU matches; FRI through MON leaves out Thursday;
    // 2026, JAN to MAR and the whole of 2026 all match; hour 10 lies in 10 to 11; 22 to 2 wraps
    // past midnight and misses 10; and 10:30:30 falls between 10:30:00 and 10:31:00.
    EXPECT_EQ(result.output, "true false true true true true false true");
}

TEST(PacRunner, FailuresAndLimits) {
    struct Case {
        const char* name;
        std::string script;
        PacRunStatus status;
    };
    // The 300 MiB array exceeds the 268435456-byte (256 MiB) address-space limit seen in the
    // confinement test. The doubling string grows 1, 2, 4, ... and leaves the loop at 2097152
    // characters, past the output cap.
    const std::vector<Case> cases = {
        {"an endless loop is killed", kEndless, PacRunStatus::eTimedOut},
        {"300 MiB are refused by the helper's limit",
         scriptReturning("new Uint8Array(300 * 1024 * 1024).length"), PacRunStatus::eFailed},
        {"an answer beyond the cap",
         "function FindProxyForURL(u, h) { var s = 'x'; while (s.length <= 1024 * 1024) s += s; return s; }",
         PacRunStatus::eOutputTooLarge},
        {"a syntax error", "function FindProxyForURL(u, h) {", PacRunStatus::eFailed},
        {"no FindProxyForURL", "var x = 1;", PacRunStatus::eFailed},
        {"a throwing script", "function FindProxyForURL(u, h) { throw 'no'; }", PacRunStatus::eFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PacRunRequest request = requestFor(c.script);
        // Short for the endless loop; a slow machine still finishes the others long before it.
        request.killAfter = c.status == PacRunStatus::eTimedOut ? std::chrono::milliseconds(300)
                                                                : std::chrono::milliseconds(10000);
        const PacRunResult result = runToEnd(request);
        EXPECT_EQ(result.status, c.status);
        // Every failure, the oversized answer among them, must come back with no output at all,
        // not with part of one.
        EXPECT_TRUE(result.output.empty());
    }
}

TEST(PacRunner, AnAnswerUpToTheCapIsWhole) {
    // Joining 65537 empty slots puts 65536 x's between them; the test holds kMaxOutputBytes to be
    // exactly that length, so an answer of that size must arrive whole.
    const PacRunResult result = runToEnd(requestFor(scriptReturning("new Array(64 * 1024 + 1).join('x')")));
    EXPECT_EQ(result.status, PacRunStatus::eCompleted);
    EXPECT_EQ(result.output.size(), kMaxOutputBytes);
}

// Starts a run of a script that never ends; the helper's process id.
int startEndless(Outcome& outcome, std::unique_ptr<PacRun>& run) {
    // Returns -1 when start made no run, so callers still assert on run before using the id.
    EXPECT_EQ(PacRun::start(requestFor(kEndless), outcome.callback(), run), 0);
    return run != nullptr ? run->processId() : -1;
}

TEST(PacRunner, CancelKillsAndReapsWithoutACallback) {
    Outcome outcome;
    std::unique_ptr<PacRun> run;
    const int pid = startEndless(outcome, run);
    ASSERT_NE(run, nullptr);
    // Cancel must do everything before it returns: the checks that follow run at once, with no
    // wait.
    run->cancel();
    EXPECT_EQ(outcome.calls(), 0);
    // Reaped: no zombie is left behind under that id.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_EQ(::kill(pid, 0), -1);
    // Destroying the run after the cancel must not deliver a late callback either.
    run.reset();
    EXPECT_EQ(outcome.calls(), 0);
}

// The whole of a /proc file ("" when it cannot be read).
std::string procText(int pid, const char* name) {
    // An unreadable or missing file leaves the stream failed, and the iterator range is then
    // empty, giving "".
    std::ifstream file("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The line of /proc/<pid>/limits that starts with name, its blanks squeezed.
std::string limitLine(int pid, const std::string& name) {
    // For example, "Max cpu time    5    5    seconds" becomes "Max cpu time 5 5 seconds". A name
    // found on no line gives "".
    std::istringstream lines(procText(pid, "limits"));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(name, 0) == 0) {
            std::istringstream words(line);
            std::string squeezed;
            for (std::string word; words >> word;) {
                squeezed += (squeezed.empty() ? "" : " ") + word;
            }
            return squeezed;
        }
    }
    return {};
}

// The stray descriptor is opened before the helper starts, so it exists at spawn time and would be
// inherited unless the runner closes it.
TEST(PacRunner, TheHelperRunsConfinedWithOnlyItsPipes) {
    // A descriptor of this process that is not close-on-exec: it must not reach the helper.
    const int stray = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(stray, 0);
    Outcome outcome;
    std::unique_ptr<PacRun> run;
    const int pid = startEndless(outcome, run);
    ASSERT_NE(run, nullptr);
    // The helper confines itself first; the system-call filter is its last limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls until the status shows filter mode 2, or 10 seconds pass; the checks below then run on
    // the helper as fully confined.
    while (procText(pid, "status").find("Seccomp:\t2") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_NE(procText(pid, "status").find("Seccomp:\t2"), std::string::npos);
    EXPECT_NE(procText(pid, "status").find("Seccomp_filters:\t1"), std::string::npos);
    EXPECT_NE(procText(pid, "status").find("NoNewPrivs:\t1"), std::string::npos);
    // An empty environ means the helper was started with no environment variables at all.
    EXPECT_EQ(procText(pid, "environ"), "");
    const std::string procFolder = "/proc/" + std::to_string(pid);
    EXPECT_EQ(std::filesystem::read_symlink(procFolder + "/cwd"), "/");
    std::set<std::string> descriptors;
    // Lists the helper's open descriptors by their numbers. Exactly 0, 1 and 2 means the stray and
    // anything else of this process did not reach it.
    for (const auto& entry : std::filesystem::directory_iterator(procFolder + "/fd")) {
        descriptors.insert(entry.path().filename().string());
    }
    EXPECT_EQ(descriptors, (std::set<std::string>{"0", "1", "2"}));
    EXPECT_EQ(std::filesystem::read_symlink(procFolder + "/fd/2"), "/dev/null");
    EXPECT_EQ(limitLine(pid, "Max cpu time"), "Max cpu time 5 5 seconds");
    // 268435456 bytes is 256 MiB. Each limit shows the same soft and hard value, so the helper
    // cannot raise any of them again.
    EXPECT_EQ(limitLine(pid, "Max address space"), "Max address space 268435456 268435456 bytes");
    EXPECT_EQ(limitLine(pid, "Max file size"), "Max file size 0 0 bytes");
    EXPECT_EQ(limitLine(pid, "Max open files"), "Max open files 16 16 files");
    // Cancelled before the stray is closed, so the stray stays open for the helper's whole life.
    run->cancel();
    ::close(stray);
    EXPECT_EQ(outcome.calls(), 0);
}

// The helper's allow-list, tried from outside through a probe that installs the same filter and
// makes one call: what the helper needs returns, anything else kills the probe.
TEST(PacRunner, TheAllowListKillsWhatTheHelperMayNotDo) {
    // The probe is looked for beside the helper: "/a/libexec/pacrunner" gives
    // "/a/libexec/pacsandboxprobe". A path with no slash gives just "pacsandboxprobe".
    std::string probe = qdtest::pacHelperPath();
    ASSERT_FALSE(probe.empty());
    probe = probe.substr(0, probe.rfind('/') + 1) + "pacsandboxprobe";
    const struct {
        const char* call;
        bool allowed;
    } cases[] = {
        {"read-file", true},      {"resolve", true},      {"interfaces", true}, {"local-socket", true},
        {"write-file", false},    {"create-file", false}, {"exec", false},      {"raw-socket", false},
        {"packet-socket", false}, {"fork", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        qdtest::ChildProcess child;
        ASSERT_TRUE(child.start(probe, {c.call}));
        const int status = child.wait();
        // An allowed call must end in a normal exit 0; a forbidden one must end the probe by
        // SIGSYS, not by any error return.
        if (c.allowed) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << child.output();
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) << status << " " << child.output();
        }
    }
}

// The kilobytes of address space this process holds (VmSize).
uint64_t addressSpaceKiB() {
    // A line such as "VmSize:\t  123456 kB" yields 123456: stoull skips the blanks after the first
    // 7 characters and stops at " kB". Returns 0 when no such line is found.
    std::istringstream lines(procText(::getpid(), "status"));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("VmSize:", 0) == 0) {
            return std::stoull(line.substr(7));
        }
    }
    return 0;
}

// Caps the address space so that the helper can still be spawned but the waiter thread's stack no
// longer fits, and starts a run: 0 when the start fails with an error, leaves no run and no child
// process, and leaves the caller's signal mask as it was. Meant for a child process of its own.
int startWithoutRoomForAThread() {
    // Every thread created from here on without its own attributes asks for a 256 MiB stack. The
    // cap allows only 32 MiB above the present size: at 100000 KiB it is (100000 + 32768) * 1024
    // bytes, room to spawn but not for such a stack.
    pthread_attr_t attributes;
    ::pthread_attr_init(&attributes);
    ::pthread_attr_setstacksize(&attributes, 256 * 1024 * 1024);
    ::pthread_setattr_default_np(&attributes);
    const rlim_t cap = (addressSpaceKiB() + 32 * 1024) * 1024;
    const rlimit limit{cap, cap};
    ::setrlimit(RLIMIT_AS, &limit);
    sigset_t before;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &before);
    std::unique_ptr<PacRun> run;
    const int error = PacRun::start(
        requestFor(kEndless), [](PacRunResult) {}, run);
    sigset_t after;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &after);
    const bool sameMask = sigismember(&before, SIGTERM) == sigismember(&after, SIGTERM) &&
                          sigismember(&before, SIGINT) == sigismember(&after, SIGINT);
    // With no child left at all, waitpid fails with ECHILD, so a helper that was spawned was also
    // reaped.
    const bool noChild = ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
    // The line the death test's pattern is matched against; each flag prints as 0 or 1.
    std::fprintf(stderr, "error=%d run=%d mask=%d reaped=%d\n", error, run != nullptr, sameMask, noChild);
    return error != 0 && run == nullptr && sameMask && noChild ? 0 : 1;
}

TEST(PacRunnerDeathTest, AWaiterThatCannotBeMadeFailsTheStartAndLeavesNoHelper) {
    // The threadsafe style re-runs the test binary for the child, so the child's address-space cap
    // and thread defaults never touch this process. std::_Exit hands back the code with no
    // destructors or exit handlers run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(startWithoutRoomForAThread()), ::testing::ExitedWithCode(0),
                "error=[1-9][0-9]* run=0 mask=1 reaped=1");
}

TEST(PacRunner, AMissingHelperIsASpawnFailure) {
    PacRunRequest request = requestFor(scriptReturning("'DIRECT'"));
    // A path that cannot exist: start must report ENOENT at once and make no run, so no callback
    // is ever expected.
    request.helperPath = "/nonexistent/pacrunner";
    Outcome outcome;
    std::unique_ptr<PacRun> run;
    EXPECT_EQ(PacRun::start(request, outcome.callback(), run), ENOENT);
    EXPECT_EQ(run, nullptr);
}

TEST(PacRunner, TheDefaultHelperIsLookedForBesideTheLibrary) {
    // The default is a path relative to the library's location, which is why it contains "/../".
    const std::string path = defaultHelperPath();
    EXPECT_NE(path.find("/../libexec/pacrunner"), std::string::npos) << path;
}

}  // namespace
}  // namespace platform::pacrunner
