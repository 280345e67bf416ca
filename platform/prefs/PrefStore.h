// One domain's preferences in one scope, kept in one file (PrefsLocation.h) in the text of
// PrefsFileFormat.h.
//
// Reads take no lock: the file is only ever replaced whole, so a reader sees the old content or the new.
// Every change is one transaction under a process-wide mutex and an exclusive flock on "<file>.lock":
// read the file again, apply the change, write "<file>.tmp" (0600), fsync it, rename it over the file,
// fsync the folder. Threads and processes may change one domain at once without losing a change, and a
// write that fails or is cut short leaves the old file whole. A damaged file reads as empty and is
// renamed, under the lock, to "<file>.damaged-<UTC time stamp>" rather than overwritten; the caller
// learns the new name so that it can report it. A file larger than 64 MiB is never read: one found is
// set aside as damaged, and a change that would write one is refused. A symbolic link in the place of
// the file or of its lock file is set aside the same way. Folders the store makes are 0700.
//
// Folders that another user could change are not used: the store's folder (and its ByHost folder) must
// be no link, and it and the folder above it (XDG_CONFIG_HOME or ~/.config, judged by the folder a link
// there leads to) must belong to this user or root and be closed to writing by others. Otherwise a call
// fails with EPERM and a text naming the folder, before anything is read or written.
//
// Holds only the domain and the scope; the folders are looked up on every call. Safe on any thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/prefs/PrefValue.h"
#include "platform/prefs/PrefsLocation.h"

namespace platform::prefs {

// What a call found that its caller should report.
struct PrefReport {
    std::vector<std::string> keptAside;  // where damaged files and planted links were moved, in order
    std::string refusal;                 // why a folder was refused (the call answered EPERM); else empty
};

class PrefStore {
public:
    // Changes the values in place; called with the store's locks held, so it must not use the store.
    using Edit = std::function<void(PrefTable& values)>;

    PrefStore(std::string domain, UserScope user, HostScope host);

    const std::string& domain() const { return domain_; }

    // The domain's values into out (replaced). A missing file or folder holds no values; so does a damaged
    // file, which is set aside first. report, when given, is emptied and then told what was set aside and
    // why a folder was refused. 0, or the errno of the failed call (out then untouched).
    int read(PrefTable& out, PrefReport* report = nullptr) const;

    // One transaction: edit sees the current values, and when it changed them they are written. 0;
    // EILSEQ when a key or a text is not UTF-8; EFBIG when the file would pass 64 MiB; otherwise the
    // errno of the failed call. On failure the file is as it was. A damaged file is set aside first and
    // edit starts from no values; report as for read.
    int update(const Edit& edit, PrefReport* report = nullptr) const;

private:
    std::string domain_;
    UserScope user_;
    HostScope host_;
};

}  // namespace platform::prefs
