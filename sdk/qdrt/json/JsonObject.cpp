/*
 * Keeps an object's members in one vector sorted by key. find is a binary search (lower_bound),
 * and getMember, setMember and removeMember check the key at its result to tell a hit from an
 * insertion point. Reads and copies hand out data through JsonValueData::share, and writes store
 * the caller's shared data. Equality and ordering walk both sorted lists in step.
 */
#include "qdrt/json/JsonObject.h"

#include <algorithm>
#include <new>
#include <utility>

#include "qdrt/json/IJsonContentHandler.h"

namespace foundation::json {

JsonRef<JsonObject> JsonObject::create() {
    return JsonRef<JsonObject>(new (allocate(nullptr, sizeof(JsonObject))) JsonObject(nullptr, Members()));
}

JsonRef<JsonObject> JsonObject::create(JsonSlab& slab, Members&& initial) {
    // Enforces the slab create's stated precondition at compile time: the object must fit one slab
    // block.
    static_assert(sizeof(JsonObject) <= JsonSlab::kMaxBlockBytes, "an object fits a slab block");
    return JsonRef<JsonObject>(new (allocate(&slab, sizeof(JsonObject)))
                                   JsonObject(&slab, std::move(initial)));
}

JsonRef<JsonObject> JsonObject::copy() const {
    Members shared;
    shared.reserve(members.size());
    // Non-const iteration in a const method relies on members being mutable, since share() may
    // move a member's content into a shared node.
    for (Member& member : members) {
        shared.emplace_back(member.first, JsonValueData::sharing(member.second.share()));
    }
    return JsonRef<JsonObject>(new (allocate(nullptr, sizeof(JsonObject)))
                                   JsonObject(nullptr, std::move(shared)));
}

QDResultCode JsonObject::getMember(const std::string& key, std::shared_ptr<JsonValueData>& out) const {
    // Empty keys are never stored, so they are rejected before any search.
    if (key.empty()) {
        return QDError::eBadParameter;
    }
    const auto found = find(key);
    // lower_bound gives the first key not below the wanted one; with keys "a" and "c", looking up
    // "b" lands on "c", which does not match, so the key is absent.
    if (found == members.end() || found->first != key) {
        return QDError::eNotFound;
    }
    out = found->second.share();
    return QDError::eNoError;
}

void JsonObject::getMemberNames(std::set<std::string>& out) const {
    std::set<std::string> names;
    for (const auto& member : members) {
        // Members are already sorted, so hinting at the end makes each insertion amortized
        // constant.
        names.emplace_hint(names.end(), member.first);
    }
    // Building locally and swapping replaces out's whole content in one step.
    out.swap(names);
}

QDResultCode JsonObject::setMember(const std::string& key, const std::shared_ptr<JsonValueData>& value) {
    if (key.empty()) {
        return QDError::eBadParameter;
    }
    const auto found = find(key);
    if (found != members.end() && found->first == key) {
        found->second = JsonValueData::sharing(value);
    } else {
        // Inserting at the lower_bound position keeps the order: "b" goes before "c" in "a", "c".
        members.emplace(found, key, JsonValueData::sharing(value));
    }
    return QDError::eNoError;
}

QDResultCode JsonObject::removeMember(const std::string& key) {
    if (key.empty()) {
        return QDError::eBadParameter;
    }
    const auto found = find(key);
    if (found == members.end() || found->first != key) {
        // Removal reports a yes/no status, not an error, when nothing matches.
        return QDStatus::eNo;
    }
    members.erase(found);
    return QDStatus::eYes;
}

JsonObject::Members::iterator JsonObject::find(const std::string& key) const {
    return std::lower_bound(
        members.begin(), members.end(), key,
        [](const Member& member, const std::string& wanted) { return member.first < wanted; });
}

void JsonObject::traverse(IJsonContentHandler& handler) const {
    handler.startObject();
    for (const auto& member : members) {
        handler.objectKey(member.first);
        // Members go out in sorted key order, not insertion order.
        member.second.traverse(handler);
    }
    handler.endObject();
}

void JsonObject::wipeStrings() {
    for (auto& member : members) {
        member.second.wipeStrings();
    }
}

bool operator==(const JsonObject& a, const JsonObject& b) {
    // The four-iterator form of std::equal returns false when the sizes differ.
    return std::equal(
        a.members.begin(), a.members.end(), b.members.begin(), b.members.end(),
        [](const auto& x, const auto& y) { return x.first == y.first && x.second == y.second; });
}

bool operator<(const JsonObject& a, const JsonObject& b) {
    return std::lexicographical_compare(a.members.begin(), a.members.end(), b.members.begin(),
                                        b.members.end(), [](const auto& x, const auto& y) {
                                            // A member is below another when its key is below, or
                                            // the keys match and its data is below.
                                            return x.first < y.first ||
                                                   (x.first == y.first && x.second < y.second);
                                        });
}

}  // namespace foundation::json
