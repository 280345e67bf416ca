#include "endpoint/http/HttpHeaders.h"

#include <utility>
#include <vector>

#include "endpoint/sdk/api/types/Collection.h"
#include "endpoint/sdk/api/types/DictionaryTranslator.h"
#include "endpoint/sdk/api/types/ResultCodeMapping.h"
#include "endpoint/sdk/api/types/StringTranslator.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/strings/QDString.h"

namespace endpoint::http {

namespace {

using sdk::api::types::mapToRCode;

// name as text into out: 2000, 2005 for null, or the conversion's public code.
vantor::RCode textOf(const char* name, QDString& out) {
    if (name == nullptr) {
        return mapToRCode(QDError::eBadParameter);
    }
    return mapToRCode(out.assign(name).getCode());
}

// A new public text of value's plain form (a secure value reads "(secure)"), one reference.
vantor::types::IString* stringOf(const QDString& value) {
    return sdk::api::types::makeRetained<sdk::api::types::StringTranslator>(value.toStdString());
}

}  // namespace

vantor::RCode HttpHeaders::addHeader(const char* name, const char* value) {
    return append(list_, name, value);
}

vantor::RCode HttpHeaders::removeNamedHeaders(const char* name) {
    QDString text;
    if (const vantor::RCode code = textOf(name, text); code != vantor::kRCodeSuccess) {
        return code;
    }
    const size_t before = list_.size();
    list_.remove_if(
        [&](const comm::http::HttpHeaderList::value_type& header) { return header.name == text; });
    return list_.size() == before ? mapToRCode(QDError::eNotFound) : vantor::kRCodeSuccess;
}

vantor::RCode HttpHeaders::getFirstNamedHeader(const char* name, vantor::types::IString*& value) {
    value = nullptr;
    QDString text;
    if (const vantor::RCode code = textOf(name, text); code != vantor::kRCodeSuccess) {
        return code;
    }
    for (const auto& header : list_) {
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
    std::vector<const QDString*> found;
    for (const auto& header : list_) {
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
    collection->retain();
    values = collection.get();
    return vantor::kRCodeSuccess;
}

vantor::RCode HttpHeaders::getAllHeaders(vantor::types::ICollection<vantor::types::IEntry>*& headers) {
    return entriesOf(list_, headers);
}

vantor::RCode HttpHeaders::append(comm::http::HttpHeaderList& list, const char* name, const char* value) {
    if (name == nullptr || value == nullptr) {
        return mapToRCode(QDError::eBadParameter);
    }
    QDString nameText;
    if (const vantor::RCode code = textOf(name, nameText); code != vantor::kRCodeSuccess) {
        return code;
    }
    if (nameText.isEmpty() == QDStatus::eYes) {
        return mapToRCode(QDError::eBadParameter);
    }
    QDString valueText;
    if (const vantor::RCode code = textOf(value, valueText); code != vantor::kRCodeSuccess) {
        return code;
    }
    list.push_back({std::move(nameText), std::move(valueText)});
    return vantor::kRCodeSuccess;
}

vantor::RCode HttpHeaders::entriesOf(const comm::http::HttpHeaderList& list,
                                     vantor::types::ICollection<vantor::types::IEntry>*& headers) {
    vantor::types::RefPtr<vantor::types::IDictionary> dictionary;
    if (const vantor::RCode code = sdk::api::types::createDictionary(dictionary.ref());
        code != vantor::kRCodeSuccess) {
        return code;
    }
    // One entry per name: a later value replaces an earlier one.
    for (const auto& header : list) {
        const vantor::RCode code =
            dictionary->set(header.name.toStdString().c_str(), header.value.toStdString().c_str());
        if (code != vantor::kRCodeSuccess) {
            return code;
        }
    }
    headers = nullptr;
    return dictionary->getEntries(headers);
}

vantor::RCode HttpHeaders::copyOf(const comm::http::HttpHeaderList& list,
                                  vantor::http::IHttpHeaders*& headers) {
    HttpHeaders* const copy = sdk::api::types::makeRetained<HttpHeaders>(list);
    if (copy == nullptr) {
        return mapToRCode(QDError::eNoMemory);
    }
    headers = copy;
    return vantor::kRCodeSuccess;
}

}  // namespace endpoint::http
