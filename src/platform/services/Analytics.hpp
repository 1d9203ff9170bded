#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace cs {

enum class ProgressionStatus { Start, Complete };

/// Progression events, appended as JSON lines to a file (when one is set) and kept in memory.
class Analytics {
public:
    struct Event {
        ProgressionStatus status;
        std::string name;
    };

    /// Empty path: memory only.
    explicit Analytics(std::filesystem::path file = {}) : file_(std::move(file)) {}
    void ProgressionEvent(ProgressionStatus status, std::string name);
    const std::vector<Event>& Events() const { return events_; }

private:
    std::filesystem::path file_;
    std::vector<Event> events_;
};

}  // namespace cs
