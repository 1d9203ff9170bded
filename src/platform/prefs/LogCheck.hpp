#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace cs {

/// What a look at a store's write-ahead log finds before SQLite reads it. SQLite reads frames
/// up to the first one whose checksum fails and silently ignores the rest; a broken frame that
/// frames of the same generation follow means commits are being dropped. What no check here can
/// see: a changed byte in the database file outside SQLite's structures (a stored value), and a
/// broken frame at the very end of the log, which looks the same as a write cut short.
struct LogCheck {
    std::size_t frames = 0;    // frames of the log's current generation in the file
    std::size_t readable = 0;  // of those, the ones SQLite will read (whole commits)
    bool damaged = false;      // frames of this generation lie past a broken one
    std::string detail;        // says where, when damaged

    /// Checks the bytes of a log file (any bytes: an empty or foreign file is simply no log).
    static LogCheck Of(std::string_view bytes);
};

}  // namespace cs
