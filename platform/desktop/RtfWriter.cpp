#include "platform/desktop/RtfWriter.h"

#include <cstdint>
#include <cstdio>

namespace platform::desktop {

namespace {

constexpr char kHead[] =
    "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}}\\f0\\fs24 ";
constexpr char kTail[] = "}";
constexpr uint32_t kReplacement = 0xFFFD;

// The code point starting at text[at], advancing at past it; kReplacement for a byte that does not
// start a well-formed sequence (overlong forms and surrogates included), which is skipped alone.
uint32_t nextCodePoint(const std::string& text, size_t& at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    uint32_t value = 0;
    uint32_t least = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        least = 0x10000;
    } else {
        ++at;
        return kReplacement;
    }
    if (at + length > text.size()) {
        ++at;
        return kReplacement;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return kReplacement;
        }
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++at;
        return kReplacement;
    }
    at += length;
    return value;
}

void appendUnit(std::string& out, uint32_t unit) {
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "\\u%d?", static_cast<int16_t>(static_cast<uint16_t>(unit)));
    out += buffer;
}

void appendCodePoint(std::string& out, uint32_t value) {
    if (value < 0x10000) {
        appendUnit(out, value);
        return;
    }
    const uint32_t offset = value - 0x10000;
    appendUnit(out, 0xD800 + (offset >> 10));
    appendUnit(out, 0xDC00 + (offset & 0x3FF));
}

}  // namespace

std::string RtfWriter::document(const std::string& text) {
    std::string out = kHead;
    size_t at = 0;
    while (at < text.size()) {
        const uint32_t value = nextCodePoint(text, at);
        if (value == '\r' || value == '\n') {
            if (value == '\r' && at < text.size() && text[at] == '\n') {
                ++at;
            }
            out += "\\par ";
        } else if (value == '\t') {
            out += "\\tab ";
        } else if (value == '\\' || value == '{' || value == '}') {
            out += '\\';
            out += static_cast<char>(value);
        } else if (value < 0x20 || value == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof(buffer), "\\'%02x", static_cast<unsigned>(value));
            out += buffer;
        } else if (value < 0x80) {
            out += static_cast<char>(value);
        } else {
            appendCodePoint(out, value);
        }
    }
    out += kTail;
    return out;
}

}  // namespace platform::desktop
