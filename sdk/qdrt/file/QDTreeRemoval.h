// The removal of a folder tree for QDDirectory::remove, done by descriptor: each folder is opened
// relative to its parent's descriptor without following a link, and each entry is removed relative to
// its folder's descriptor. A link where a folder was, whether there from the start or planted while
// the tree is removed, is therefore deleted or refused, never descended. Collects one result for the
// whole tree; every entry is tried. Used by one thread, for one tree.
#pragma once

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

class QDTreeRemoval {
public:
    // 2000 while nothing failed; otherwise 2001 (QDError::eSomeError) with a line naming each failure.
    const QDResult& result() const { return overall_; }

    // Removes the entry name of the open folder parent (AT_FDCWD: name is a path), which path names in
    // the lines: a link is deleted itself, a folder is removed with removeFolder, anything else is
    // deleted unless it is read-only (2006 then, as QDFile::remove answers).
    void removeEntry(int parent, const char* name, const QDString& path);
    // Removes the folder name of the open folder parent and everything in it; folder is its path ending
    // in "/", for the lines. Whatever is in name's place when it is opened decides: a link there is
    // neither opened nor followed, and the removal then fails for that entry.
    void removeFolder(int parent, const char* name, const QDString& folder);

private:
    // Removes every entry of the open folder, whose descriptor it takes over and closes.
    void removeContents(int folder, const QDString& path);
    // Makes the result 2001 and appends the line (format takes the path, failure's code and its text).
    void noteFailure(const char* format, const QDString& path, const QDResult& failure);

    QDResult overall_{QDError::eNoError};  // the tree's result so far
};
