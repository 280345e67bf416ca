/*
 * Wraps a public header list for the binding. Each method checks the host's optional arguments,
 * calls the list inside bindingCall, and turns the returned strings and collections into standard
 * strings and vectors. A missing name or value stores kRCodeInvalidParameter without touching the
 * list. A failing public call reports through succeeded and yields false or an empty result. wrap
 * builds the object through makeOver, which is given kMissing as the text for a null handle.
 */
#include "vantor/objc/VTRHttpHeadersImpl.h"

#include <utility>

#include "vantor/objc/BindingCall.h"
#include "vantor/objc/BindingValues.h"
#include "vantor/objc/ErrorOut.h"
#include "vantor/objc/ObjectMaking.h"

namespace vantor::objc {

using vantor::types::RefPtr;

VTRHttpHeadersImpl::VTRHttpHeadersImpl(RefPtr<vantor::http::IHttpHeaders> httpHeaders)
    : _httpHeaders(std::move(httpHeaders)) {}

bool VTRHttpHeadersImpl::addHeader(const std::optional<std::string>& name,
                                   const std::optional<std::string>& value, std::shared_ptr<Error>* error) {
    return bindingCall<bool>("VTRHttpHeaders::addHeader", error, [&] {
        // Both parts are required; if either is missing, the whole add is refused.
        if (!name.has_value() || !value.has_value()) {
            storeError(error, kRCodeInvalidParameter);
            return false;
        }
        return succeeded(_httpHeaders->addHeader(name->c_str(), value->c_str()), error);
    });
}

bool VTRHttpHeadersImpl::removeNamedHeaders(const std::optional<std::string>& name,
                                            std::shared_ptr<Error>* error) {
    return bindingCall<bool>("VTRHttpHeaders::removeNamedHeaders", error, [&] {
        if (!name.has_value()) {
            storeError(error, kRCodeInvalidParameter);
            return false;
        }
        return succeeded(_httpHeaders->removeNamedHeaders(name->c_str()), error);
    });
}

std::optional<std::string> VTRHttpHeadersImpl::getFirstNamedHeader(const std::optional<std::string>& name,
                                                                   std::shared_ptr<Error>* error) {
    return bindingCall<std::optional<std::string>>("VTRHttpHeaders::getFirstNamedHeader", error, [&] {
        std::optional<std::string> value;
        if (!name.has_value()) {
            storeError(error, kRCodeInvalidParameter);
            return value;
        }
        RefPtr<vantor::types::IString> found;
        if (succeeded(_httpHeaders->getFirstNamedHeader(name->c_str(), found.ref()), error)) {
            // Read only after success; on failure value stays empty.
            value = textOf(found->c_str());
        }
        return value;
    });
}

std::vector<std::string> VTRHttpHeadersImpl::getAllNamedHeaders(const std::optional<std::string>& name,
                                                                std::shared_ptr<Error>* error) {
    return bindingCall<std::vector<std::string>>("VTRHttpHeaders::getAllNamedHeaders", error, [&] {
        std::vector<std::string> values;
        if (!name.has_value()) {
            storeError(error, kRCodeInvalidParameter);
            return values;
        }
        RefPtr<vantor::types::ICollection<vantor::types::IString>> found;
        if (!succeeded(_httpHeaders->getAllNamedHeaders(name->c_str(), found.ref()), error)) {
            return values;
        }
        for (size_t index = 0; index < found->count(); ++index) {
            RefPtr<vantor::types::IString> value;
            // A failing item drops the values read so far, so the host gets either the whole list
            // or none.
            if (!succeeded(found->getItem(index, value.ref()), error)) {
                return std::vector<std::string>();
            }
            // A null item becomes an empty string, so the positions still match the collection's.
            values.emplace_back(value.get() != nullptr ? value->c_str() : "");
        }
        return values;
    });
}

std::vector<std::shared_ptr<VTRHttpHeaderPair>> VTRHttpHeadersImpl::getAllHeaders(
    std::shared_ptr<Error>* error) {
    using Pairs = std::vector<std::shared_ptr<VTRHttpHeaderPair>>;
    return bindingCall<Pairs>("VTRHttpHeaders::getAllHeaders", error, [&] {
        Pairs pairs;
        RefPtr<vantor::types::ICollection<vantor::types::IEntry>> entries;
        if (!succeeded(_httpHeaders->getAllHeaders(entries.ref()), error)) {
            return pairs;
        }
        for (size_t index = 0; index < entries->count(); ++index) {
            RefPtr<vantor::types::IEntry> entry;
            RefPtr<vantor::types::IString> name;
            RefPtr<vantor::types::IString> value;
            // The three calls short-circuit in order, so the name is read only after getItem
            // succeeded, and the value only after the name.
            if (!succeeded(entries->getItem(index, entry.ref()), error) ||
                !succeeded(entry->getName(name.ref()), error) ||
                !succeeded(entry->getValue(value.ref()), error)) {
                // Any failure drops every pair built so far instead of returning part of the list.
                return Pairs();
            }
            pairs.push_back(
                std::make_shared<VTRHttpHeaderPair>(textOf(name->c_str()), textOf(value->c_str())));
        }
        return pairs;
    });
}

std::shared_ptr<VTRHttpHeaders> VTRHttpHeadersImpl::wrap(RefPtr<vantor::http::IHttpHeaders> headers,
                                                         std::shared_ptr<Error>* error) {
    std::shared_ptr<VTRHttpHeadersImpl> made;
    // The boolean from succeeded is discarded; that call only fills the error slot. The caller
    // gets made, which is filled by makeOver.
    static_cast<void>(succeeded(makeOver(made, std::move(headers), kMissing), error));
    return made;
}

}  // namespace vantor::objc
