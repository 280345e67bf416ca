#include "app/telemetry/InfoPropertyList.h"

#include <glib.h>

#include <cstring>
#include <utility>

namespace app::telemetry {

namespace {

// Where the parser stands: the element path plist > dict > entry is all that is read.
constexpr int kPlistEntryDepth = 3;

// The parser's state between GMarkup's callbacks.
struct PlistReading {
    std::map<std::string, std::string>* texts = nullptr;
    int depth = 0;                   // elements open now
    bool isPropertyList = false;     // the root is "plist" and its first element a "dict"
    bool sawDictionary = false;      // the root's first element came
    bool inDictionary = false;       // inside that element, when it is the "dict"
    std::optional<std::string> key;  // the key whose value comes next
    std::string collected;           // text of the entry element open now
    const char* entry = nullptr;     // "key" or "string" while one is open at kPlistEntryDepth, else null
};

void onPlistElementStart(GMarkupParseContext*, const gchar* name, const gchar**, const gchar**, gpointer data,
                         GError**) {
    auto* reading = static_cast<PlistReading*>(data);
    ++reading->depth;
    if (reading->depth == 1) {
        reading->isPropertyList = std::strcmp(name, "plist") == 0;
    } else if (reading->depth == 2 && !reading->sawDictionary) {
        reading->sawDictionary = true;
        reading->isPropertyList = reading->isPropertyList && std::strcmp(name, "dict") == 0;
        reading->inDictionary = reading->isPropertyList;
    } else if (reading->depth == kPlistEntryDepth && reading->inDictionary) {
        reading->collected.clear();
        if (std::strcmp(name, "key") == 0) {
            reading->entry = "key";
        } else if (std::strcmp(name, "string") == 0 && reading->key) {
            reading->entry = "string";
        } else {
            // A value of another kind: its key has no text.
            reading->key.reset();
        }
    }
}

void onPlistElementEnd(GMarkupParseContext*, const gchar*, gpointer data, GError**) {
    auto* reading = static_cast<PlistReading*>(data);
    if (reading->depth == kPlistEntryDepth && reading->entry != nullptr) {
        if (std::strcmp(reading->entry, "key") == 0) {
            reading->key = std::move(reading->collected);
        } else {
            (*reading->texts)[*reading->key] = std::move(reading->collected);
            reading->key.reset();
        }
        reading->entry = nullptr;
    }
    if (reading->depth == kPlistEntryDepth - 1) {
        reading->inDictionary = false;
    }
    --reading->depth;
}

void onPlistText(GMarkupParseContext*, const gchar* text, gsize length, gpointer data, GError**) {
    auto* reading = static_cast<PlistReading*>(data);
    if (reading->depth == kPlistEntryDepth && reading->entry != nullptr) {
        reading->collected.append(text, length);
    }
}

}  // namespace

std::optional<InfoPropertyList> InfoPropertyList::parse(std::string_view text) {
    static const GMarkupParser kParser = {&onPlistElementStart, &onPlistElementEnd, &onPlistText, nullptr,
                                          nullptr};
    if (text.empty()) {
        return std::nullopt;
    }
    InfoPropertyList list;
    PlistReading reading;
    reading.texts = &list.texts_;
    GMarkupParseContext* context = g_markup_parse_context_new(
        &kParser,
        static_cast<GMarkupParseFlags>(G_MARKUP_TREAT_CDATA_AS_TEXT | G_MARKUP_PREFIX_ERROR_POSITION),
        &reading, nullptr);
    GError* error = nullptr;
    const bool parsed =
        g_markup_parse_context_parse(context, text.data(), static_cast<gssize>(text.size()), &error) &&
        g_markup_parse_context_end_parse(context, &error);
    g_markup_parse_context_free(context);
    g_clear_error(&error);
    if (!parsed || !reading.isPropertyList || !reading.sawDictionary) {
        return std::nullopt;
    }
    return list;
}

std::optional<std::string> InfoPropertyList::text(const std::string& key) const {
    const auto entry = texts_.find(key);
    return entry != texts_.end() ? std::optional<std::string>(entry->second) : std::nullopt;
}

}  // namespace app::telemetry
