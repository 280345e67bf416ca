#include "endpoint/http/HttpHeaderPack.h"

#include <cstring>
#include <new>

#include "endpoint/sdk/api/types/ResultCodeMapping.h"
#include "qdrt/memory/QDSecureWipe.h"

namespace endpoint::http {

namespace {

using sdk::api::types::mapToRCode;

// Copies text and a NUL to at; the place after them.
char* putText(char* at, const QDString& text) {
    const size_t length = text.getLength();
    std::memcpy(at, text.c_str(), length);
    at[length] = '\0';
    return at + length + 1;
}

// The text at (up to its NUL) into out, secure when secure; advances at past the NUL. 2000, or the
// assignment's public code.
vantor::RCode unpackText(const char*& at, bool secure, QDString& out) {
    // Flagged first, so that the buffer holding a secret is wiped whatever happens to it.
    out.setSecure(secure);
    const vantor::RCode code = mapToRCode(out.assign(at).getCode());
    at += out.getLength() + 1;
    return code;
}

}  // namespace

HttpHeaderPack::HttpHeaderPack(const comm::http::HttpHeaderList& list) : count_(list.size()) {
    bool secure = false;
    for (const auto& header : list) {
        size_ += header.name.getLength() + header.value.getLength() + 2;
        secure = secure || header.name.isSecure() || header.value.isSecure();
    }
    if (secure) {
        secure_.reserve(2 * count_);
        for (const auto& header : list) {
            secure_.push_back(header.name.isSecure());
            secure_.push_back(header.value.isSecure());
        }
    }
    if (size_ == 0) {
        return;
    }
    // The block's one allocation, at its final size: a secret must not be left behind in a block
    // it outgrew.
    text_.reset(new char[size_]);
    char* at = text_.get();
    for (const auto& header : list) {
        at = putText(putText(at, header.name), header.value);
    }
}

HttpHeaderPack::~HttpHeaderPack() {
    if (!secure_.empty()) {
        qdSecureWipe(text_.get(), size_);
    }
}

vantor::RCode HttpHeaderPack::unpack(comm::http::HttpHeaderList& list) const {
    list.clear();
    const char* at = text_.get();
    for (size_t i = 0; i < count_; ++i) {
        try {
            list.emplace_back();
        } catch (const std::bad_alloc&) {
            return mapToRCode(QDError::eNoMemory);
        }
        comm::http::HttpHeaderList::value_type& header = list.back();
        const bool secure = !secure_.empty();
        vantor::RCode code = unpackText(at, secure && secure_[2 * i], header.name);
        if (code == vantor::kRCodeSuccess) {
            code = unpackText(at, secure && secure_[2 * i + 1], header.value);
        }
        if (code != vantor::kRCodeSuccess) {
            list.pop_back();
            return code;
        }
    }
    return vantor::kRCodeSuccess;
}

}  // namespace endpoint::http
