/*
 * Holds two process-wide registries, report sections and run start hooks, as maps that iterate in
 * name order. Registering a name again replaces its entry, and an empty function erases it.
 */
#include "platform/run/runReport.h"

#include <algorithm>
#include <array>

namespace crown {
namespace {

// The keys the runner writes at the top of every report itself; no section may take one.
constexpr std::array<std::string_view, 11> reportKeys{
    "finalScene", "finalSceneIndex", "simulatedSeconds", "frames",   "wallClockSeconds",
    "endReason",  "peakMemoryMB",    "sceneChanges",     "entities", "seed",
    "error"};

// A function-local static is built on first use, so registrations made during static
// initialisation work whatever the order of the translation units.
std::map<std::string, std::function<void(World&, ReportWriter&)>>& sections() {
    static std::map<std::string, std::function<void(World&, ReportWriter&)>> registered;
    return registered;
}

std::map<std::string, std::function<void()>>& hooks() {
    static std::map<std::string, std::function<void()>> registered;
    return registered;
}

}  // namespace

void registerRunStartHook(std::string name, std::function<void()> hook) {
    if (!hook)
        hooks().erase(name);
    else
        hooks()[std::move(name)] = std::move(hook);
}

bool registerReportSection(std::string name, std::function<void(World&, ReportWriter&)> fill) {
    // An empty name is refused like a reserved one, even when the call only means to remove a
    // section.
    if (name.empty() || std::find(reportKeys.begin(), reportKeys.end(), name) != reportKeys.end()) return false;
    if (!fill)
        sections().erase(name);
    else
        sections()[std::move(name)] = std::move(fill);
    return true;
}

const std::map<std::string, std::function<void(World&, ReportWriter&)>>& reportSections() {
    return sections();
}

const std::map<std::string, std::function<void()>>& runStartHooks() {
    return hooks();
}

}  // namespace crown
