// The in-memory store of a public dictionary: an ordered map of names to values, case-sensitive.
// No lock: one thread at a time.
#pragma once

#include "endpoint/sdk/api/types/IDictionaryAdapter.h"

namespace endpoint::sdk::api::types {

class DictionaryAdapter : public IDictionaryAdapter {
public:
    QDResult set(const std::string& name, const std::string& value) override;
    QDResult remove(const std::string& name) override;
    QDResult get(const std::string& name, std::string& value) const override;
    QDResult getAll(Entries& entries) const override;

private:
    Entries entries_;  // std::less<std::string> compares as unsigned bytes, the order hosts see
};

}  // namespace endpoint::sdk::api::types
