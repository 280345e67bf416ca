// The entries of one folder whose names match a wildcard pattern: "*" any run of characters, "?" one
// character (or none before a "." and at the end), every other character as itself. A name without "."
// is matched as if it ended with one, so "*.*" matches every name and "abc" the name abc. The matches
// are collected when the search starts, in the order the folder lists them, "." and ".." included when
// they match; the search then walks them. Owns its texts and list; used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "qdrt/file/QDFileTime.h"
#include "qdrt/strings/QDString.h"

class QDFileFind {
public:
    // Searches directory (a final "/" is added when missing) for pattern; nothing is read yet.
    QDFileFind(const QDString& directory, const QDString& pattern);
    // Closes the search.
    ~QDFileFind();
    QDFileFind(const QDFileFind&) = delete;
    QDFileFind& operator=(const QDFileFind&) = delete;

    // Starts the search and gives the first match's name. 2021 (QDError::ePreconditionFailed) for an empty
    // directory or pattern; 2009 (QDError::eExists) while a search is in progress; "opendir()" with errno
    // when the folder cannot be read; "regcomp()" when the pattern makes no expression; 2008
    // (QDError::eNotFound) when nothing matches. A failed search leaves none in progress.
    QDResult getFirst(QDString& name);
    // The next match's name; starts the search when none is in progress. 2014 (QDError::eEnd) after the
    // last match.
    QDResult getNext(QDString& name);
    // QDStatus::eYes while a search is in progress, else eNo.
    QDResult isInProgress() const;
    // QDFile::getAttributes and QDFile::getFileTimes of the current match; 2021 without a search.
    QDResult getAttributes(uint32_t& attributes) const;
    QDResult getFileTimes(QDFileTime* changed, QDFileTime* accessed, QDFileTime* modified) const;
    // Ends the search; 2000.
    QDResult close();

    // Appends the name of every match to names. 2008 when nothing matches; failures are handed up.
    static QDResult findAll(const QDString& directory, const QDString& pattern, std::list<QDString>& names);

private:
    bool inProgress() const { return started_ && !matches_.empty(); }
    QDString currentPath() const;

    QDString directory_;             // ends with "/"
    QDString pattern_;               // the wildcard pattern
    std::vector<QDString> matches_;  // the names matched by the last search, in listing order
    size_t cursor_ = 0;              // index of the current match in matches_
    QDString current_;               // the current match's name; empty when none
    bool started_ = false;           // a search found at least one match
};
