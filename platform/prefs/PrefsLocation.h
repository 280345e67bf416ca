// Where the preferences of a domain live. One file per domain and scope:
//
//   current user, any host    <user folder>/<domain>.json
//   current user, this host   <user folder>/ByHost/<domain>.<machine id>.json
//   any user, any host        <system folder>/<domain>.json
//   any user, this host       <system folder>/ByHost/<domain>.<machine id>.json
//
// The user folder is ${XDG_CONFIG_HOME:-$HOME/.config}/harlow-prefs, the system folder
// /etc/harlow-prefs, the machine id that of /etc/machine-id. Domain and machine id are percent-encoded
// down to [A-Za-z0-9._-], so a name can never leave its folder, and every file of the store other than
// a domain's own ends in something other than ".json". Tests point the folders elsewhere with
// ScopedPrefsFolders. Safe on any thread; replacing the folders is meant for the start of a test.
#pragma once

#include <optional>
#include <string>

namespace platform::prefs {

enum class UserScope { kCurrentUser, kAnyUser };
enum class HostScope { kCurrentHost, kAnyHost };

// The text with every byte outside [A-Za-z0-9._-] written as "%" and two upper-case hexadecimal digits.
std::string encodeFileNamePart(const std::string& text);

// The path of the file of domain in the scope into out. 0; or the errno of finding the home folder or
// of reading the machine id (ENODATA for an empty one); out is untouched on failure.
int prefsFilePath(const std::string& domain, UserScope user, HostScope host, std::string& out);

struct PrefsFolders {
    std::string user;       // the current user's folder, without a final "/"
    std::string system;     // the folder shared by all users, without a final "/"
    std::string machineId;  // names this host's files under ByHost
};

// Replaces the folders and the machine id for its lifetime and puts the previous state back at its end.
class ScopedPrefsFolders {
public:
    explicit ScopedPrefsFolders(PrefsFolders folders);
    ~ScopedPrefsFolders();
    ScopedPrefsFolders(const ScopedPrefsFolders&) = delete;
    ScopedPrefsFolders& operator=(const ScopedPrefsFolders&) = delete;

private:
    std::optional<PrefsFolders> previous_;  // the replacement in force before this one, if any
};

}  // namespace platform::prefs
