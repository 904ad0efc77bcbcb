/*
 * Collects what this device sees of a duel in one shared record and writes it out as a report
 * section. The note functions fill the record while the duel runs, and writeDuel later reads only
 * that record, the scene changes and the advert journal. Once noteEnd has run, later strengths,
 * kills and departures leave the outcome alone, until a new room or a reset starts an empty
 * record.
 */
#include "duel/duelReport.h"

#include <cmath>
#include <cstdio>

#include "ads/advertJournal.h"
#include "platform/core/world.h"
#include "platform/run/runReport.h"

namespace duelReport {
namespace {

// Resets assign over this one object, so a reference handed out by record() stays valid but shows
// the new values.
Record& current() {
    static Record r;
    return r;
}

double now(const crown::World& world) {
    return world.time.time;
}

}  // namespace

// Call this before noteStart: a start noted first leaves the room name empty, so the name given
// here would count as a new room and wipe that start. A repeated call for the same room only
// refreshes the role.
void noteRoom(const crown::World& world, std::string_view roomName, bool master) {
    (void)world;
    Record& r = current();
    // A new room is a new duel: what an earlier one of the same run left is forgotten.
    if (r.tookPart && (r.room != roomName || r.leftRoom)) r = Record{};
    r.tookPart = true;
    r.room = std::string(roomName);
    r.role = std::string(master ? roleMaster : roleClient);
}

void notePlayers(std::string_view localName, std::string_view enemyName) {
    Record& r = current();
    r.localName = std::string(localName);
    r.enemyName = std::string(enemyName);
}

void noteStart(const crown::World& world) {
    Record& r = current();
    r.tookPart = true;
    r.started = true;
    r.startTime = now(world);
    // A start noted late must not hide an outcome that is already known.
    if (!r.ended && !r.otherPlayerLeft) r.result = std::string(resultUndecided);
}

void noteStrengths(float masterStart, float master, float clientStart, float client) {
    Record& r = current();
    if (r.ended) return;  // the panel's values stay what they were at the end
    // Lets a reader tell a castle at 0 from strengths that were not noted.
    r.strengthsKnown = true;
    r.masterCastleStrengthStart = masterStart;
    r.masterCastleStrength = master;
    r.clientCastleStrengthStart = clientStart;
    r.clientCastleStrength = client;
}

void noteKills(int32_t masterKills, int32_t clientKills) {
    Record& r = current();
    if (r.ended) return;
    r.masterKills = masterKills;
    r.clientKills = clientKills;
}

// An end noted after the other player left replaces the "left" result and the duration worked out
// for it.
void noteEnd(const crown::World& world, bool victory, double duration, int32_t masterKills, int32_t clientKills) {
    Record& r = current();
    r.tookPart = true;
    r.ended = true;
    r.endTime = now(world);
    r.result = std::string(victory ? resultVictory : resultDefeat);
    r.duration = duration;
    r.masterKills = masterKills;
    r.clientKills = clientKills;
}

void noteOtherPlayerLeft(const crown::World& world, std::string_view nickname) {
    Record& r = current();
    r.tookPart = true;
    r.otherPlayerLeft = true;
    r.otherPlayerLeftTime = now(world);
    r.otherPlayerName = std::string(nickname);
    if (r.ended) return;
    r.result = std::string(resultLeft);
    // With no results panel to take it from, the duration is the time between both notes: a start
    // at 12 and a departure at 40.5 give 28.5.
    if (r.started) r.duration = r.otherPlayerLeftTime - r.startTime;
}

void noteLeftRoom(const crown::World& world) {
    (void)world;
    // The values stay for the report; the mark makes the next noteRoom start afresh, even for a
    // room of the same name.
    current().leftRoom = true;
}

const Record& record() {
    return current();
}

void reset() {
    current() = Record{};
}

std::string durationText(double seconds) {
    // Converting NaN or infinity to an integer is undefined, so these become "00:00", as negative
    // times do.
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    const auto minutes = static_cast<long long>(seconds / 60);
    // Both parts are cut, not rounded, so 599.9 gives 9 and 59, "09:59", and the seconds do not
    // reach 60.
    const auto rest = static_cast<long long>(std::fmod(seconds, 60.0));
    char text[48];
    std::snprintf(text, sizeof text, "%s%lld%s%lld", minutes < 10 ? "0" : "", minutes, rest < 10 ? ":0" : ":", rest);
    return text;
}

}  // namespace duelReport

namespace crown {
namespace {

void writeDuel(World& world, ReportWriter& out) {
    const duelReport::Record& r = duelReport::record();
    if (!r.tookPart) return;
    out.addString("role", r.role);
    out.addString("room", r.room);
    out.addString("localName", r.localName);
    out.addString("enemyName", r.enemyName);
    out.addBool("started", r.started);
    out.addNumber("startTime", r.startTime);
    out.addBool("ended", r.ended);
    out.addNumber("endTime", r.endTime);
    out.addString("result", r.result);
    out.addNumber("duration", r.duration);
    out.addString("durationText", duelReport::durationText(r.duration));
    out.addInteger("masterKills", r.masterKills);
    out.addInteger("clientKills", r.clientKills);
    out.addBool("strengthsKnown", r.strengthsKnown);
    out.addNumber("masterCastleStrengthStart", r.masterCastleStrengthStart);
    out.addNumber("masterCastleStrength", r.masterCastleStrength);
    out.addNumber("clientCastleStrengthStart", r.clientCastleStrengthStart);
    out.addNumber("clientCastleStrength", r.clientCastleStrength);
    out.addBool("otherPlayerLeft", r.otherPlayerLeft);
    out.addNumber("otherPlayerLeftTime", r.otherPlayerLeftTime);
    out.addString("otherPlayerName", r.otherPlayerName);
    out.addBool("leftRoom", r.leftRoom);
    // Where the device went once the duel had begun, and the adverts it showed after the other player left.
    out.startList("scenesAfterStart");
    // Without a start, startTime is -1 and every change from time 0 on would pass the comparison
    // below.
    if (r.started)
        for (const SceneChange& change : world.sceneChanges())
            if (change.time >= r.startTime) out.appendObject("scenesAfterStart").addString("name", change.name);
    out.startList("advertsAfterOtherLeft");
    if (r.otherPlayerLeft)
        for (const advertJournal::Entry& e : advertJournal::entries())
            if (e.time >= r.otherPlayerLeftTime) {
                ReportWriter& item = out.appendObject("advertsAfterOtherLeft");
                item.addString("event", e.event);
                item.addString("scene", e.scene);
                item.addNumber("time", e.time);
            }
}

}  // namespace

void registerDuelReport() {
    registerReportSection("duel", writeDuel);
    // The record is static and outlasts a run, so each run has to begin by clearing it.
    registerRunStartHook("duel", [] { duelReport::reset(); });
}

}  // namespace crown
