/*
 * Fans each log line out to a process-wide list of callbacks, in the order they were attached. The
 * stream, file and capture helpers all register through addSink, and a handle is the only way to
 * detach a single one.
 */
#include "platform/log/log.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace crown {
namespace {

struct SinkEntry {
    int handle;
    Log::Sink sink;
};

// Built on first use, so logging from another static initialiser works.
std::vector<SinkEntry>& sinks() {
    static std::vector<SinkEntry> list;
    return list;
}

// Counts up from 1 and is not reset by clearSinks, so a stale handle cannot remove a later sink,
// and addFile's -1 matches none.
int nextHandle = 1;

}  // namespace

void Log::write(std::string_view line) {
    // Sinks must not add or remove sinks while they are being called.
    auto& list = sinks();
    for (size_t i = 0; i < list.size(); ++i) list[i].sink(line);
}

int Log::addSink(Sink sink) {
    int handle = nextHandle++;
    sinks().push_back({handle, std::move(sink)});
    return handle;
}

void Log::removeSink(int handle) {
    auto& list = sinks();
    list.erase(std::remove_if(list.begin(), list.end(), [&](const SinkEntry& e) { return e.handle == handle; }),
               list.end());
}

void Log::clearSinks() {
    sinks().clear();
}

int Log::addStdout() {
    return addSink([](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    });
}

int Log::addStderr() {
    return addSink([](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    });
}

int Log::addFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (!file) return -1;
    // std::function needs a copyable callable, so its copies share the file; the last one
    // destroyed closes it.
    std::shared_ptr<std::FILE> owned(file, [](std::FILE* f) { std::fclose(f); });
    return addSink([owned](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), owned.get());
        std::fputc('\n', owned.get());
        std::fflush(owned.get());
    });
}

LogCapture::LogCapture() {
    // The sink holds `this`, so the destructor must detach it.
    handle = Log::addSink([this](std::string_view line) { lines.emplace_back(line); });
}

LogCapture::~LogCapture() {
    Log::removeSink(handle);
}

bool LogCapture::contains(std::string_view line) const {
    return count(line) > 0;
}

int LogCapture::count(std::string_view line) const {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

}  // namespace crown
