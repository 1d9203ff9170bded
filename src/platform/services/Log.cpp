#include "platform/services/Log.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace cs {
namespace {

constexpr std::size_t kKeep = 4096;
constexpr std::size_t kTextBytes = std::size_t{256} * 1024;

struct State {
    std::vector<Log::Entry> recent;
    // The recent lines' text, written round and round: a line goes at `end`, or back at the
    // start when it does not fit before the buffer's end. The oldest lines sit at or past
    // `end` (from the previous round), the newer ones before it, each group in order.
    std::unique_ptr<char[]> text;
    std::size_t end = 0;
    std::size_t counts[3] = {0, 0, 0};
    bool quiet = false;
    std::shared_ptr<spdlog::logger> logger;
};

State& state() {
    static State s;
    if (!s.logger) {
        s.logger = spdlog::stderr_color_mt("couchside");
        s.logger->set_pattern("[%l] %v");
    }
    return s;
}

// Keeps `message` in the log's buffer, dropping the oldest lines whose text it writes over.
std::string_view Keep(State& s, std::string_view message) {
    if (!s.text) {
        s.text = std::make_unique_for_overwrite<char[]>(kTextBytes);
        s.recent.reserve(kKeep);
    }
    const std::size_t n = std::min(message.size(), kTextBytes);
    const auto offset = [&](const Log::Entry& e) {
        return static_cast<std::size_t>(e.message.data() - s.text.get());
    };
    auto drop = s.recent.begin();
    if (s.end + n > kTextBytes) {
        // Back to the start: the previous round's lines in the tail left unused go first.
        while (drop != s.recent.end() && offset(*drop) >= s.end) ++drop;
        s.end = 0;
    }
    while (drop != s.recent.end() && offset(*drop) >= s.end && offset(*drop) < s.end + n) ++drop;
    s.recent.erase(s.recent.begin(), drop);
    char* at = s.text.get() + s.end;
    if (n > 0) std::memmove(at, message.data(), n);  // a line of the log's own may be logged again
    s.end += n;
    return {at, n};
}

}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
    State& s = state();
    if (s.recent.size() >= kKeep) s.recent.erase(s.recent.begin(), s.recent.begin() + kKeep / 2);
    s.recent.push_back({level, Keep(s, message)});
    ++s.counts[static_cast<int>(level)];
    if (s.quiet) return;
    switch (level) {
        case LogLevel::Info:
            s.logger->info("{}", message);
            break;
        case LogLevel::Warning:
            s.logger->warn("{}", message);
            break;
        case LogLevel::Error:
            s.logger->error("{}", message);
            break;
    }
}

void Log::Info(std::string_view message) {
    Write(LogLevel::Info, message);
}
void Log::Warning(std::string_view message) {
    Write(LogLevel::Warning, message);
}
void Log::Error(std::string_view message) {
    Write(LogLevel::Error, message);
}
const std::vector<Log::Entry>& Log::Recent() {
    return state().recent;
}
void Log::ClearRecent() {
    State& s = state();
    s.recent.clear();
    s.end = 0;
    s.counts[0] = s.counts[1] = s.counts[2] = 0;
}
std::size_t Log::CountAtLeast(LogLevel level) {
    const State& s = state();
    std::size_t n = 0;
    for (int i = static_cast<int>(level); i < 3; ++i) n += s.counts[i];
    return n;
}
void Log::SetQuiet(bool quiet) {
    state().quiet = quiet;
}

}  // namespace cs
