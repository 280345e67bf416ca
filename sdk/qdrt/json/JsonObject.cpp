#include "qdrt/json/JsonObject.h"

#include <algorithm>
#include <utility>

#include "qdrt/json/IJsonContentHandler.h"

namespace foundation::json {

JsonObject::JsonObject(const JsonObject& other) {
    for (auto& member : other.members) {
        members.emplace_hint(members.end(), member.first, JsonValueData::sharing(member.second.share()));
    }
}

QDResultCode JsonObject::getMember(const std::string& key, std::shared_ptr<JsonValueData>& out) const {
    if (key.empty()) {
        return QDError::eBadParameter;
    }
    const auto found = members.find(key);
    if (found == members.end()) {
        return QDError::eNotFound;
    }
    out = found->second.share();
    return QDError::eNoError;
}

void JsonObject::getMemberNames(std::set<std::string>& out) const {
    std::set<std::string> names;
    for (const auto& member : members) {
        names.emplace_hint(names.end(), member.first);
    }
    out.swap(names);
}

QDResultCode JsonObject::setMember(const std::string& key, const std::shared_ptr<JsonValueData>& value) {
    if (key.empty()) {
        return QDError::eBadParameter;
    }
    members.insert_or_assign(key, JsonValueData::sharing(value));
    return QDError::eNoError;
}

QDResultCode JsonObject::removeMember(const std::string& key) {
    if (key.empty()) {
        return QDError::eBadParameter;
    }
    return members.erase(key) != 0 ? QDStatus::eYes : QDStatus::eNo;
}

void JsonObject::traverse(IJsonContentHandler& handler) const {
    handler.startObject();
    for (const auto& member : members) {
        handler.objectKey(member.first);
        member.second.traverse(handler);
    }
    handler.endObject();
}

bool operator==(const JsonObject& a, const JsonObject& b) {
    return std::equal(
        a.members.begin(), a.members.end(), b.members.begin(), b.members.end(),
        [](const auto& x, const auto& y) { return x.first == y.first && x.second == y.second; });
}

bool operator<(const JsonObject& a, const JsonObject& b) {
    return std::lexicographical_compare(a.members.begin(), a.members.end(), b.members.begin(),
                                        b.members.end(), [](const auto& x, const auto& y) {
                                            return x.first < y.first ||
                                                   (x.first == y.first && x.second < y.second);
                                        });
}

}  // namespace foundation::json
