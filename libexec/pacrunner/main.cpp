// The proxy-script helper: runs one downloaded proxy auto-configuration script, which is untrusted,
// in a process of its own under tight limits and a system-call allow-list, so that a script that
// loops, grows or crashes, or a fault of the script engine, harms nothing but this process.
//
//     pacrunner <url> <host> [<fixed time in ms since the epoch>]
//
// Reads the script from standard input (at most kMaxScriptBytes), prints what FindProxyForURL
// returns to standard output and exits 0; exits non-zero on any failure (the error text goes to
// standard error).
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "libexec/pacrunner/PacEvaluator.h"
#include "libexec/pacrunner/PacSandbox.h"

namespace {

constexpr size_t kMaxScriptBytes = 1024 * 1024;           // 1 MiB, as much as the library fetches
constexpr rlim_t kCpuSeconds = 5;                         // a looping script is stopped by SIGXCPU
constexpr rlim_t kAddressSpaceBytes = 256 * 1024 * 1024;  // 256 MiB
constexpr rlim_t kOpenFiles = 16;

enum ExitCode {
    eExitUsage = 2,
    eExitLimits = 3,
    eExitInput = 4,
    eExitScript = 5,
};

bool setLimit(int resource, rlim_t value) {
    const rlimit limit{value, value};
    return ::setrlimit(resource, &limit) == 0;
}

// The limits first, before any script byte is read; the system-call allow-list last, since it
// forbids what setting the others takes.
bool confine() {
    return setLimit(RLIMIT_CPU, kCpuSeconds) && setLimit(RLIMIT_AS, kAddressSpaceBytes) &&
           setLimit(RLIMIT_FSIZE, 0) && setLimit(RLIMIT_CORE, 0) && setLimit(RLIMIT_NOFILE, kOpenFiles) &&
           ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) == 0 && pacrunner::installSyscallFilter();
}

// Standard input whole; false when it fails or holds more than kMaxScriptBytes.
bool readScript(std::string& script) {
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        if (count == 0) {
            return true;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        script.append(buffer, static_cast<size_t>(count));
        if (script.size() > kMaxScriptBytes) {
            return false;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!confine()) {
        std::perror("pacrunner: limits");
        return eExitLimits;
    }
    if (argc < 3 || argc > 4) {
        std::fputs("usage: pacrunner <url> <host> [<fixed time ms>]\n", stderr);
        return eExitUsage;
    }
    int64_t fixedTimeMs = -1;
    if (argc == 4) {
        char* end = nullptr;
        fixedTimeMs = std::strtoll(argv[3], &end, 10);
        if (*argv[3] == '\0' || *end != '\0' || fixedTimeMs < 0) {
            std::fputs("pacrunner: bad time\n", stderr);
            return eExitUsage;
        }
    }
    std::string script;
    if (!readScript(script)) {
        std::fputs("pacrunner: script unreadable or too large\n", stderr);
        return eExitInput;
    }
    pacrunner::PacEvaluator evaluator(fixedTimeMs);
    std::string result;
    std::string error;
    if (!evaluator.load(script, error) || !evaluator.findProxy(argv[1], argv[2], result, error)) {
        std::fprintf(stderr, "pacrunner: %s\n", error.c_str());
        return eExitScript;
    }
    if (std::fwrite(result.data(), 1, result.size(), stdout) != result.size() || std::fflush(stdout) != 0) {
        return eExitScript;
    }
    return 0;
}
