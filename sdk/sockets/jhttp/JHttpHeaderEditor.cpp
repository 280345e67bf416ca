#include "sockets/jhttp/JHttpHeaderEditor.h"

#include <cstring>

namespace sockets::jhttp {

void JHttpHeaderEditor::setHeaders(const JHttpHeaderList& other) {
    list_ = other;
}

void JHttpHeaderEditor::addHeaders(const JHttpHeaderList& other) {
    // Copied first: other may be this very list, which would otherwise grow while it is walked.
    JHttpHeaderList copies(other);
    list_.splice(list_.end(), copies);
}

void JHttpHeaderEditor::addHeader(const QDString& name, const QDString& value) {
    // Filled in place: a text has no move, so a finished field would be copied into the list.
    JHttpHeader& added = list_.emplace_back();
    added.name = name;
    added.value = value;
}

bool JHttpHeaderEditor::addHeaderIfAbsent(const QDString& name, const QDString& value) {
    if (findHeader(name.c_str()) != list_.end()) {
        return false;
    }
    addHeader(name, value);
    return true;
}

void JHttpHeaderEditor::setHeader(const QDString& name, const QDString& value) {
    auto found = list_.begin();
    while (found != list_.end() && !found->isNamed(name.c_str(), name.getLength())) {
        ++found;
    }
    if (found == list_.end()) {
        addHeader(name, value);
        return;
    }
    // A policy sets its fields on every request, mostly to the values they have already.
    if (found->value.isSecure() != value.isSecure() || found->value.getLength() != value.getLength() ||
        std::memcmp(found->value.c_str(), value.c_str(), value.getLength()) != 0) {
        found->value = value;
    }
    // Later fields are matched against the kept field's name, which equals the argument without
    // case: the argument may be the name of one of the fields removed here.
    const QDString& kept = found->name;
    for (auto it = std::next(found); it != list_.end();) {
        it = it->isNamed(kept.c_str(), kept.getLength()) ? list_.erase(it) : std::next(it);
    }
}

void JHttpHeaderEditor::removeHeader(const QDString& nameArgument) {
    const QDString name(nameArgument);
    list_.remove_if(
        [&name](const JHttpHeader& header) { return header.isNamed(name.c_str(), name.getLength()); });
}

}  // namespace sockets::jhttp
