// Arbitrary bytes as an INI file: the parser never reads past its caps, and what it keeps follows its
// rules: no name holds "]" or a line feed, keys end and values begin without a blank, and a line
// longer than the line cap leaves nothing behind.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzFile.h"
#include "sockets/jinet/utility/JIniParser.h"

using fuzz::check;
using sockets::jinet::JIniEntry;
using sockets::jinet::JIniParser;
using sockets::jinet::JIniSection;

namespace {

bool isBlank(char c) {
    return c != '\0' && std::strchr(" \n\r\t", c) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::MemoryFile file;
    file.write(data, size);
    JIniParser parser;
    parser.parse(QDString(file.path()));
    for (const JIniSection& section : parser.getSections()) {
        const char* name = section.getName().c_str();
        check(std::strchr(name, ']') == nullptr && std::strchr(name, '\n') == nullptr,
              "a name holds ] or a line feed");
        check(section.getName().getLength() < JIniParser::kMaxLineSize, "a name beyond the line cap");
        for (const JIniEntry& entry : section.getEntries()) {
            const size_t keyLength = entry.key.getLength();
            check(keyLength == 0 || !isBlank(entry.key.charAt(keyLength - 1)), "a key ends in a blank");
            check(!isBlank(entry.value.charAt(0)), "a value begins with a blank");
            check(keyLength + entry.value.getLength() < JIniParser::kMaxLineSize,
                  "an entry beyond the line cap");
        }
        QDString value;
        if (!section.getEntries().empty()) {
            check(section.getString(section.getEntries()[0].key.c_str(), "", value),
                  "the first key is not found");
        }
    }
    return 0;
}
