// Parses and writes the same JSON documents with this library's reader and formatter, with
// RapidJSON's DOM and with nlohmann::json; every round builds and releases the whole document.
// Parsing also reports bytes_per_parse: the heap bytes a parsed document holds. The run ends with
// the ratios of this library's CPU times and bytes to each peer's.
//
// The three documents (canada.json, citm_catalog.json, twitter.json) are read from the shared data
// folder beside the source tree, or from the folder --data names; the program stops when one is
// missing. The token-response document, the size of what every authorised request parses, is built
// here.
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <nlohmann/json.hpp>

#include "bench/support/Arguments.h"
#include "bench/support/ComparisonReporter.h"
#include "qdrt/json/JsonFormatter.h"
#include "qdrt/json/JsonReader.h"

namespace {

using foundation::json::JsonValue;

constexpr char kUsage[] =
    "bench_json [--data=<folder>] [Google Benchmark flags]\n"
    "  Parses and writes JSON documents with this library, RapidJSON and nlohmann::json; ends with\n"
    "  the ratios of this library's CPU times and bytes_per_parse to each peer's.\n"
    "  --data=<folder>  the folder of canada.json, citm_catalog.json and twitter.json\n"
    "                   (default: " QD_BENCH_JSON_DATA ")\n";

// The documents read from the data folder, by file name without ".json".
constexpr const char* kDocuments[] = {"twitter", "citm_catalog", "canada"};

// A base64url-looking run of the given length, the same on every run.
std::string tokenText(size_t length, uint32_t seed) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    uint32_t state = seed;
    for (size_t i = 0; i < length; ++i) {
        state = state * 1664525u + 1013904223u;
        text += kAlphabet[state >> 26];
    }
    return text;
}

// An OAuth token response as the authorisation server sends it: about 2 KiB.
std::string tokenResponse() {
    return "{\"access_token\":\"" + tokenText(36, 1) + "." + tokenText(900, 2) + "." + tokenText(342, 3) +
           "\",\"token_type\":\"Bearer\",\"expires_in\":3599,\"ext_expires_in\":3599,"
           "\"refresh_token\":\"" +
           tokenText(420, 4) +
           "\",\"scope\":\"meeting:read meeting:write user:read user_profile\","
           "\"id_token\":\"" +
           tokenText(300, 5) + "\",\"issued_at\":1718000000,\"user_id\":\"Zx8-q1Mw_rA\"}";
}

bool readFile(const std::string& path, std::string& out) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    out = bytes.str();
    return true;
}

// The three libraries behind one shape: parse fills a fresh document; write makes the compact text
// into a fresh string and gives its length, 0 on failure.
struct Qd {
    using Document = JsonValue;
    static bool parse(const std::string& text, Document& document) {
        return foundation::json::parse(text.data(), text.size(), document);
    }
    static size_t write(const Document& document) {
        std::string out;
        const bool written = foundation::json::writeCompact(document, out);
        benchmark::DoNotOptimize(out);
        return written ? out.size() : 0;
    }
};

struct RapidJson {
    using Document = rapidjson::Document;
    static bool parse(const std::string& text, Document& document) {
        document.Parse(text.data(), text.size());
        return !document.HasParseError();
    }
    static size_t write(const Document& document) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        const bool written = document.Accept(writer);
        benchmark::DoNotOptimize(buffer);
        return written ? buffer.GetSize() : 0;
    }
};

struct Nlohmann {
    using Document = nlohmann::json;
    static bool parse(const std::string& text, Document& document) {
        document = nlohmann::json::parse(text, nullptr, false);
        return !document.is_discarded();
    }
    static size_t write(const Document& document) {
        std::string out = document.dump();
        benchmark::DoNotOptimize(out);
        return out.size();
    }
};

// Heap bytes in use: the arenas' allocated chunks and the chunks mapped on their own.
int64_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

// The heap bytes a parsed document holds when its parse returns (allocator overhead included, the
// document object itself not): the growth of the heap in use while parsed copies are kept, per
// copy. The copies hold about kHeldTextBytes of text, so that the few freed chunks the allocator
// keeps at hand for reuse (which it counts as in use) weigh next to nothing in the share of one.
template <class Library>
double bytesPerParse(const std::string& text) {
    constexpr size_t kHeldTextBytes = 4 << 20;  // 4 MiB
    const size_t copies = std::max<size_t>(1, kHeldTextBytes / text.size());
    std::vector<typename Library::Document> documents(copies);
    const int64_t before = heapInUse();
    for (auto& document : documents) {
        Library::parse(text, document);
    }
    return static_cast<double>(heapInUse() - before) / static_cast<double>(copies);
}

template <class Library>
void parse(benchmark::State& state, const std::string* text) {
    for (auto _ : state) {
        typename Library::Document document;
        if (!Library::parse(*text, document)) {
            state.SkipWithError("parse failed");
            return;
        }
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->size()));
    state.counters["bytes_per_parse"] = benchmark::Counter(
        bytesPerParse<Library>(*text), benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}

template <class Library>
void write(benchmark::State& state, const std::string* text) {
    typename Library::Document document;
    if (!Library::parse(*text, document)) {
        state.SkipWithError("parse failed");
        return;
    }
    size_t written = 0;
    for (auto _ : state) {
        written = Library::write(document);
        if (written == 0) {
            state.SkipWithError("write failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = qdbench::takeFlag(&argc, argv, "data").value_or(QD_BENCH_JSON_DATA);
    if (!qdbench::initialize(&argc, argv, kUsage)) {
        return 1;
    }

    // Registered benchmarks keep pointers into this list, which does not change after filling.
    std::vector<std::pair<std::string, std::string>> documents;
    documents.emplace_back("token", tokenResponse());
    bool complete = true;
    for (const char* name : kDocuments) {
        std::string text;
        const std::string path = folder + "/" + name + ".json";
        if (readFile(path, text)) {
            documents.emplace_back(name, std::move(text));
        } else {
            std::fprintf(stderr, "bench_json: cannot read %s\n", path.c_str());
            complete = false;
        }
    }
    if (!complete) {
        std::fprintf(stderr,
                     "bench_json: the documents are expected in %s (see bench/README.md); "
                     "--data=<folder> names another folder\n",
                     folder.c_str());
        return 1;
    }

    const std::pair<const char*, void (*)(benchmark::State&, const std::string*)> runs[] = {
        {"parse/qd", parse<Qd>}, {"parse/rapidjson", parse<RapidJson>}, {"parse/nlohmann", parse<Nlohmann>},
        {"write/qd", write<Qd>}, {"write/rapidjson", write<RapidJson>}, {"write/nlohmann", write<Nlohmann>},
    };
    std::vector<qdbench::Comparison> comparisons;
    for (const auto& document : documents) {
        for (const auto& run : runs) {
            const std::string name = std::string(run.first) + "/" + document.first;
            benchmark::RegisterBenchmark(name.c_str(), run.second, &document.second)
                ->Unit(benchmark::kMicrosecond);
        }
        const std::pair<const char*, const char*> figures[] = {
            {"parse", "cpu_time"}, {"parse", "bytes_per_parse"}, {"write", "cpu_time"}};
        for (const auto& figure : figures) {
            for (const char* peer : {"rapidjson", "nlohmann"}) {
                const std::string what = figure.first;
                comparisons.push_back({what + "/qd/" + document.first,
                                       what + "/" + peer + "/" + document.first, figure.second});
            }
        }
    }

    qdbench::ComparisonReporter reporter(std::move(comparisons));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
