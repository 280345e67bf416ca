// Test probe of the helper's system-call allow-list: sets no-new-privileges, installs the filter,
// then makes the one call its argument names. Exits 0 when the call answered as an allowed one
// should (a local socket: refused with EACCES), 2 when it did not, 1 for bad usage or an unknown
// argument, 3 when the filter could not be installed. A forbidden call never returns: the kernel
// kills the probe with SIGSYS.
//
//     pacsandboxprobe <read-file|resolve|interfaces|local-socket|write-file|create-file|exec|
//                      raw-socket|packet-socket|fork>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "libexec/pacrunner/PacSandbox.h"

namespace {

bool readFile() {
    char buffer[256];
    const int fd = ::open("/etc/hosts", O_RDONLY | O_CLOEXEC);
    return fd >= 0 && ::read(fd, buffer, sizeof(buffer)) >= 0 && ::close(fd) == 0;
}

bool resolve() {
    addrinfo* found = nullptr;
    if (::getaddrinfo("localhost", nullptr, nullptr, &found) != 0) {
        return false;
    }
    ::freeaddrinfo(found);
    return true;
}

bool interfaces() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return false;
    }
    ::freeifaddrs(list);
    return true;
}

// What each argument does: 0 when the call answered as it should, 2 when not, 1 when unknown.
int run(const char* what) {
    const auto outcome = [](bool answered) { return answered ? 0 : 2; };
    if (std::strcmp(what, "read-file") == 0) {
        return outcome(readFile());
    }
    if (std::strcmp(what, "resolve") == 0) {
        return outcome(resolve());
    }
    if (std::strcmp(what, "interfaces") == 0) {
        return outcome(interfaces());
    }
    if (std::strcmp(what, "local-socket") == 0) {
        return outcome(::socket(AF_UNIX, SOCK_STREAM, 0) < 0 && errno == EACCES);
    }
    if (std::strcmp(what, "write-file") == 0) {
        return outcome(::open("/dev/null", O_WRONLY) >= 0);
    }
    if (std::strcmp(what, "create-file") == 0) {
        return outcome(::open("/nonexistent-folder/file", O_RDONLY | O_CREAT, 0600) >= 0);
    }
    if (std::strcmp(what, "exec") == 0) {
        char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
        char* const envp[] = {nullptr};
        return outcome(::execve("/bin/true", argv, envp) == 0);
    }
    if (std::strcmp(what, "raw-socket") == 0) {
        return outcome(::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP) >= 0);
    }
    if (std::strcmp(what, "packet-socket") == 0) {
        return outcome(::socket(AF_PACKET, SOCK_DGRAM, 0) >= 0);
    }
    if (std::strcmp(what, "fork") == 0) {
        return outcome(::fork() >= 0);
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return 1;
    }
    // The kill leaves no core file behind.
    const rlimit noCore{0, 0};
    if (::setrlimit(RLIMIT_CORE, &noCore) != 0 || ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        !pacrunner::installSyscallFilter()) {
        return 3;
    }
    return run(argv[1]);
}
