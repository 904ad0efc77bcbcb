#pragma once
// The report of a run: besides the runner's own keys, every part of the game may add a section of its own.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace crown {

class World;

// Where a report section writes its values; nested objects live as long as the writer they came from.
class ReportWriter {
public:
    virtual ~ReportWriter() = default;
    virtual void addNumber(std::string_view key, double value) = 0;
    virtual void addInteger(std::string_view key, int64_t value) = 0;
    virtual void addString(std::string_view key, std::string_view value) = 0;
    virtual void addBool(std::string_view key, bool value) = 0;
    virtual ReportWriter& addObject(std::string_view key) = 0;
    // Appends an object to the list under `key`, starting the list when needed.
    virtual ReportWriter& appendObject(std::string_view key) = 0;
    // Starts the list under `key`, so that it is there as an empty list when nothing is appended.
    virtual void startList(std::string_view key) = 0;
};

// A section of the report: called once at the end of a run that loaded its scene, it fills the object under
// its own name at the top of the report. Returns false (and registers nothing) when the name is one of the
// report's own keys. An empty `fill` removes the section.
// The rule every section keeps: it writes exactly when its part of the game took part in the run, and then
// every one of its fields, with each list started even when it stays empty. A section that writes nothing is
// left out of the report.
bool registerReportSection(std::string name, std::function<void(World&, ReportWriter&)> fill);
// Called as every run starts, before its world exists: where sections forget what an earlier run of the same
// process left in shared state. One hook per name; an empty `hook` removes it.
void registerRunStartHook(std::string name, std::function<void()> hook);

// The sections and hooks registered so far, by name: the runner calls them.
const std::map<std::string, std::function<void(World&, ReportWriter&)>>& reportSections();
const std::map<std::string, std::function<void()>>& runStartHooks();

}  // namespace crown
