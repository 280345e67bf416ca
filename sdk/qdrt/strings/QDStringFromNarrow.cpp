// The QDString constructors that take a narrow string. A secure narrow string gives a secure
// QDString, so that secrets stay wiped and unprinted on their way through either type.
#include "qdrt/strings/QDAsciiString.h"
#include "qdrt/strings/QDAsciiText.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/strings/QDUTF8String.h"

QDString::QDString(const QDUTF8String& text) : QDString() {
    setSecure(text.isSecure());
    // Silent by design: the constructor has no way to hand a failure on.
    (void)assign(text.c_str(), text.getNumBytesUsed());
}

QDString::QDString(const QDAsciiString& text) : QDString() {
    setSecure(text.isSecure());
    (void)assignFromAscii(text.c_str());
}
