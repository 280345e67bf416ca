// An ordered list of texts, the value kind the settings store keeps as one string. Two serial forms:
//   text form: every item followed by "\n", then one more "\n" (the empty list is "\n");
//   byte form: every item's UTF-8 bytes followed by a zero byte, then one more zero byte (the empty
//   list is the single zero byte).
// Items must hold no "\n" to survive the text form. A plain value; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

class QDMemBlock;

class QDRegMultiString {
public:
    const std::list<QDString>& getItems() const { return items_; }
    void addItem(const QDString& item) { items_.push_back(item); }
    void clear() { items_.clear(); }
    bool operator==(const QDRegMultiString& other) const { return items_ == other.items_; }
    bool operator!=(const QDRegMultiString& other) const { return !(*this == other); }

    // Reads the text form: an empty text gives the empty list; a text that does not end with "\n" gives
    // 2017 (QDError::eBadFormat) and leaves the list as it was. Otherwise the final "\n" is dropped and
    // the rest cut at every "\n" into items until nothing is left, so "a\n\n" reads as the one item a.
    QDResult setText(const QDString& text);
    // Appends the text form to out; 2000.
    QDResult getText(QDString& out) const;

    // Read the byte form: 2002 for null data; 2017 for no bytes, one byte that is not zero, or two or
    // more that do not end with two zero bytes; the list is then as it was. Otherwise items are read up
    // to each zero byte until the place reached lies beyond size - 2, so 00 00 is the one empty item.
    QDResult setBytes(const uint8_t* data, size_t size);
    QDResult setBlock(const QDMemBlock& block);
    // At least two bytes, the last two of them zero.
    static bool isValidBytes(const uint8_t* data, size_t size);

    // The size of the byte form: 1 + the sum of (item length + 1).
    size_t getByteCount() const;
    // Writes the byte form to buffer: 2021 (QDError::ePreconditionFailed) for a null buffer or a size
    // below getByteCount. A buffer larger than needed is logged at the debug level.
    QDResult get(uint8_t* buffer, size_t size) const;
    // out sized to getByteCount (its failure handed up) and filled with the byte form.
    QDResult getBlock(QDMemBlock& out) const;

private:
    std::list<QDString> items_;
};
