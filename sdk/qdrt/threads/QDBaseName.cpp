/*
 * Keeps the last "/" or "\" found anywhere in the string. It answers the text after it, or the
 * whole path when there is none or it is the first character. For example, "dir/" gives the empty
 * text at its end.
 */
#include "qdrt/threads/QDBaseName.h"

const char* qdBaseName(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    const char* last = nullptr;
    for (const char* at = path; *at != '\0'; ++at) {
        if (*at == '/' || *at == '\\') {
            last = at;
        }
    }
    if (last == nullptr || last == path) {
        return path;
    }
    return last + 1;
}
