#include "platform/process/UserAccount.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace platform::process {

namespace {

// The first buffer for the database entry's texts; it doubles while the entry does not fit.
constexpr size_t kFirstEntrySize = 1024;  // bytes
// Beyond this the entry is not believed.
constexpr size_t kMaxEntrySize = 1024 * 1024;  // bytes

enum class Field { kName, kHome };

int readAccountField(Field field, std::string& out) {
    std::vector<char> buffer(kFirstEntrySize);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < kMaxEntrySize) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0) {
            return error;
        }
        const char* value = found == nullptr ? nullptr : field == Field::kName ? entry.pw_name : entry.pw_dir;
        if (value == nullptr) {
            return ENOENT;
        }
        out = value;
        return 0;
    }
}

}  // namespace

int readLoginName(std::string& out) {
    return readAccountField(Field::kName, out);
}

int readHomeDirectory(std::string& out) {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        out = home;
        return 0;
    }
    return readAccountField(Field::kHome, out);
}

int readConfigDirectory(std::string& out) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        out = config;
        return 0;
    }
    std::string home;
    if (const int error = readHomeDirectory(home)) {
        return error;
    }
    out = home + "/.config";
    return 0;
}

}  // namespace platform::process
