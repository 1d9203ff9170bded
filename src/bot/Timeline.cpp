/*
 * Merges the bot's samples and events into one CSV text and writes it to a file. The merge only
 * compares the heads of the two lists, so it relies on each being in time order already. Events
 * carry no healed count or step, so their rows repeat the values left by the rows before them.
 */
#include "bot/Timeline.hpp"

#include <cstdio>
#include <fstream>

#include "bot/Autoplayer.hpp"

namespace cs::Timeline {

namespace {

// Names come from the scene: keep commas and quotes from breaking the row.
std::string Field(const std::string& text) {
    if (text.find_first_of(",\"\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        // A quote inside a quoted field is doubled: a "b" becomes "a ""b""". Line breaks turn into
        // spaces, so a row stays on one line.
        if (c == '"') quoted += '"';
        quoted += c == '\n' ? ' ' : c;
    }
    return quoted + "\"";
}

std::string Time(double t) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", t);
    return buffer;
}

}  // namespace

std::string Csv(const Autoplayer& bot) {
    std::string out = "time,kind,name,price,money,healed,step\n";
    const auto& samples = bot.Samples();
    const auto& events = bot.Events();
    std::size_t s = 0, e = 0;
    int healed = 0, step = -1;
    // Merged by time; at equal times the sample first, so an event row shows the state after it.
    while (s < samples.size() || e < events.size()) {
        if (s < samples.size() && (e >= events.size() || samples[s].time <= events[e].time)) {
            const Autoplayer::Sample& x = samples[s++];
            healed = x.healed;
            step = x.tutorialStep;
            out += Time(x.time) + ",sample,,0," + std::to_string(x.money) + "," +
                   std::to_string(x.healed) + "," + std::to_string(x.tutorialStep) + "\n";
        } else {
            const Autoplayer::Event& x = events[e++];
            // Counts heals that fall between samples. After a sample with 3, two heals show 4 and
            // 5, and the next sample then replaces the count with its own total.
            if (x.kind == "healed") ++healed;
            out += Time(x.time) + "," + x.kind + "," + Field(x.name) + "," +
                   std::to_string(x.price) + "," + std::to_string(x.money) + "," +
                   std::to_string(healed) + "," + std::to_string(step) + "\n";
        }
    }
    return out;
}

bool Write(const Autoplayer& bot, const std::filesystem::path& file, std::string& error) {
    std::ofstream out(file);
    out << Csv(bot);
    // A stream that failed to open ignores the write and stays failed, so this one check covers
    // that case too.
    if (!out) {
        error = "cannot write the report to " + file.string();
        return false;
    }
    return true;
}

}  // namespace cs::Timeline
