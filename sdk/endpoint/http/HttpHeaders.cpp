/*
 * Implements the public header operations over the session layer's list. Reads go through
 * getHeaderList, which answers with the shared list while one is held; each change first calls
 * own, which copies a shared list into list_, so a list shared with other objects is never
 * altered. Caller names are converted by textOf and matched with QDString equality, so case
 * matters. Every text handed out is built from plainOf, so a secure text reads "(secure)".
 * Collections are held in a RefPtr while filled and retained once more just before they are handed
 * out.
 */
#include "endpoint/http/HttpHeaders.h"

#include <algorithm>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "endpoint/sdk/api/types/Collection.h"
#include "endpoint/sdk/api/types/EntryTranslator.h"
#include "endpoint/sdk/api/types/ResultCodeMapping.h"
#include "endpoint/sdk/api/types/StringTranslator.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/strings/QDString.h"

namespace endpoint::http {

namespace {

using sdk::api::types::mapToRCode;

// name as text into out: 2000, 2005 for null, or the conversion's public code.
vantor::RCode textOf(const char* name, QDString& out) {
    // Null is refused here as 2005, so a caller that converts the name first never reaches its
    // list with one.
    if (name == nullptr) {
        return mapToRCode(QDError::eBadParameter);
    }
    return mapToRCode(out.assign(name).getCode());
}

// The plain form of text, as toStdString gives it (a secure text reads "(secure)"), without a copy.
std::string_view plainOf(const QDString& text) {
    // The view points into text's own buffer, so it holds only while that text lives unchanged;
    // entriesOf relies on this while it sorts pointers into the list.
    return text.isSecure() ? std::string_view("(secure)") : std::string_view(text.c_str(), text.getLength());
}

// A new public text of value's plain form, one reference.
vantor::types::IString* stringOf(const QDString& value) {
    // Callers treat a null result as out of memory and answer 2004.
    return sdk::api::types::makeRetained<sdk::api::types::StringTranslator>(std::string(plainOf(value)));
}

}  // namespace

vantor::RCode HttpHeaders::addHeader(const char* name, const char* value) {
    // own runs before append checks the arguments, so even a refused pair leaves this object
    // holding its own copy of a shared list.
    if (const vantor::RCode code = own(); code != vantor::kRCodeSuccess) {
        return code;
    }
    return append(list_, name, value);
}

vantor::RCode HttpHeaders::removeNamedHeaders(const char* name) {
    QDString text;
    // The name is converted before own, so a null name is refused without copying a shared list.
    if (const vantor::RCode code = textOf(name, text); code != vantor::kRCodeSuccess) {
        return code;
    }
    if (const vantor::RCode code = own(); code != vantor::kRCodeSuccess) {
        return code;
    }
    const size_t before = list_.size();
    list_.remove_if(
        [&](const comm::http::HttpHeaderList::value_type& header) { return header.name == text; });
    // Comparing sizes tells whether any pair matched: when none was removed, as on a second
    // removal of the same name, the answer is 2008.
    return list_.size() == before ? mapToRCode(QDError::eNotFound) : vantor::kRCodeSuccess;
}

vantor::RCode HttpHeaders::getFirstNamedHeader(const char* name, vantor::types::IString*& value) {
    // Nulled first, so every failure, a null name included, leaves the caller no stale pointer.
    value = nullptr;
    QDString text;
    if (const vantor::RCode code = textOf(name, text); code != vantor::kRCodeSuccess) {
        return code;
    }
    for (const auto& header : getHeaderList()) {
        // Only the earliest pair in list order counts: with b=first then b=second, the answer is
        // first.
        if (header.name == text) {
            value = stringOf(header.value);
            return value != nullptr ? vantor::kRCodeSuccess : mapToRCode(QDError::eNoMemory);
        }
    }
    return mapToRCode(QDError::eNotFound);
}

vantor::RCode HttpHeaders::getAllNamedHeaders(const char* name,
                                              vantor::types::ICollection<vantor::types::IString>*& values) {
    values = nullptr;
    QDString text;
    if (const vantor::RCode code = textOf(name, text); code != vantor::kRCodeSuccess) {
        return code;
    }
    // Pointers into the current list are gathered first, so the collection can be made at its
    // exact size; nothing changes the list during the call, so they stay valid.
    std::vector<const QDString*> found;
    for (const auto& header : getHeaderList()) {
        if (header.name == text) {
            found.push_back(&header.value);
        }
    }
    if (found.empty()) {
        return mapToRCode(QDError::eNotFound);
    }
    vantor::types::RefPtr<sdk::api::types::Collection<vantor::types::IString>> collection;
    collection.ref() =
        sdk::api::types::makeRetained<sdk::api::types::Collection<vantor::types::IString>>(found.size());
    if (!collection) {
        return mapToRCode(QDError::eNoMemory);
    }
    // An early return in this loop leaves values null; the partly filled collection never reaches
    // the caller.
    for (size_t i = 0; i < found.size(); ++i) {
        vantor::types::RefPtr<vantor::types::IString> item;
        item.ref() = stringOf(*found[i]);
        if (!item) {
            return mapToRCode(QDError::eNoMemory);
        }
        if (const vantor::RCode code = collection->setItem(i, item.get()); code != vantor::kRCodeSuccess) {
            return code;
        }
    }
    // This extra retain is the one reference the caller receives through values.
    collection->retain();
    values = collection.get();
    return vantor::kRCodeSuccess;
}

vantor::RCode HttpHeaders::getAllHeaders(vantor::types::ICollection<vantor::types::IEntry>*& headers) {
    return entriesOf(getHeaderList(), headers);
}

vantor::RCode HttpHeaders::append(comm::http::HttpHeaderList& list, const char* name, const char* value) {
    // Only an empty name is refused; an empty value is accepted. Both null cases answer 2005.
    if (name == nullptr || value == nullptr || *name == '\0') {
        return mapToRCode(QDError::eBadParameter);
    }
    // The texts go straight into the new pair, which goes again when one cannot be converted.
    try {
        list.emplace_back();
    } catch (const std::bad_alloc&) {
        return mapToRCode(QDError::eNoMemory);
    }
    comm::http::HttpHeaderList::value_type& header = list.back();
    vantor::RCode code = textOf(name, header.name);
    if (code == vantor::kRCodeSuccess) {
        code = textOf(value, header.value);
    }
    if (code != vantor::kRCodeSuccess) {
        // Taking away the half-filled pair leaves the list as it was before the call.
        list.pop_back();
    }
    return code;
}

vantor::RCode HttpHeaders::entriesOf(const comm::http::HttpHeaderList& list,
                                     vantor::types::ICollection<vantor::types::IEntry>*& headers) {
    using Header = comm::http::HttpHeaderList::value_type;
    headers = nullptr;
    try {
        // What a public dictionary filled with the plain pairs in list order would hand out: one entry
        // per name, a later value replacing an earlier one, in byte order of the names (unsigned, a
        // shorter name first on a common prefix); built without the dictionary's copies.
        std::vector<const Header*> order;
        order.reserve(list.size());
        for (const auto& header : list) {
            order.push_back(&header);
        }
        const auto before = [](const Header* left, const Header* right) {
            return plainOf(left->name) < plainOf(right->name);
        };
        // The stable sort keeps pairs of one name in list order, so the last of each run is the
        // latest in the list. With ab=1, a=2, B=3 the order is B, a, ab, since 0x42 is below 0x61
        // and a prefix comes first.
        std::stable_sort(order.begin(), order.end(), before);
        // The last of each run of equal names wins; the winners move to the front.
        size_t kept = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            // A pointer is kept when it is the last or the next name is greater, that is, when it
            // ends its run; writing at kept never passes i. With x=1, y=2, x=3, y=4, x=5 the
            // sorted x1, x3, x5, y2, y4 keeps x5 and y4. Secure names all read "(secure)", so they
            // sort and merge as that one name.
            if (i + 1 == order.size() || before(order[i], order[i + 1])) {
                order[kept++] = order[i];
            }
        }
        vantor::types::RefPtr<sdk::api::types::Collection<vantor::types::IEntry>> entries;
        entries.ref() =
            sdk::api::types::makeRetained<sdk::api::types::Collection<vantor::types::IEntry>>(kept);
        if (!entries) {
            return mapToRCode(QDError::eNoMemory);
        }
        for (size_t i = 0; i < kept; ++i) {
            vantor::types::RefPtr<vantor::types::IEntry> entry;
            entry.ref() = sdk::api::types::makeRetained<sdk::api::types::EntryTranslator>(
                std::string(plainOf(order[i]->name)), std::string(plainOf(order[i]->value)));
            if (!entry) {
                return mapToRCode(QDError::eNoMemory);
            }
            if (const vantor::RCode code = entries->setItem(i, entry.get()); code != vantor::kRCodeSuccess) {
                return code;
            }
        }
        entries->retain();
        headers = entries.get();
        return vantor::kRCodeSuccess;
    } catch (const std::bad_alloc&) {
        return mapToRCode(QDError::eNoMemory);
    }
}

vantor::RCode HttpHeaders::copyOf(const comm::http::HttpHeaderList& list,
                                  vantor::http::IHttpHeaders*& headers) {
    HttpHeaders* const copy = sdk::api::types::makeRetained<HttpHeaders>(list);
    if (copy == nullptr) {
        return mapToRCode(QDError::eNoMemory);
    }
    // headers is set only on success; on failure it is left as the caller had it.
    headers = copy;
    return vantor::kRCodeSuccess;
}

vantor::RCode HttpHeaders::shareOf(std::shared_ptr<const comm::http::HttpHeaderList> list,
                                   vantor::http::IHttpHeaders*& headers) {
    // The new object takes its own reference to the shared list and reads it until its first
    // change.
    HttpHeaders* const shared = sdk::api::types::makeRetained<HttpHeaders>(std::move(list));
    if (shared == nullptr) {
        return mapToRCode(QDError::eNoMemory);
    }
    headers = shared;
    return vantor::kRCodeSuccess;
}

vantor::RCode HttpHeaders::own() {
    if (shared_ != nullptr) {
        try {
            // The copy is made before shared_ is dropped, so when it fails for memory, reads still
            // go to the shared list.
            list_ = *shared_;
        } catch (const std::bad_alloc&) {
            return mapToRCode(QDError::eNoMemory);
        }
        // From here on getHeaderList answers with list_, and later changes skip the copy.
        shared_.reset();
    }
    return vantor::kRCodeSuccess;
}

}  // namespace endpoint::http
