#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace cs {

enum class LogLevel { Info, Warning, Error };

/// The developer console. Messages pass through verbatim (markup included). The last messages
/// are kept in memory so tests and the headless run can inspect them.
class Log {
public:
    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Write(LogLevel level, std::string_view message);

    struct Entry {
        LogLevel level;
        /// The line's text, kept in the log's own buffer: valid while the entry is in Recent().
        std::string_view message;
    };
    /// The last lines, oldest first: up to 4,096 of them, as far back as their text fits in the
    /// log's 256 KiB buffer (a longer line keeps its first 256 KiB here; the console gets it
    /// whole). Writing a line allocates nothing once the log has its buffers.
    static const std::vector<Entry>& Recent();
    static void ClearRecent();
    static std::size_t CountAtLeast(LogLevel level);
    /// Console output off (tests keep their output short); Recent() still records.
    static void SetQuiet(bool quiet);
};

}  // namespace cs
