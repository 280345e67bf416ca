// The layer between QDNarrowStringBase and one narrow string class, written once for both: the
// operations whose steps are shared while the details come from the class itself. Derived
// supplies, and makes this template a friend to reach them:
//   kClassName                     its name, for "<name> was already locked in %s";
//   wholeCharacterSize(size)       the buffer size that keeps whole the character holding the last
//                                  byte a buffer of size bytes would keep;
//   wideToNarrowSize(text)         the bytes wide text takes in its encoding, terminator included;
//   wideToNarrow(out, text, size)  that conversion, terminator included.
// Adds no virtual operations.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/strings/QDNarrowStringBase.h"

template <typename Derived>
class QDNarrowStringTemplate : public QDNarrowStringBase {
public:
    using QDNarrowStringBase::assign;

    QDResult setNumBytesAllocated(size_t size, char fill) override {
        if (locked != 0) {
            return lockedFailure(Derived::kClassName, QD_LOCATION_TEXT);
        }
        if (size == npos) {
            return QDResult(QDError::eBadParameter, "Negative length in %s", QD_LOCATION_TEXT);
        }
        if (size <= 1) {
            _free();
            return QDError::eNoError;
        }
        if (size - 1 < _numBytesUsed) {
            size = derived().wholeCharacterSize(size);
        }
        reallocate(size, fill);
        return QDError::eNoError;
    }

    QDResult assign(const wchar_t* text) override {
        if (locked != 0) {
            return lockedFailure(Derived::kClassName, QD_LOCATION_TEXT);
        }
        if (text == nullptr) {
            return QD_ERROR_RETURNED(QDError::eNullPointer);
        }
        const size_t size = Derived::wideToNarrowSize(text);
        char* buffer = getWritableBuffer(size);
        if (numBytesAllocated < size) {
            unlock();
            return QD_ERROR_RETURNED(QDError::eNoMemory);
        }
        Derived::wideToNarrow(buffer, text, size);
        releaseWritableBuffer(npos);
        return QDError::eNoError;
    }

    // "(secure)" for a secure string, else a copy of the text.
    std::string toStdString() const {
        return secure != 0 ? std::string("(secure)") : std::string(data, _numBytesUsed);
    }

protected:
    QDNarrowStringTemplate() noexcept = default;

    // The copy construction of Derived: the other's text and flag.
    void copyFrom(const Derived& other) { _constructorImpl(other, -1); }
    // The move construction of Derived: takes the other's buffer, flag and lock (a writable buffer
    // that is out now belongs to this string), leaving the other empty and unlocked.
    void moveFrom(Derived& other) noexcept {
        if (other.data != &other.inlineByte) {
            data = std::exchange(other.data, &other.inlineByte);
            numBytesAllocated = std::exchange(other.numBytesAllocated, 1);
            _numBytesUsed = std::exchange(other._numBytesUsed, 0);
            numChars = std::exchange(other.numChars, 0);
        }
        secure = other.secure;
        locked = std::exchange(other.locked, 0);
    }
    // The assignment of Derived: the other's text, then its flag.
    Derived& assignFrom(const Derived& other) {
        if (&other != this) {
            QDNarrowStringBase::assign(other);
            takeSecureFlag(other.secure != 0);
        }
        return derived();
    }
    // The assignment of a standard-library string: its bytes up to its size or its first NUL;
    // clears the flag.
    Derived& assignFrom(const std::string& text) {
        qdReportResultIfError(3, _assign(text.c_str(), text.size(), npos), QD_LOCATION);
        takeSecureFlag(false);
        return derived();
    }

private:
    Derived& derived() { return static_cast<Derived&>(*this); }
};
