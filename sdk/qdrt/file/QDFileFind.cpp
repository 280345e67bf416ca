/*
 * Implements the folder search by reading the whole folder once in getFirst. The wildcard pattern
 * is turned into an anchored POSIX extended expression. Each listed entry name is tested against
 * it, and the names that match are stored in matches_. getNext then only moves cursor_ through
 * that stored list, and getAttributes and getFileTimes ask QDFile about directory_ plus the
 * current name. getNext and findAll start a search themselves when none is in progress, and close
 * clears the stored state so getFirst can run again.
 */
#include "qdrt/file/QDFileFind.h"

#include <dirent.h>
#include <regex.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "qdrt/core/QDForeignCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/file/QDFile.h"
#include "qdrt/log/QDResultReport.h"

namespace {

// The wildcard pattern as an extended regular expression over whole names. Characters other than the
// wildcards and "." are copied as they stand, so characters special to expressions keep their meaning.
std::string patternToExpression(const char* pattern) {
    const size_t length = std::strlen(pattern);
    std::string expression = "^";
    bool hasDot = false;
    size_t index = 0;
    while (index < length) {
        const char c = pattern[index];
        if (c == '*') {
            expression += ".*";
            // A run of stars collapses to a single .*.
            while (index < length && pattern[index] == '*') {
                ++index;
            }
        } else if (c == '.') {
            expression += "\\.";
            hasDot = true;
            ++index;
        } else if (c == '?') {
            const size_t start = index;
            while (index < length && pattern[index] == '?') {
                ++index;
            }
            // A run of ? that touches a star adds nothing, so *?c becomes ^.*c\.$ and the star's
            // run takes the characters the ? would have stood for.
            const bool afterStar = start > 0 && pattern[start - 1] == '*';
            const bool beforeStar = index < length && pattern[index] == '*';
            if (!afterStar && !beforeStar) {
                // Before a dot or at the end a "?" may stand for nothing, as in a? matching a.
                const bool optional = index == length || pattern[index] == '.';
                for (size_t count = start; count < index; ++count) {
                    expression += optional ? ".?" : ".";
                }
            }
        } else {
            while (index < length && pattern[index] != '*' && pattern[index] != '?' &&
                   pattern[index] != '.') {
                expression += pattern[index++];
            }
        }
    }
    const bool endsWithAnyRun =
        expression.size() >= 2 && expression.compare(expression.size() - 2, 2, ".*") == 0;
    // A dotless pattern gets a final \. to meet the dot that nameMatches appends to dotless names;
    // an expression ending in .* already covers that dot, as * becomes ^.*$.
    if (!hasDot && !endsWithAnyRun) {
        expression += "\\.";
    }
    expression += '$';
    return expression;
}

// Names without a dot are tested as if they ended with one, so that patterns with a dot find them.
bool nameMatches(const regex_t& expression, const char* name) {
    if (std::strchr(name, '.') == nullptr || std::strcmp(name, ".") == 0) {
        const std::string dotted = std::string(name) + ".";
        return regexec(&expression, dotted.c_str(), 0, nullptr, 0) == 0;
    }
    return regexec(&expression, name, 0, nullptr, 0) == 0;
}

}  // namespace

QDFileFind::QDFileFind(const QDString& directory, const QDString& pattern)
    : directory_(directory), pattern_(pattern) {
    // An empty directory stays empty so that getFirst can reject it; "dir" becomes "dir/" so that
    // currentPath can append names directly.
    if (directory_.isEmpty() == QDStatus::eNo && directory_.endsWith("/") != QDStatus::eYes) {
        directory_ += "/";
    }
}

QDFileFind::~QDFileFind() {
    // close only resets members and always answers 2000, so this report stays silent.
    qdReportResultIfError(3, close(), QD_LOCATION);
}

QDResult QDFileFind::getFirst(QDString& name) {
    if (directory_.isEmpty() == QDStatus::eYes || pattern_.isEmpty() == QDStatus::eYes) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    // Answered without text; a running search is never restarted here, close has to come first.
    if (inProgress()) {
        return QDError::eExists;
    }
    (void)close();  // forgets a finished or failed search; never fails
    DIR* folder = opendir(directory_.c_str());
    if (folder == nullptr) {
        return qdResultFromErrno("opendir()", errno);
    }
    regex_t expression;
    // REG_NOSUB because only whether a name matches is needed, not where.
    const int compiled =
        regcomp(&expression, patternToExpression(pattern_.c_str()).c_str(), REG_EXTENDED | REG_NOSUB);
    // The folder is closed before returning, so a bad pattern such as a( leaves no folder handle
    // open.
    if (compiled != 0) {
        closedir(folder);
        return qdResultFromErrno("regcomp()", compiled);
    }
    // Every entry is read now, so changes to the folder after getFirst are not seen by getNext.
    while (const dirent* entry = readdir(folder)) {
        if (nameMatches(expression, entry->d_name)) {
            matches_.emplace_back(entry->d_name);
        }
    }
    regfree(&expression);
    closedir(folder);
    // started_ stays false here, so inProgress answers false and name keeps its old value.
    if (matches_.empty()) {
        return QDResult(QDError::eNotFound,
                        "QDFileFind::getFirst() - No files found matching the specified pattern");
    }
    started_ = true;
    cursor_ = 0;
    current_ = matches_.front();
    name = current_;
    return QDError::eNoError;
}

QDResult QDFileFind::getNext(QDString& name) {
    if (!inProgress()) {
        return getFirst(name);
    }
    // Cleared before the end check: after the last match current_ is empty, yet the search stays
    // in progress and each further call answers 2014 again until close.
    current_.setEmpty();
    if (cursor_ + 1 >= matches_.size()) {
        return QDResult(QDError::eEnd, "QDFileFind::getNext() - No more files to find");
    }
    ++cursor_;
    current_ = matches_[cursor_];
    name = current_;
    return QDError::eNoError;
}

QDResult QDFileFind::isInProgress() const {
    return inProgress() ? QDStatus::eYes : QDStatus::eNo;
}

QDResult QDFileFind::getAttributes(uint32_t& attributes) const {
    if (!inProgress()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    return QDFile::getAttributes(currentPath(), attributes);
}

QDResult QDFileFind::getFileTimes(QDFileTime* changed, QDFileTime* accessed, QDFileTime* modified) const {
    if (!inProgress()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    return QDFile::getFileTimes(currentPath(), changed, accessed, modified);
}

// Resets every member getFirst sets, so inProgress turns false and the next getFirst or getNext
// reads the folder afresh.
QDResult QDFileFind::close() {
    matches_.clear();
    cursor_ = 0;
    started_ = false;
    current_.setEmpty();
    return QDError::eNoError;
}

QDResult QDFileFind::findAll(const QDString& directory, const QDString& pattern, std::list<QDString>& names) {
    QDFileFind search(directory, pattern);
    QDString name;
    for (;;) {
        // The first getNext starts the search through getFirst, so its 2008 for no match, or an
        // opendir or regcomp failure, leaves the loop as an error.
        const QDResult result = search.getNext(name);
        if (result.getCode() == QDError::eEnd) {
            return QDError::eNoError;
        }
        if (result._isQDResultError()) {
            return QD_ERROR_RETURNED(result);
        }
        // names is never cleared, so matches are added after whatever it already held.
        names.push_back(name);
    }
}

// directory_ always ends with "/" when it is not empty, so no separator is added here.
QDString QDFileFind::currentPath() const {
    return directory_ + current_;
}
