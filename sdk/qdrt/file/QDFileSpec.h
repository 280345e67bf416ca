// Static operations on "/"-separated paths held in QDString: the parts of a path (root, directory,
// name, extension, file name, last component), replacing and removing them, absolute and clean paths,
// comparison, and the paths of the running executable and the user's home folder.
//
// Every part operation starts from the same split of the path: its non-empty components between
// separators (runs of "/" count as one); a root when the first component ends with ":" (c:, smb:) or
// the path starts with "//" (the first component then carries the "//"); a file name when the path does
// not end with "/" and has a component besides the root. While keepLeadingSeparator is on (the default)
// the "/" of an absolute path stays on its first component, so /Users/me/a.txt splits into /Users, me
// and a.txt. Joined back, every component but the file name is followed by "/".
//
// Stateless but for keepLeadingSeparator, which is set at start-up if at all; safe on any thread.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

class QDFileSpec {
public:
    QDFileSpec() = delete;

    // The selectors of the path parts; values for /Users/me/a.b.txt in the comments.
    static constexpr uint32_t kPartRoot = 0;               // the root and "/" ("")
    static constexpr uint32_t kPartDirectory = 1;          // the directory without root ("/Users/me/")
    static constexpr uint32_t kPartName = 2;               // the file name up to its last "." ("a.b")
    static constexpr uint32_t kPartExtension = 3;          // after the file name's last "." ("txt")
    static constexpr uint32_t kPartFileName = 4;           // the file name ("a.b.txt")
    static constexpr uint32_t kPartDirectoryWithRoot = 5;  // the directory with its root ("/Users/me/")
    static constexpr uint32_t kPartLastComponent = 6;      // the last component besides the root ("a.b.txt")

    // The running executable's full path; when it does not fit in 260 bytes (or cannot be read), path is
    // made empty and the answer is 2001 (QDError::eSomeError).
    static QDResult getProcessPath(QDString& path);
    // The path of the named file in the executable's folder.
    static QDString getProcessRelativePath(const char* name);
    // The user's home folder, without a final "/" (unless it is "/"); empty when it cannot be found.
    static QDString getHomeDirectory();

    // The part of the path; empty for a part the path lacks and for any other selector.
    static QDString getPathPart(uint32_t part, const QDString& path);
    // The part into out. When it is empty: the whole path for kPartExtension (a bare extension names
    // itself) with 2000, 2005 (QDError::eBadParameter) for every other part.
    static QDResult extractPathPart(uint32_t part, const QDString& path, QDString& out);
    // Replaces the part of path with the same part of replacement, which must have that part as a path
    // of its own (extractPathPart); for the root and the directories its components are then read as
    // a directory path. 2008 (QDError::eNotFound) when path lacks the part to replace, 2005 when the
    // replacement has none to give; path is unchanged on failure.
    static QDResult setPathPart(uint32_t part, QDString& path, const QDString& replacement);
    // Removes the part: removing kPartLastComponent gives the parent (/a/b/c becomes /a/b/), removing
    // kPartFileName the file's folder. 2008, path unchanged, when the path lacks the part.
    static QDResult removePathPart(uint32_t part, QDString& path);
    // Replaces the part (kPartName or kPartExtension) of a file name split at its last ".". 2008 for a
    // name without extension when one is to be replaced and allowAdd is false, or without anything before
    // its last "." when that is to be replaced; 2005 for another part.
    static QDResult replaceNamePart(uint32_t part, QDString& fileName, const QDString& replacement,
                                    bool allowAdd);

    // Adds "/" unless the path ends with one; 2000.
    static QDResult appendSeparator(QDString& path);
    // Replaces "//" by "/" until none is left.
    static QDResult collapseSeparators(QDString& path);
    // The path made absolute against the current folder and freed of "." and ".." components, without a
    // final "/". 2017 (QDError::eBadFormat) for an empty path or a ".." that leaves the root; path is
    // unchanged on failure.
    static QDResult makeAbsolute(QDString& path);
    // How two existing paths relate, by their texts ignoring case: 1 equal, 2 when b lies under a, 3 when
    // a lies under b, 0 otherwise or when either does not exist.
    static uint32_t comparePaths(const QDString& a, const QDString& b);

    static void setKeepLeadingSeparator(bool keep);
    static bool getKeepLeadingSeparator();
};
