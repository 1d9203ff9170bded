#include "platform/services/Log.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace cs {
namespace {

constexpr std::size_t kKeep = 4096;

struct State {
    std::vector<Log::Entry> recent;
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

}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
    State& s = state();
    if (s.recent.size() >= kKeep) s.recent.erase(s.recent.begin(), s.recent.begin() + kKeep / 2);
    s.recent.push_back({level, std::string(message)});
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
