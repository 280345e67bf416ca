/*
 * Looks up a printable name for a result code in three steps, returning the first answer found. It
 * first tries the built-in enum names generated from QD_RESULT_CODES, then each registered
 * provider in list order. Next it tries the text of the first range in kQDResultCodeRanges that
 * holds the code, and finally a fixed fallback. Providers live in a singly linked list that grows
 * at its tail pointer, and a static object frees the nodes at exit.
 */
#include "qdrt/core/QDResultCodeName.h"

namespace {

struct ProviderNode {
    QDResultCodeNameProvider provider;
    ProviderNode* next;
};

// Constant-initialised, so the list exists before any static initialiser registers or asks, and
// reads stay safe after the nodes are freed at exit.
ProviderNode* gProviders = nullptr;
// Always the address of the last node's next field, or of gProviders when the list is empty, so
// appending takes one step with no walk.
ProviderNode** gProvidersEnd = &gProviders;

struct ProviderListCleanup {
    ~ProviderListCleanup() {
        while (gProviders != nullptr) {
            ProviderNode* node = gProviders;
            gProviders = node->next;
            delete node;
        }
        // Without this reset the tail would point into a freed node, and a later registration
        // would write through it.
        gProvidersEnd = &gProviders;
    }
} gProviderListCleanup;

const char* builtInName(QDResultCode code) noexcept {
    switch (code) {
// Each QD_RESULT_CODES entry becomes a case returning "category::name"; two entries with the same
// value would not compile, as duplicate case labels are an error.
#define QD_RESULT_CODE_NAME_CASE(category, name, value) \
    case value:                                         \
        return #category "::" #name;
        QD_RESULT_CODES(QD_RESULT_CODE_NAME_CASE)
#undef QD_RESULT_CODE_NAME_CASE
        default:
            return nullptr;
    }
}

}  // namespace

const char* qdResultCodeName(QDResultCode code) noexcept {
    if (const char* name = builtInName(code)) {
        return name;
    }
    for (const ProviderNode* node = gProviders; node != nullptr; node = node->next) {
        if (const char* name = node->provider(code)) {
            return name;
        }
    }
    // Ranges are tried in order with both bounds inclusive, so the first range that contains the
    // code supplies its text.
    for (const QDResultCodeRange& range : kQDResultCodeRanges) {
        if (code >= range.first && code <= range.last) {
            return range.text;
        }
    }
    return "unrecognized error code";
}

void registerCodeNameProvider(QDResultCodeNameProvider provider) {
    if (provider == nullptr) {
        return;
    }
    *gProvidersEnd = new ProviderNode{provider, nullptr};
    gProvidersEnd = &(*gProvidersEnd)->next;
}
