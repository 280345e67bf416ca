// fuzz_replay <what> <folder>: runs the fuzz target <what> once over each file of the folder, in name
// order, as a fuzzer replays a corpus without fuzzing. An input that breaks an invariant of the target
// or trips a sanitizer ends the program there, so the test that runs it fails.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "fuzz/FuzzReplayTargets.h"

namespace {

const fuzz::ReplayTarget* targetNamed(const char* name) {
    const fuzz::ReplayTarget* const end = fuzz::kReplayTargets + fuzz::kReplayTargetCount;
    const fuzz::ReplayTarget* found =
        std::find_if(fuzz::kReplayTargets, end,
                     [&](const fuzz::ReplayTarget& target) { return std::strcmp(target.name, name) == 0; });
    return found != end ? found : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <target> <folder of inputs>\n", argv[0]);
        return 2;
    }
    const fuzz::ReplayTarget* const target = targetNamed(argv[1]);
    if (target == nullptr) {
        std::fprintf(stderr, "fuzz_replay: no target \"%s\"\n", argv[1]);
        return 2;
    }
    std::error_code error;
    std::vector<std::filesystem::path> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(argv[2], error)) {
        if (entry.is_regular_file()) {
            inputs.push_back(entry.path());
        }
    }
    if (error || inputs.empty()) {
        std::fprintf(stderr, "fuzz_replay: no inputs in \"%s\"%s%s\n", argv[2], error ? ": " : "",
                     error ? error.message().c_str() : "");
        return 1;
    }
    std::sort(inputs.begin(), inputs.end());
    for (const std::filesystem::path& input : inputs) {
        std::ifstream file(input, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "fuzz_replay: cannot read \"%s\"\n", input.c_str());
            return 1;
        }
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
        // A target may read its data pointer even for no bytes.
        static const uint8_t kNothing = 0;
        target->run(bytes.empty() ? &kNothing : bytes.data(), bytes.size());
    }
    std::printf("fuzz_replay: %zu inputs of %s\n", inputs.size(), target->name);
    return 0;
}
