// A small INI reader: "[name]" sections of "key=value" entries, in file order; sections with the same
// name stay separate. A ";" starts a comment to the end of its line unless an unescaped double quote
// stands before it on the line (a quoted value may hold a ";"); a zero byte ends a line's text. Lines are
// trimmed of " \n\r\t"; lines without "=" and entries before the first section are dropped. The file is
// outside input: only a regular file is read, at most kMaxFileSize bytes of it, and a line longer than
// kMaxLineSize is skipped. Names and keys are matched without regard to case, the first match winning. Used
// on one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sockets/jinet/utility/JIniParserBase.h"
#include "sockets/jinet/utility/JIniSection.h"

namespace sockets::jinet {

class JIniParser : public JIniParserBase {
public:
    static constexpr size_t kMaxFileSize = 1024 * 1024;  // bytes read of a file: 1 MiB
    static constexpr size_t kMaxLineSize = 4096;         // bytes of a line without its line feed: 4 KiB

    // Appends the file's sections to those already read. A missing file, or anything but a regular
    // file, adds nothing. Beyond kMaxFileSize the rest of the file and the line cut there are dropped.
    void parse(const QDString& path) override;

    const std::vector<JIniSection>& getSections() const { return sections_; }
    // JIniSection::getString and getInt in the first section whose name matches; without one, the
    // default and false.
    bool getString(const char* section, const char* key, const QDString& defaultValue, QDString& value) const;
    bool getInt(const char* section, const char* key, int32_t defaultValue, int32_t& value) const;

private:
    // One line without its line feed.
    void parseLine(std::string line);
    const JIniSection* findSection(const char* name) const;

    std::vector<JIniSection> sections_;  // in file order
};

}  // namespace sockets::jinet
