#pragma once
// What one device saw of the newest online duel of a run, and the report section "duel" that shows it. The duel's
// components note each moment as it happens: the room's scene is gone (and the castles with it) by the time the
// report is written, so nothing is read back from the world then.
#include <cstdint>
#include <string>
#include <string_view>

namespace crown {
class World;
}

namespace duelReport {

// This device's part in the room: "master" or "client"; empty until it is in a room.
constexpr std::string_view roleMaster = "master";
constexpr std::string_view roleClient = "client";
// How the duel ended on this device. "left": the other player left before the end; "undecided": no end came
// (this device quit or the run stopped mid-duel); "none": no duel started.
constexpr std::string_view resultVictory = "victory";
constexpr std::string_view resultDefeat = "defeat";
constexpr std::string_view resultLeft = "left";
constexpr std::string_view resultUndecided = "undecided";
constexpr std::string_view resultNone = "none";

struct Record {
    bool tookPart = false;
    std::string role;
    std::string room;
    std::string localName;
    std::string enemyName;
    bool started = false;
    double startTime = -1;  // game seconds since the game started; -1 before "StartGame"
    bool ended = false;
    double endTime = -1;
    std::string result{resultNone};
    double duration = 0;  // the duel's own clock as the results panel shows it; until the end, none
    int32_t masterKills = 0;
    int32_t clientKills = 0;
    float masterCastleStrengthStart = 0;
    float masterCastleStrength = 0;
    float clientCastleStrengthStart = 0;
    float clientCastleStrength = 0;
    bool strengthsKnown = false;
    bool otherPlayerLeft = false;
    double otherPlayerLeftTime = -1;
    std::string otherPlayerName;
    bool leftRoom = false;
};

// The local player joined a room: its name, and whether this device is the room's master.
void noteRoom(const crown::World& world, std::string_view roomName, bool master);
// The nicknames the start banner shows.
void notePlayers(std::string_view localName, std::string_view enemyName);
// "StartGame" ran on this device.
void noteStart(const crown::World& world);
// Where both castles stand: on the master its own count, on the client the latest streamed values.
void noteStrengths(float masterStart, float master, float clientStart, float client);
// The kill counts as they change (both live on the master's castle).
void noteKills(int32_t masterKills, int32_t clientKills);
// The end as the results panel shows it on this device.
void noteEnd(const crown::World& world, bool victory, double duration, int32_t masterKills, int32_t clientKills);
// The other player left the room before the end (or after it: the result then stays).
void noteOtherPlayerLeft(const crown::World& world, std::string_view nickname);
// This device left the room.
void noteLeftRoom(const crown::World& world);

const Record& record();
void reset();

// The duration as the results panel writes it: "00:09" for 9.5 s, "01:05" for 65.4 s, "12:34" for 754 s.
std::string durationText(double seconds);

}  // namespace duelReport

namespace crown {

// Adds "duel" to the run's report for runs in which this device entered a duel's room.
void registerDuelReport();

}  // namespace crown
