// Parses and writes the same JSON documents with this library's reader and formatter, with
// RapidJSON's DOM and with nlohmann::json; every round builds and releases the whole document.
//
//   bench_json [--data=<folder>] [Google Benchmark flags]
//
// The folder holds canada.json, citm_catalog.json and twitter.json (by default the shared data
// folder beside the source tree); a file that is missing is skipped with a note. The token-response
// document, the size of what every authorised request parses, is built here.
#include <cstdint>
#include <cstdio>
#include <cstring>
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

#include "qdrt/json/JsonFormatter.h"
#include "qdrt/json/JsonReader.h"

namespace {

using foundation::json::JsonValue;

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

void parseQd(benchmark::State& state, const std::string* text) {
    for (auto _ : state) {
        JsonValue value;
        if (!foundation::json::parse(text->data(), text->size(), value)) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->size()));
}

void parseRapidJson(benchmark::State& state, const std::string* text) {
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(text->data(), text->size());
        if (document.HasParseError()) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->size()));
}

void parseNlohmann(benchmark::State& state, const std::string* text) {
    for (auto _ : state) {
        nlohmann::json document = nlohmann::json::parse(*text, nullptr, false);
        if (document.is_discarded()) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->size()));
}

void writeQd(benchmark::State& state, const std::string* text) {
    JsonValue value;
    if (!foundation::json::parse(text->data(), text->size(), value)) {
        state.SkipWithError("parse failed");
        return;
    }
    size_t written = 0;
    for (auto _ : state) {
        std::string out;
        foundation::json::writeCompact(value, out);
        written = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
}

void writeRapidJson(benchmark::State& state, const std::string* text) {
    rapidjson::Document document;
    document.Parse(text->data(), text->size());
    size_t written = 0;
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        written = buffer.GetSize();
        benchmark::DoNotOptimize(buffer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
}

void writeNlohmann(benchmark::State& state, const std::string* text) {
    const nlohmann::json document = nlohmann::json::parse(*text);
    size_t written = 0;
    for (auto _ : state) {
        std::string out = document.dump();
        written = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder = QD_BENCH_JSON_DATA;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--data=", 7) == 0) {
            folder = argv[i] + 7;
        } else {
            args.push_back(argv[i]);
        }
    }

    // Registered benchmarks keep pointers into this list, which does not change after filling.
    std::vector<std::pair<std::string, std::string>> documents;
    documents.emplace_back("token", tokenResponse());
    for (const char* name : {"twitter", "citm_catalog", "canada"}) {
        std::string text;
        const std::string path = folder + "/" + name + ".json";
        if (readFile(path, text)) {
            documents.emplace_back(name, std::move(text));
        } else {
            std::fprintf(stderr, "bench_json: %s not readable, skipped (pass --data=<folder>)\n",
                         path.c_str());
        }
    }

    const std::pair<const char*, void (*)(benchmark::State&, const std::string*)> runs[] = {
        {"parse/qd", parseQd}, {"parse/rapidjson", parseRapidJson}, {"parse/nlohmann", parseNlohmann},
        {"write/qd", writeQd}, {"write/rapidjson", writeRapidJson}, {"write/nlohmann", writeNlohmann},
    };
    for (const auto& document : documents) {
        for (const auto& run : runs) {
            const std::string name = std::string(run.first) + "/" + document.first;
            benchmark::RegisterBenchmark(name.c_str(), run.second, &document.second)
                ->Unit(benchmark::kMicrosecond);
        }
    }

    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
