/*
 * Maps a preference domain and scope to one file path. prefsFilePath gets the folder and machine
 * id from scopeFolder. Under gFoldersMutex, scopeFolder takes them from a ScopedPrefsFolders
 * replacement if one is in force. Otherwise it uses the system folder, the user's configuration
 * directory, and a machine id read on first need and cached in gMachineId. Replacements nest, each
 * keeping the one it displaced and restoring it at its end.
 */
#include "platform/prefs/PrefsLocation.h"

#include <cerrno>
#include <mutex>

#include "platform/process/UserAccount.h"
#include "platform/sysinfo/PseudoFile.h"

namespace platform::prefs {

namespace {

constexpr char kFolderName[] = "harlow-prefs";
constexpr char kSystemFolder[] = "/etc/harlow-prefs";
constexpr char kHostFolderName[] = "ByHost";
constexpr char kFileSuffix[] = ".json";
// The machine id's usual place, then the copy older systems keep.
constexpr const char* kMachineIdFiles[] = {"/etc/machine-id", "/var/lib/dbus/machine-id"};

std::mutex gFoldersMutex;
std::optional<PrefsFolders> gOverride;  // set by ScopedPrefsFolders; guarded by gFoldersMutex
std::string gMachineId;                 // read once; empty until then; guarded by gFoldersMutex

// Takes the first file whose trimmed text is non-empty. An empty file gives ENODATA, but the next
// file is still tried, so on failure the result is the error of the last file.
int readMachineId(std::string& out) {
    int error = ENOENT;
    for (const char* path : kMachineIdFiles) {
        std::string text;
        error = sysinfo::readPseudoFile(path, text);
        if (error == 0) {
            text = sysinfo::trimWhiteSpace(text);
            if (!text.empty()) {
                out = text;
                return 0;
            }
            error = ENODATA;
        }
    }
    return error;
}

int userFolder(std::string& out) {
    std::string config;
    if (const int error = process::readConfigDirectory(config)) {
        return error;
    }
    out = config + "/" + kFolderName;
    return 0;
}

// The folder of the scope and, for this host, the machine id.
int scopeFolder(UserScope user, HostScope host, std::string& folder, std::string& machineId) {
    std::lock_guard<std::mutex> lock(gFoldersMutex);
    if (gOverride) {
        folder = user == UserScope::kAnyUser ? gOverride->system : gOverride->user;
        machineId = gOverride->machineId;
    } else {
        if (user == UserScope::kAnyUser) {
            folder = kSystemFolder;
        } else if (const int error = userFolder(folder)) {
            return error;
        }
        // gMachineId is set only on success, so a failed read is retried on the next call; holding
        // the lock through the read lets only one thread fill it.
        if (host == HostScope::kCurrentHost && gMachineId.empty()) {
            if (const int error = readMachineId(gMachineId)) {
                return error;
            }
        }
        machineId = gMachineId;
    }
    // This check also covers a replacement with an empty id; any-host paths never use the id.
    if (host == HostScope::kCurrentHost && machineId.empty()) {
        return ENODATA;
    }
    return 0;
}

}  // namespace

std::string encodeFileNamePart(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Only these bytes pass. '%' itself becomes %25, so distinct inputs give distinct outputs,
        // and '/' becomes %2F, so it never appears.
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '.' || byte == '_' || byte == '-') {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

int prefsFilePath(const std::string& domain, UserScope user, HostScope host, std::string& out) {
    std::string folder;
    std::string machineId;
    if (const int error = scopeFolder(user, host, folder, machineId)) {
        return error;
    }
    if (host == HostScope::kAnyHost) {
        out = folder + "/" + encodeFileNamePart(domain) + kFileSuffix;
    } else {
        out = folder + "/" + kHostFolderName + "/" + encodeFileNamePart(domain) + "." +
              encodeFileNamePart(machineId) + kFileSuffix;
    }
    return 0;
}

ScopedPrefsFolders::ScopedPrefsFolders(PrefsFolders folders) {
    std::lock_guard<std::mutex> lock(gFoldersMutex);
    // Keeps the displaced replacement, so scopes must end in the reverse order of their creation
    // for each to restore what it displaced.
    previous_ = std::move(gOverride);
    gOverride = std::move(folders);
}

ScopedPrefsFolders::~ScopedPrefsFolders() {
    std::lock_guard<std::mutex> lock(gFoldersMutex);
    gOverride = std::move(previous_);
}

}  // namespace platform::prefs
