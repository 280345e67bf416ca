#include "endpoint/http/HttpHeaderPack.h"

#include <cstring>
#include <new>

#include "endpoint/sdk/api/types/ResultCodeMapping.h"
#include "qdrt/memory/QDSecureWipe.h"

namespace endpoint::http {

namespace {

using sdk::api::types::mapToRCode;

// Copies length bytes of text and a NUL to at; the place after them.
char* putText(char* at, const QDString& text, size_t length) {
    std::memcpy(at, text.c_str(), length);
    at[length] = '\0';
    return at + length + 1;
}

// length bytes at text into out, secure when secure; 2000, or the assignment's public code.
vantor::RCode unpackText(const char* text, size_t length, bool secure, QDString& out) {
    // Flagged first, so that the buffer holding a secret is wiped whatever happens to it.
    out.setSecure(secure);
    return mapToRCode(out.assign(text, length).getCode());
}

}  // namespace

HttpHeaderPack::HttpHeaderPack(const comm::http::HttpHeaderList& list) {
    size_t size = 0;
    for (const auto& header : list) {
        size += header.name.getLength() + header.value.getLength() + 2;
    }
    // The block's one allocation, at its final size: a secret must not be left behind in a block
    // it outgrew.
    text_.resize(size);
    fields_.reserve(list.size());
    char* at = text_.data();
    for (const auto& header : list) {
        const Field field{header.name.getLength(), header.value.getLength(), header.name.isSecure(),
                          header.value.isSecure()};
        at = putText(at, header.name, field.nameLength);
        at = putText(at, header.value, field.valueLength);
        fields_.push_back(field);
        secure_ = secure_ || field.nameSecure || field.valueSecure;
    }
}

HttpHeaderPack::~HttpHeaderPack() {
    if (secure_) {
        qdSecureWipe(text_.data(), text_.size());
    }
}

vantor::RCode HttpHeaderPack::unpack(comm::http::HttpHeaderList& list) const {
    list.clear();
    const char* text = text_.data();
    for (const Field& field : fields_) {
        try {
            list.emplace_back();
        } catch (const std::bad_alloc&) {
            return mapToRCode(QDError::eNoMemory);
        }
        comm::http::HttpHeaderList::value_type& header = list.back();
        vantor::RCode code = unpackText(text, field.nameLength, field.nameSecure, header.name);
        text += field.nameLength + 1;
        if (code == vantor::kRCodeSuccess) {
            code = unpackText(text, field.valueLength, field.valueSecure, header.value);
        }
        text += field.valueLength + 1;
        if (code != vantor::kRCodeSuccess) {
            list.pop_back();
            return code;
        }
    }
    return vantor::kRCodeSuccess;
}

}  // namespace endpoint::http
