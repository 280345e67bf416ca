// One "[name]" section of an INI file with its entries in file order. Keys are matched without
// regard to case and the first match wins. A plain value kept by its parser.
#pragma once

#include <cstdint>
#include <vector>

#include "qdrt/strings/QDString.h"
#include "sockets/jinet/utility/JIniEntry.h"

namespace sockets::jinet {

class JIniSection {
public:
    explicit JIniSection(const QDString& name) : name_(name) {}

    const QDString& getName() const { return name_; }
    const std::vector<JIniEntry>& getEntries() const { return entries_; }
    void addEntry(const JIniEntry& entry) { entries_.push_back(entry); }

    // The value of the first entry whose key matches: true; else value is defaultValue and false.
    bool getString(const char* key, const QDString& defaultValue, QDString& value) const;
    // The value read as a decimal int32 (leading digits count, what follows is ignored): true; a
    // missing entry or one without digits gives defaultValue and false.
    bool getInt(const char* key, int32_t defaultValue, int32_t& value) const;

private:
    QDString name_;                   // the text between "[" and "]"
    std::vector<JIniEntry> entries_;  // in file order
};

}  // namespace sockets::jinet
