/*
 * Parses an INI file, read up to a size limit, into an ordered list of sections, each collecting
 * its key=value entries. Lookups take the first section whose name matches and hand back the
 * default value when it is missing. Lines before any section, lines without "=" and over-long
 * lines are dropped. A final line cut off by the size limit is also dropped.
 */
#include "sockets/jinet/utility/JIniParser.h"

#include <algorithm>

#include "sockets/jinet/utility/JRegularFile.h"

namespace sockets::jinet {

namespace {

constexpr char kBlanks[] = " \n\r\t";

// Where the line's comment starts; npos when it has none or a quote stands before its ";".
size_t commentStart(const std::string& line) {
    const size_t semicolon = line.find(';');
    if (semicolon == std::string::npos) {
        return std::string::npos;
    }
    // For `a="x;y"` the quote stands before the ";", so nothing is cut. For `a=1 ; note` the text
    // is cut at the ";". A quote preceded by a backslash does not count.
    for (size_t at = 0; at < semicolon; ++at) {
        if (line[at] == '"' && (at == 0 || line[at - 1] != '\\')) {
            return std::string::npos;
        }
    }
    return semicolon;
}

void trimEnd(std::string& text) {
    const size_t last = text.find_last_not_of(kBlanks);
    // An all-blank text has no last non-blank, so it is erased from 0 and left empty.
    text.erase(last == std::string::npos ? 0 : last + 1);
}

void trimStart(std::string& text) {
    // When the text is all blanks, npos is clamped to the size, so the whole text is erased.
    text.erase(0, std::min(text.find_first_not_of(kBlanks), text.size()));
}

}  // namespace

void JIniParser::parse(const QDString& path) {
    std::string text;
    uint64_t size = 0;
    if (readRegularFile(path, kMaxFileSize, text, size)._isQDResultError()) {
        return;
    }
    // The size reported is the file's full size. When it exceeds what was read, the text was cut,
    // so a last line without its newline is a fragment and is skipped rather than parsed half.
    const bool cut = size > text.size();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            if (cut) {
                break;
            }
            end = text.size();
        }
        // A line that is too long is skipped on its own; parsing carries on with the next line.
        if (end - start <= kMaxLineSize) {
            parseLine(text.substr(start, end - start));
        }
        // At the last line end equals the size, so start moves past it and the loop ends.
        start = end + 1;
    }
}

bool JIniParser::getString(const char* section, const char* key, const QDString& defaultValue,
                           QDString& value) const {
    const JIniSection* found = findSection(section);
    if (found == nullptr) {
        // A missing section still writes the default into the output.
        value = defaultValue;
        return false;
    }
    return found->getString(key, defaultValue, value);
}

bool JIniParser::getInt(const char* section, const char* key, int32_t defaultValue, int32_t& value) const {
    const JIniSection* found = findSection(section);
    if (found == nullptr) {
        value = defaultValue;
        return false;
    }
    return found->getInt(key, defaultValue, value);
}

void JIniParser::parseLine(std::string line) {
    // As the runtime reads lines: a zero byte ends the text.
    line.erase(std::min(line.find('\0'), line.size()));
    // The comment is removed before trimming, so blanks in front of the ";" go as well.
    line.erase(std::min(commentStart(line), line.size()));
    trimEnd(line);
    trimStart(line);
    if (line.empty()) {
        return;
    }
    if (line[0] == '[') {
        // "[Proxy]" gives "Proxy", and "[Proxy" without "]" also gives "Proxy". Text after the "]"
        // is ignored, and a repeated name adds a second section.
        const size_t close = line.find(']', 1);
        sections_.emplace_back(
            QDString(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
        return;
    }
    // Only the first "=" splits the line, so "k=a=b" gives the value "a=b".
    const size_t equals = line.find('=');
    // An entry that comes before any section has nowhere to go and is dropped.
    if (equals == std::string::npos || sections_.empty()) {
        return;
    }
    // The line is already trimmed at both ends, so the key needs only its end trimmed and the
    // value only its start: " a = b " gives "a" and "b".
    std::string key = line.substr(0, equals);
    std::string value = line.substr(equals + 1);
    trimEnd(key);
    trimStart(value);
    sections_.back().addEntry(JIniEntry{QDString(key), QDString(value)});
}

const JIniSection* JIniParser::findSection(const char* name) const {
    for (const JIniSection& section : sections_) {
        // The first match wins, so entries of a later section with the same name are never
        // consulted.
        if (section.getName().icompare(name) == 0) {
            return &section;
        }
    }
    return nullptr;
}

}  // namespace sockets::jinet
