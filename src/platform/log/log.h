#pragma once
// The game's log: exact lines, fanned out to the sinks that are attached.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace crown {

class Log {
public:
    using Sink = std::function<void(std::string_view line)>;

    // Writes one line (no newline in `line`) to every sink.
    static void write(std::string_view line);

    // Returns a handle for removeSink.
    static int addSink(Sink sink);
    static void removeSink(int handle);
    static void clearSinks();

    // Convenience sinks.
    static int addStdout();
    static int addStderr();
    static int addFile(const std::string& path);  // appends; returns -1 when the file cannot be opened
};

// Collects lines while alive; tests read `lines`.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines;
    bool contains(std::string_view line) const;
    int count(std::string_view line) const;
    void clear() { lines.clear(); }

private:
    int handle;
};

}  // namespace crown
