/*
 * Keeps progression events in memory and, when a path is set, appends them to that file as one
 * JSON object per line.
 */
#include "platform/services/Analytics.hpp"

#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/services/Log.hpp"

namespace cs {

void Analytics::ProgressionEvent(ProgressionStatus status, std::string name) {
    // Stored before any file work, so a failed open loses only the line.
    events_.push_back({status, name});
    if (file_.empty()) return;
    std::ofstream out(file_, std::ios::app);
    if (!out) {
        Log::Warning("analytics: cannot append to " + file_.string());
        return;
    }
    nlohmann::json line = {{"type", "progression"},
                           {"status", status == ProgressionStatus::Start ? "start" : "complete"},
                           {"name", std::move(name)}};
    out << line.dump() << '\n';
}

}  // namespace cs
