/*
 * Keeps one process-wide list of advert events, fed by note and by a log sink that attach
 * installs. Both go through record, which ignores events while no world is attached, since the
 * time and scene come from that world. The report section writes the list out, and a run start
 * hook empties it.
 */
#include "ads/advertJournal.h"

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/run/runReport.h"

namespace advertJournal {
namespace {

constexpr size_t mostEntries = 4000;
constexpr std::string_view serviceLinePrefix = "[ads] ";
constexpr std::string_view notReadyLine = "Ads not ready for default placement";

struct Journal {
    const crown::World* world = nullptr;
    int sink = -1;
    std::vector<Entry> entries;
    uint64_t dropped = 0;
};

Journal& journal() {
    static Journal j;
    return j;
}

void record(std::string_view event) {
    Journal& j = journal();
    if (!j.world) return;
    if (j.entries.size() >= mostEntries) {
        ++j.dropped;
        return;
    }
    j.entries.push_back({j.world->time.time, j.world->activeSceneName(), std::string(event)});
}

}  // namespace

void attach(crown::World& world) {
    Journal& j = journal();
    j.world = &world;
    // The sink finds the world through the journal, so a later attach needs no second one, which
    // would record each line twice.
    if (j.sink >= 0) return;
    j.sink = crown::Log::addSink([](std::string_view line) {
        // The prefix is cut off: "[ads] x" is kept as "x".
        if (line.starts_with(serviceLinePrefix))
            record(line.substr(serviceLinePrefix.size()));
        else if (line == notReadyLine)
            record(line);
    });
}

void detach(const crown::World& world) {
    Journal& j = journal();
    // Detaching a world the journal has already moved on from must not stop the recording of the
    // current one.
    if (j.world != &world) return;
    j.world = nullptr;
    if (j.sink >= 0) crown::Log::removeSink(j.sink);
    j.sink = -1;
}

void note(std::string_view event) {
    record(event);
}

const std::vector<Entry>& entries() {
    return journal().entries;
}

uint64_t dropped() {
    return journal().dropped;
}

void clear() {
    journal().entries.clear();
    journal().dropped = 0;
}

void registerReport() {
    crown::registerRunStartHook("adverts", [] { clear(); });
    crown::registerReportSection("adverts", [](crown::World&, crown::ReportWriter& out) {
        out.addInteger("dropped", static_cast<int64_t>(dropped()));
        out.startList("events");
        for (const Entry& e : entries()) {
            crown::ReportWriter& item = out.appendObject("events");
            item.addNumber("time", e.time);
            item.addString("scene", e.scene);
            item.addString("event", e.event);
        }
    });
}

}  // namespace advertJournal
