// Arbitrary text through the query parser, with and without decoding; the map's own encoding must parse
// back into the same map.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qdrt/url/QDQueryString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const QDString text(bytes);
    for (bool decode : {false, true}) {
        const QDQueryString query(text, decode);
        const QDString encoded = query.encode(true);
        const QDQueryString reparsed(encoded, true);
        if (std::strcmp(reparsed.encode(true).c_str(), encoded.c_str()) != 0) {
            std::fprintf(stderr, "fuzz_query_string: the encoded map did not parse back into the same map\n");
            std::abort();
        }
    }
    return 0;
}
