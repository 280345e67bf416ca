#include "libexec/pacrunner/PacSandbox.h"

#include <fcntl.h>
#include <linux/netlink.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#include <memory>

namespace pacrunner {

namespace {

using FilterContext = std::unique_ptr<void, decltype(&seccomp_release)>;

// Calls allowed whatever their arguments: memory, time, signals of the process's own, descriptors
// it holds, the resolver's socket traffic and the end of the process.
constexpr int kAllowed[] = {
    SCMP_SYS(read),         SCMP_SYS(pread64),       SCMP_SYS(readv),
    SCMP_SYS(close),        SCMP_SYS(fstat),         SCMP_SYS(newfstatat),
    SCMP_SYS(statx),        SCMP_SYS(lseek),         SCMP_SYS(fcntl),
    SCMP_SYS(brk),          SCMP_SYS(mmap),          SCMP_SYS(munmap),
    SCMP_SYS(mremap),       SCMP_SYS(mprotect),      SCMP_SYS(madvise),
    SCMP_SYS(futex),        SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres),
    SCMP_SYS(gettimeofday), SCMP_SYS(time),          SCMP_SYS(getrandom),
    SCMP_SYS(uname),        SCMP_SYS(getpid),        SCMP_SYS(gettid),
    SCMP_SYS(getuid),       SCMP_SYS(geteuid),       SCMP_SYS(getgid),
    SCMP_SYS(getegid),      SCMP_SYS(rt_sigaction),  SCMP_SYS(rt_sigprocmask),
    SCMP_SYS(rt_sigreturn), SCMP_SYS(tgkill),        SCMP_SYS(poll),
    SCMP_SYS(ppoll),        SCMP_SYS(connect),       SCMP_SYS(bind),
    SCMP_SYS(getsockname),  SCMP_SYS(getpeername),   SCMP_SYS(sendto),
    SCMP_SYS(sendmsg),      SCMP_SYS(sendmmsg),      SCMP_SYS(recvfrom),
    SCMP_SYS(recvmsg),      SCMP_SYS(setsockopt),    SCMP_SYS(getsockopt),
    SCMP_SYS(exit),         SCMP_SYS(exit_group),    SCMP_SYS(restart_syscall),
};

// The bits of a socket's type argument that name the type (SOCK_NONBLOCK and SOCK_CLOEXEC aside).
// The resolver's sockets are UDP and TCP to the name server, and netlink routing, through which it
// and getifaddrs list the machine's addresses; raw IP sockets are not among them.
constexpr scmp_datum_t kSocketTypeMask = 0xf;

// Open flags that create, truncate or write: an open with any of them is refused.
constexpr scmp_datum_t kWritingOpenFlags = O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND;

// One comparison on a call's argument. The library's own shorthand for this is a C99 compound
// literal, which C++ compilers refuse or warn about.
scmp_arg_cmp argument(unsigned int index, scmp_compare op, scmp_datum_t a, scmp_datum_t b = 0) {
    scmp_arg_cmp comparison{};
    comparison.arg = index;
    comparison.op = op;
    comparison.datum_a = a;
    comparison.datum_b = b;
    return comparison;
}

bool addRules(scmp_filter_ctx context) {
    for (const int call : kAllowed) {
        if (seccomp_rule_add(context, SCMP_ACT_ALLOW, call, 0) != 0) {
            return false;
        }
    }
    for (const scmp_datum_t fd : {STDOUT_FILENO, STDERR_FILENO}) {
        if (seccomp_rule_add(context, SCMP_ACT_ALLOW, SCMP_SYS(write), 1, argument(0, SCMP_CMP_EQ, fd)) !=
                0 ||
            seccomp_rule_add(context, SCMP_ACT_ALLOW, SCMP_SYS(writev), 1, argument(0, SCMP_CMP_EQ, fd)) !=
                0) {
            return false;
        }
    }
    if (seccomp_rule_add(context, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1,
                         argument(2, SCMP_CMP_MASKED_EQ, kWritingOpenFlags, O_RDONLY)) != 0 ||
        seccomp_rule_add(context, SCMP_ACT_ALLOW, SCMP_SYS(open), 1,
                         argument(1, SCMP_CMP_MASKED_EQ, kWritingOpenFlags, O_RDONLY)) != 0) {
        return false;
    }
    // The resolver asks how many bytes an answer holds.
    if (seccomp_rule_add(context, SCMP_ACT_ALLOW, SCMP_SYS(ioctl), 1, argument(1, SCMP_CMP_EQ, FIONREAD)) !=
        0) {
        return false;
    }
    for (const scmp_datum_t family : {AF_INET, AF_INET6}) {
        for (const scmp_datum_t type : {SOCK_DGRAM, SOCK_STREAM}) {
            if (seccomp_rule_add(context, SCMP_ACT_ALLOW, SCMP_SYS(socket), 2,
                                 argument(0, SCMP_CMP_EQ, family),
                                 argument(1, SCMP_CMP_MASKED_EQ, kSocketTypeMask, type)) != 0) {
                return false;
            }
        }
    }
    if (seccomp_rule_add(context, SCMP_ACT_ALLOW, SCMP_SYS(socket), 2, argument(0, SCMP_CMP_EQ, AF_NETLINK),
                         argument(2, SCMP_CMP_EQ, NETLINK_ROUTE)) != 0) {
        return false;
    }
    return seccomp_rule_add(context, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(socket), 1,
                            argument(0, SCMP_CMP_EQ, AF_UNIX)) == 0;
}

}  // namespace

bool installSyscallFilter() {
    const FilterContext context(seccomp_init(SCMP_ACT_KILL_PROCESS), &seccomp_release);
    // Calls through another architecture's entry (32-bit calls on a 64-bit kernel) bypass the rules
    // by number, so they kill as well.
    return context != nullptr &&
           seccomp_attr_set(context.get(), SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) == 0 &&
           addRules(context.get()) && seccomp_load(context.get()) == 0;
}

}  // namespace pacrunner
