// The store behind a public dictionary: names to values, both UTF-8. Implementations decide where
// the pairs live; the public dictionary translates their results into public codes.
#pragma once

#include <map>
#include <string>

#include "qdrt/core/QDResult.h"

namespace endpoint::sdk::api::types {

class IDictionaryAdapter {
public:
    // In name order: names compared byte by byte, a shorter name first on a common prefix.
    using Entries = std::map<std::string, std::string>;

    virtual ~IDictionaryAdapter() = default;

    // Stores or replaces the value of name.
    virtual QDResult set(const std::string& name, const std::string& value) = 0;
    // 2008 "No entry found for name" when there is none.
    virtual QDResult remove(const std::string& name) = 0;
    // 2008 "No entry found for name" when there is none; value is then unchanged.
    virtual QDResult get(const std::string& name, std::string& value) const = 0;
    // A copy of every entry.
    virtual QDResult getAll(Entries& entries) const = 0;
};

}  // namespace endpoint::sdk::api::types
