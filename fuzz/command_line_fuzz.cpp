// The game's command line: the input split at NUL bytes into arguments.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/CommandLine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words{"couchside"};
    words.emplace_back();
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += static_cast<char>(data[i]);
    }
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    std::string error;
    const auto args = cs::ParseArgs(static_cast<int>(argv.size()), argv.data(), error);
    if (static_cast<bool>(args) == !error.empty()) __builtin_trap();
    // What is accepted runs: finite, in range, and no headless screenshot.
    if (args && (!std::isfinite(args->seconds) || args->seconds < 0 || args->seconds > 1e6 ||
                 !(args->dt > 0.0f) || args->dt > 0.16f || args->frames < 1 ||
                 (args->headless && args->screenshot)))
        __builtin_trap();
    return 0;
}
