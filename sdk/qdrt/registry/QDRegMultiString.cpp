/*
 * Converts the list to and from its two serial forms. setText and setBytes parse into a local list
 * and swap it in only after every item is built, so any failure leaves items_ as it was. getText,
 * get and getBlock write the list out, and getByteCount sizes the byte form for get and getBlock.
 */
#include "qdrt/registry/QDRegMultiString.h"

#include <cstring>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/memory/QDMemBlock.h"

QDResult QDRegMultiString::setText(const QDString& text) {
    if (text.isEmpty() == QDStatus::eYes) {
        items_.clear();
        return QDError::eNoError;
    }
    if (text.endsWith("\n") != QDStatus::eYes) {
        return QDError::eBadFormat;
    }
    std::list<QDString> items;
    const char* rest = text.c_str();
    // end points at the closing "\n", so the loop never treats it as a separator; for the text
    // "\n", end equals rest and the list comes out empty.
    const char* end = rest + text.getLength() - 1;
    while (rest < end) {
        const char* lineFeed =
            static_cast<const char*>(std::memchr(rest, '\n', static_cast<size_t>(end - rest)));
        // With no further "\n" before end, the last item runs up to end: in "a\nb\n", a is cut at
        // the first "\n", then b takes the remaining "b".
        const char* itemEnd = lineFeed == nullptr ? end : lineFeed;
        QDString item;
        QD_RETURN_IF_ERROR(item.assign(rest, static_cast<size_t>(itemEnd - rest)));
        items.push_back(item);
        rest = lineFeed == nullptr ? end : lineFeed + 1;
    }
    items_.swap(items);
    return QDError::eNoError;
}

QDResult QDRegMultiString::getText(QDString& out) const {
    for (const QDString& item : items_) {
        QD_RETURN_IF_ERROR(out.append(item));
        QD_RETURN_IF_ERROR(out.append("\n"));
    }
    // This is the extra closing "\n". An append failure earlier is handed up, and out then keeps
    // whatever was already appended.
    QD_RETURN_IF_ERROR(out.append("\n"));
    return QDError::eNoError;
}

QDResult QDRegMultiString::setBytes(const uint8_t* data, size_t size) {
    if (data == nullptr) {
        return QDError::eNullPointer;
    }
    // A single zero byte is the empty list; it passes this check and skips the loop below.
    if (size == 0 || (size == 1 && data[0] != 0) || (size >= 2 && !isValidBytes(data, size))) {
        return QDError::eBadFormat;
    }
    std::list<QDString> items;
    if (size >= 2) {
        const auto* text = reinterpret_cast<const char*>(data);
        // Trace "a\0\0" with size 3: place 0 reads a and moves to 2, which lies beyond size - 2 =
        // 1, so the loop stops with one item.
        for (size_t place = 0; place <= size - 2;) {
            // The final zero bytes guarantee a zero within the block.
            const size_t length = std::strlen(text + place);
            QDString item;
            QD_RETURN_IF_ERROR(item.assign(text + place, length));
            items.push_back(item);
            place += length + 1;
        }
    }
    items_.swap(items);
    return QDError::eNoError;
}

QDResult QDRegMultiString::setBlock(const QDMemBlock& block) {
    return setBytes(block.getData(), block.getSize());
}

bool QDRegMultiString::isValidBytes(const uint8_t* data, size_t size) {
    return data != nullptr && size >= 2 && data[size - 1] == 0 && data[size - 2] == 0;
}

size_t QDRegMultiString::getByteCount() const {
    size_t count = 1;
    for (const QDString& item : items_) {
        count += item.getLength() + 1;
    }
    return count;
}

QDResult QDRegMultiString::get(uint8_t* buffer, size_t size) const {
    // The check comes before any write, so a buffer that is too short is left untouched.
    if (buffer == nullptr || size < getByteCount()) {
        return QDError::ePreconditionFailed;
    }
    size_t written = 0;
    for (const QDString& item : items_) {
        const size_t length = item.getLength() + 1;
        // The length counts the item's terminating zero, which c_str provides, so each item's
        // separator is copied along with its bytes.
        std::memcpy(buffer + written, item.c_str(), length);
        written += length;
    }
    buffer[written++] = 0;
    if (written < size) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr,
                      "%s - Byte count copied does not match bytes allocated (%d of %zu bytes).",
                      "QDResultCode QDRegMultiString::get(const uint8 *, size_t) const",
                      static_cast<int>(written), size);
    }
    return QDError::eNoError;
}

QDResult QDRegMultiString::getBlock(QDMemBlock& out) const {
    const size_t count = getByteCount();
    QD_RETURN_IF_ERROR(out.setSize(count));
    // The block is exactly getByteCount bytes, so get finds no spare room and logs nothing.
    return get(out.getData(), count);
}
