#include "campaign/campaignBot.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "campaign/baseManager.h"
#include "campaign/gameManager.h"
#include "campaign/troopMover.h"
#include "platform/core/world.h"
#include "platform/input/tapFinder.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/run/bots.h"
#include "platform/run/runReport.h"

namespace crown {
namespace {

using Side = baseManager::baseSide;

// Frames of the headless runner; the bot's sense of time between taps.
constexpr double frameSeconds = 1.0 / 60;
// A tap is the button down one frame and up the next; the next tap comes one frame later at the earliest.
constexpr int framesPerTap = 2;
// After a send the game clears the selection 0.02 s later; a new selection must come after that.
constexpr int framesAfterSend = 4;
constexpr int framesBetweenIdlePlans = 6;
// A column waits a moment before it starts and resolves within a waypoint radius of the goal.
constexpr double columnStartDelay = 0.1;
constexpr double neverArrives = 1e9;
// Hostile production is assumed to be almost due, so that targets are never underestimated.
constexpr double hostileGrowthHead = 0.9;
// A person reads the results for a moment before moving on.
constexpr int framesReadingResults = 150;

// How the bot judges. Tuned on the campaign levels.
struct Judgement {
    // Hostile bases count as a threat to a base they can reach this quickly.
    double nearbySeconds = 9;
    // The share of a nearby hostile base's garrison the bot expects it to throw at once; the outlanders tend
    // to send everything.
    double enemyThreatShare = 0.75;
    double outlanderThreatShare = 1.0;
    // Neutral bases are preferred in the opening, while they are still cheap and the field is quiet.
    double openingSeconds = 120;
    double openingNeutralBonus = 1.6;
    // A combined attack is only worth it when its columns arrive close together.
    double combinedSpreadSeconds = 8;
    int combinedMostSources = 4;
    // A neutral base does not grow back, so columns against it may come far apart.
    double combinedSpreadSecondsOnNeutral = 30;
    // A full base wears a target down with blows a refill apart, but not with more of them than this; a neutral
    // base, which never grows back, with up to the second number.
    int wearDownMostBlows = 4;
    int wearDownMostBlowsOnNeutral = 10;
};

struct Arrival {
    double at = 0;
    Side side = Side::neutral;
    bool aerial = false;
    int power = 0;
};

struct BaseView {
    Entity* entity = nullptr;
    baseManager* base = nullptr;
    Side side = Side::neutral;
    bool aerial = false;
    int pop = 0;
    int capacity = 0;
    int fortification = 1;
    double unitPeriod = 0;  // seconds per unit grown; 0 for none
    Vec3 position;
    std::vector<int> reach;  // indices of the bases it can send to
};

struct SimState {
    Side side;
    int pop;
    double growth;                 // fraction of the next unit
    std::optional<double> lostAt;  // when the player held it and lost it on the way
};

bool hostile(Side s) {
    return s == Side::enemy || s == Side::outlander;
}

Side sideOfColumn(troopMover::troopSide s) {
    switch (s) {
        case troopMover::troopSide::player:
            return Side::captured;
        case troopMover::troopSide::enemy:
            return Side::enemy;
        case troopMover::troopSide::outlander:
            return Side::outlander;
    }
    return Side::neutral;
}

double flatDistance(Vec3 a, Vec3 b) {
    double dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Production gains a unit on the first frame whose accumulated steps exceed one.
double unitPeriodOf(float productionSpeed) {
    if (!(productionSpeed > 0)) return 0;
    double frames = std::floor(1.0 / (productionSpeed * frameSeconds)) + 1;
    return frames * frameSeconds;
}

// A little more than the arithmetic asks: the commanders may move before the column arrives.
int withMargin(int need, bool quietTarget) {
    return need + (quietTarget ? 1 : 1 + need / 8);
}

// In time order, equal times in the order they came: an insertion sort, since std::stable_sort takes a buffer
// from the heap and the lists are short.
void sortByArrival(std::vector<Arrival>& list) {
    for (size_t i = 1; i < list.size(); ++i) {
        Arrival moving = list[i];
        size_t j = i;
        for (; j > 0 && moving.at < list[j - 1].at; --j) list[j] = list[j - 1];
        list[j] = moving;
    }
}

const char* sideName(Side s) {
    switch (s) {
        case Side::neutral:
            return "neutral";
        case Side::captured:
            return "player";
        case Side::enemy:
            return "enemy";
        case Side::outlander:
            return "outlander";
    }
    return "?";
}

// What the last bot made did, for the run's report. Bots are made again after every scene change.
struct BotRecord {
    std::string scene;
    CampaignBot::Counts counts;
    double decidedAt = -1;  // seconds since the level loaded when the bot saw the match decided
};
BotRecord lastRecord;

}  // namespace

// ---- The mind: what the bot sees, predicts and decides ---------------------------------------------------

class CampaignBot::Mind {
public:
    explicit Mind(World& w) : world(w) {
        const char* trace = std::getenv("CROWNMARCH_BOT_TRACE");
        tracing = trace && *trace;
    }

    void fill(InputState& state);

    Counts counts;
    bool tracing = false;

private:
    enum class StepKind { TapBase, TapBackground, ExpectSelected, Wait };
    struct Step {
        StepKind kind;
        int base = -1;
        int level = 0;  // ExpectSelected: 1 half, 2 full; TapBase on a destination: 1
        int frames = 0;
        int minimumPopulation = 0;  // TapBase on a sender: the plan needs at least this many
    };
    struct Send {
        int from = -1;
        int to = -1;
        bool full = false;
        int amount = 0;
    };

    // Seeing.
    void look();
    void lookAtBases();
    void lookAtColumns();
    void reserveBuffers();
    double travelTime(int from, int to) const;
    double remainingTime(const troopMover& column, Entity* destination) const;
    const std::vector<Vec3>& pathPoints(Entity* path) const;

    // Predicting.
    SimState simulate(int base, std::span<const Arrival> extra, int popChange) const;
    bool playerHolds(int base, std::span<const Arrival> extra, int popChange) const;
    bool playerEndsWith(int base, std::span<const Arrival> extra) const;
    std::optional<double> lossTime(int base) const;
    int powerToTake(int target, double at, bool aerial, int limit) const;
    int powerToHold(int base, double at, bool aerial, int limit) const;
    bool looksForPlayer(int hostileBase, int soonTaken) const;
    bool safeToSend(int from, int amount, int target) const;
    void measureFront();

    // Deciding.
    void plan();
    bool planDefence();
    bool planAttack();
    bool planCombinedAttack();
    bool planWearDown();
    bool planConsolidation();
    bool standsAhead(int a, int b) const;
    double valueOf(int target) const;
    std::optional<Send> sendFor(int from, int need) const;
    void queueSend(const Send& send, const char* why);
    void dumpField() const;

    // Acting.
    bool anySelected() const;
    bool stepsLeft() const;
    void addStep(const Step& step);
    std::optional<Vec2> tapPointOf(Entity* target);
    std::optional<Vec2> backgroundPoint();
    bool hits(Vec2 screenPoint, Entity* target) const;
    void press(InputState& state, Vec2 point);
    void abortSteps();
    void leaveResults(InputState& state);
    void trace(const char* format, ...) const;

    World& world;
    Judgement judge;
    bool graphRead = false;
    std::vector<BaseView> bases;
    std::unordered_map<const Entity*, int> baseIndex;
    std::vector<std::vector<Arrival>> incoming;  // per base, by arrival time
    // Measured when first needed; bases and paths stay where they are for the whole level.
    mutable std::vector<double> travel;  // bases x bases; negative until measured
    mutable std::unordered_map<const Entity*, std::vector<Vec3>> pathCache;
    std::vector<int> frontDistance;
    // Buffers of the planning, cleared and refilled on every plan so that a running match costs no heap.
    std::vector<Entity*> columnScratch;
    std::vector<std::pair<double, int>> sourceScratch;
    std::vector<Arrival> waveScratch;
    std::vector<Send> sendScratch;
    std::vector<Send> bestSendsScratch;
    double now = 0;
    double nextDump = 0;
    std::vector<char> warnedLoss;  // per base: its loss has been traced

    std::vector<Step> steps;
    size_t nextStep = 0;  // the first step of `steps` not taken yet
    bool buttonDown = false;
    int cooldown = 0;
    int planCooldown = 0;
    std::optional<Vec2> background;
    bool backgroundSearched = false;
    int framesOnResults = 0;
    bool resultsLeft = false;
};

void CampaignBot::Mind::trace(const char* format, ...) const {
    if (!tracing) return;
    std::fprintf(stderr, "bot %7.2f: ", now);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

// ---- Seeing ---------------------------------------------------------------------------------------------

void CampaignBot::Mind::look() {
    now = world.time.time;
    lookAtBases();
    lookAtColumns();
    measureFront();
}

void CampaignBot::Mind::lookAtBases() {
    if (!graphRead) {
        std::vector<Entity*> found = world.findAllWithTag("Base");
        for (Entity* e : found) {
            baseManager* b = e->get<baseManager>();
            if (!b) continue;
            baseIndex[e] = static_cast<int>(bases.size());
            BaseView v;
            v.entity = e;
            v.base = b;
            bases.push_back(v);
        }
        std::unordered_map<int32_t, int> byNode;
        for (size_t i = 0; i < bases.size(); ++i) byNode[bases[i].base->nodeID] = static_cast<int>(i);
        for (size_t i = 0; i < bases.size(); ++i) {
            BaseView& v = bases[i];
            v.aerial = v.base->baseAppliance == baseManager::baseType::aerial;
            if (v.aerial) {
                for (size_t j = 0; j < bases.size(); ++j)
                    if (j != i) v.reach.push_back(static_cast<int>(j));
            } else {
                for (int32_t id : v.base->nodesInReach) {
                    auto it = byNode.find(id);
                    if (it != byNode.end() && it->second != static_cast<int>(i)) v.reach.push_back(it->second);
                }
            }
        }
        travel.assign(bases.size() * bases.size(), -1);
        incoming.resize(bases.size());
        warnedLoss.assign(bases.size(), 0);
        reserveBuffers();
        graphRead = true;
    }
    for (BaseView& v : bases) {
        const baseManager& b = *v.base;
        v.side = b.baseAlliance;
        v.pop = std::max(0, b.baseCurrentPopulation);
        v.capacity = b.baseCapacity;
        v.fortification = std::clamp(b.baseFortification, 1, 3);
        v.unitPeriod = unitPeriodOf(b.baseProductionSpeed);
        v.position = v.entity->position();
    }
}

// Every list the planning fills gets its room once, when the map is read, and every path its waypoints, so
// that a running match asks the heap for nothing.
void CampaignBot::Mind::reserveBuffers() {
    constexpr size_t columnsExpected = 64;
    constexpr size_t arrivalsExpected = 16;
    constexpr size_t stepsExpected = 32;
    for (const BaseView& v : bases)
        for (const Ref<Entity>& path : v.base->pathsToNodesInReach)
            if (Entity* p = path.get()) pathPoints(p);
    for (auto& list : incoming) list.reserve(arrivalsExpected);
    columnScratch.reserve(columnsExpected);
    sourceScratch.reserve(bases.size());
    waveScratch.reserve(bases.size() + static_cast<size_t>(judge.wearDownMostBlowsOnNeutral));
    sendScratch.reserve(bases.size());
    bestSendsScratch.reserve(bases.size());
    steps.reserve(stepsExpected);
}

void CampaignBot::Mind::lookAtColumns() {
    for (auto& list : incoming) list.clear();
    world.findAllWithTag("Troop", columnScratch);
    for (Entity* e : columnScratch) {
        const troopMover* column = e->get<troopMover>();
        if (!column || !column->enabled()) continue;
        Entity* destination = column->destination.get();
        auto it = destination ? baseIndex.find(destination) : baseIndex.end();
        if (it == baseIndex.end() || column->troopPower <= 0) continue;
        double left = remainingTime(*column, destination);
        if (left >= neverArrives) continue;
        incoming[static_cast<size_t>(it->second)].push_back({now + left, sideOfColumn(column->troopAlliance),
                                                             column->troopAppliance == troopMover::troopType::aerial,
                                                             column->troopPower});
    }
    for (auto& list : incoming) sortByArrival(list);
}

const std::vector<Vec3>& CampaignBot::Mind::pathPoints(Entity* path) const {
    auto [it, added] = pathCache.try_emplace(path);
    if (added)
        for (Entity* waypoint : path->children()) it->second.push_back(waypoint->position());
    return it->second;
}

// Seconds until a column on the field resolves, from where it is now along what is left of its way.
double CampaignBot::Mind::remainingTime(const troopMover& column, Entity* destination) const {
    if (!(column.speed > 0)) return neverArrives;
    Vec3 at = column.entity().position();
    Entity* path = column.troopAppliance == troopMover::troopType::ground ? column.pathToFollow.get() : nullptr;
    if (!path) return flatDistance(at, destination->position()) / column.speed;
    const std::vector<Vec3>& points = pathPoints(path);
    if (points.empty()) return neverArrives;
    // The nearest leg of the way (the first leg runs from the sender to the first waypoint) tells how far
    // the column has come.
    Vec3 from = column.startPoint ? column.startPoint->position() : points.front();
    size_t bestLeg = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (size_t leg = 0; leg < points.size(); ++leg) {
        Vec3 a = leg == 0 ? from : points[leg - 1];
        Vec3 b = points[leg];
        double abx = b.x - a.x, abz = b.z - a.z;
        double length2 = abx * abx + abz * abz;
        double t = length2 > 0 ? std::clamp(((at.x - a.x) * abx + (at.z - a.z) * abz) / length2, 0.0, 1.0) : 0;
        double px = a.x + abx * t - at.x, pz = a.z + abz * t - at.z;
        double d = px * px + pz * pz;
        if (d < bestDistance) {
            bestDistance = d;
            bestLeg = leg;
        }
    }
    double length = flatDistance(at, points[bestLeg]);
    for (size_t i = bestLeg + 1; i < points.size(); ++i) length += flatDistance(points[i - 1], points[i]);
    return length / column.speed;
}

// Seconds a column sent now from one base takes to resolve at another.
double CampaignBot::Mind::travelTime(int from, int to) const {
    double& known = travel[static_cast<size_t>(from) * bases.size() + static_cast<size_t>(to)];
    if (known >= 0) return known;
    const BaseView& a = bases[static_cast<size_t>(from)];
    const BaseView& b = bases[static_cast<size_t>(to)];
    double seconds;
    if (a.aerial) {
        seconds = flatDistance(a.position, b.position) / 2.0;
    } else {
        Entity* path = a.base->getPath(b.entity, a.entity);
        const std::vector<Vec3>* points = path ? &pathPoints(path) : nullptr;
        if (!points || points->empty()) {
            seconds = flatDistance(a.position, b.position);
        } else {
            seconds = flatDistance(a.position, points->front());
            for (size_t i = 1; i < points->size(); ++i) seconds += flatDistance((*points)[i - 1], (*points)[i]);
        }
    }
    known = seconds + columnStartDelay;
    return known;
}

// Hops from each of the player's bases to the nearest base that is not the player's, along the player's reach.
void CampaignBot::Mind::measureFront() {
    const int far = static_cast<int>(bases.size()) + 1;
    frontDistance.assign(bases.size(), far);
    for (size_t i = 0; i < bases.size(); ++i) {
        if (bases[i].side != Side::captured) continue;
        for (int j : bases[i].reach)
            if (bases[static_cast<size_t>(j)].side != Side::captured) frontDistance[i] = 1;
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < bases.size(); ++i) {
            if (bases[i].side != Side::captured) continue;
            for (int j : bases[i].reach) {
                if (bases[static_cast<size_t>(j)].side != Side::captured) continue;
                int through = frontDistance[static_cast<size_t>(j)] + 1;
                if (through < frontDistance[i]) {
                    frontDistance[i] = through;
                    changed = true;
                }
            }
        }
    }
}

// ---- Predicting -----------------------------------------------------------------------------------------

// Plays the known arrivals at a base, plus `extra` (arrivals in time order), with its growth in between.
SimState CampaignBot::Mind::simulate(int index, std::span<const Arrival> extra, int popChange) const {
    const BaseView& b = bases[static_cast<size_t>(index)];
    SimState s{b.side, std::max(0, b.pop + popChange), b.side == Side::captured ? 0.0 : hostileGrowthHead, {}};
    double clock = now;
    auto grow = [&](double until) {
        double dt = until - clock;
        clock = std::max(clock, until);
        if (dt <= 0 || s.side == Side::neutral || b.unitPeriod <= 0 || s.pop >= b.capacity) return;
        double units = s.growth + dt / b.unitPeriod;
        double whole = std::floor(units);
        s.growth = units - whole;
        s.pop = static_cast<int>(std::min<double>(b.capacity, s.pop + whole));
    };
    auto arrive = [&](const Arrival& a) {
        grow(a.at);
        if (a.side == s.side) {
            s.pop += a.aerial == b.aerial ? a.power : (a.power + 1) / 2;
            return;
        }
        int64_t multiplier = a.aerial == b.aerial ? 1 : 2;
        int64_t rest = multiplier * s.pop * b.fortification - a.power;
        if (rest < 0) {
            if (s.side == Side::captured && !s.lostAt) s.lostAt = a.at;
            s.side = a.side;
            s.pop = static_cast<int>(-rest);
        } else {
            s.pop = static_cast<int>(rest / (multiplier * b.fortification));
        }
    };
    const std::vector<Arrival>& known = incoming[static_cast<size_t>(index)];
    size_t k = 0, e = 0;
    // An extra arrival due at the same moment as a known one comes after it: the careful reading.
    while (k < known.size() || e < extra.size()) {
        if (e >= extra.size() || (k < known.size() && known[k].at <= extra[e].at))
            arrive(known[k++]);
        else
            arrive(extra[e++]);
    }
    return s;
}

bool CampaignBot::Mind::playerHolds(int base, std::span<const Arrival> extra, int popChange) const {
    SimState s = simulate(base, extra, popChange);
    return !s.lostAt && s.side == Side::captured;
}

bool CampaignBot::Mind::playerEndsWith(int base, std::span<const Arrival> extra) const {
    return simulate(base, extra, 0).side == Side::captured;
}

// When one of the player's bases falls to the columns already on their way, the moment it falls.
std::optional<double> CampaignBot::Mind::lossTime(int index) const {
    return simulate(index, {}, 0).lostAt;
}

// The smallest column of the player's that, arriving at `at`, leaves the target the player's once every
// known column has arrived; -1 when even `limit` does not.
int CampaignBot::Mind::powerToTake(int target, double at, bool aerial, int limit) const {
    if (limit <= 0) return -1;
    Arrival mine{at, Side::captured, aerial, limit};
    if (!playerEndsWith(target, {&mine, 1})) return -1;
    int low = 1, high = limit;
    while (low < high) {
        int mid = low + (high - low) / 2;
        mine.power = mid;
        if (playerEndsWith(target, {&mine, 1}))
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

// The smallest reinforcement arriving at `at` that keeps a base of the player's from falling; -1 when even
// `limit` does not.
int CampaignBot::Mind::powerToHold(int base, double at, bool aerial, int limit) const {
    if (limit <= 0) return -1;
    Arrival help{at, Side::captured, aerial, limit};
    if (!playerHolds(base, {&help, 1}, 0)) return -1;
    int low = 1, high = limit;
    while (low < high) {
        int mid = low + (high - low) / 2;
        help.power = mid;
        if (playerHolds(base, {&help, 1}, 0))
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

// Whether a hostile base is likely to turn on the player's bases soon. The commanders go for neutral bases in
// their reach first, so a hostile base with a neutral neighbour looks elsewhere.
// `soonTaken` is a neutral base the player is about to take, which will not count as neutral then.
bool CampaignBot::Mind::looksForPlayer(int hostileBase, int soonTaken) const {
    for (int n : bases[static_cast<size_t>(hostileBase)].reach)
        if (n != soonTaken && bases[static_cast<size_t>(n)].side == Side::neutral) return false;
    return true;
}

// A send must not be what makes its base fall: neither to the columns already coming, nor to what a nearby
// hostile base could throw at it. A base that would fall anyway may send.
bool CampaignBot::Mind::safeToSend(int from, int amount, int target) const {
    if (playerHolds(from, {}, 0) && !playerHolds(from, {}, -amount)) return false;
    for (size_t h = 0; h < bases.size(); ++h) {
        const BaseView& threat = bases[h];
        if (!hostile(threat.side) || static_cast<int>(h) == target || threat.pop <= 0) continue;
        if (std::find(threat.reach.begin(), threat.reach.end(), from) == threat.reach.end()) continue;
        if (!looksForPlayer(static_cast<int>(h), target)) continue;
        double seconds = travelTime(static_cast<int>(h), from);
        if (seconds > judge.nearbySeconds) continue;
        double share = threat.side == Side::outlander ? judge.outlanderThreatShare : judge.enemyThreatShare;
        Arrival blow{now + seconds, threat.side, threat.aerial, static_cast<int>(threat.pop * share)};
        if (playerHolds(from, {&blow, 1}, 0) && !playerHolds(from, {&blow, 1}, -amount)) return false;
    }
    return true;
}

// ---- Deciding -------------------------------------------------------------------------------------------

double CampaignBot::Mind::valueOf(int target) const {
    const BaseView& t = bases[static_cast<size_t>(target)];
    double production = t.unitPeriod > 0 ? 1.0 / t.unitPeriod : 0.2;
    double value = production + t.capacity / 100.0;
    if (hostile(t.side)) value *= 2;  // it stops growing for them and starts growing for the player
    if (t.side == Side::neutral && now - world.time.levelLoadTime < judge.openingSeconds)
        value *= judge.openingNeutralBonus;
    return value;
}

// Half when half is enough, all when all is needed, nothing when even all is not.
std::optional<CampaignBot::Mind::Send> CampaignBot::Mind::sendFor(int from, int need) const {
    const BaseView& s = bases[static_cast<size_t>(from)];
    if (need <= 0) return std::nullopt;
    if (s.pop / 2 >= need) return Send{from, -1, false, s.pop / 2};
    if (s.pop >= need) return Send{from, -1, true, s.pop};
    return std::nullopt;
}

void CampaignBot::Mind::plan() {
    ++counts.plans;
    look();
    if (tracing && now >= nextDump) {
        dumpField();
        nextDump = now + 20;
    }
    if (anySelected()) {
        addStep({StepKind::TapBackground});
        return;
    }
    if (planDefence() || planAttack() || planCombinedAttack() || planWearDown() || planConsolidation()) return;
    planCooldown = framesBetweenIdlePlans;
}

bool CampaignBot::Mind::planDefence() {
    struct Option {
        Send send;
        double seconds;
    };
    for (size_t x = 0; x < bases.size(); ++x) {
        if (bases[x].side != Side::captured) continue;
        std::optional<double> falls = lossTime(static_cast<int>(x));
        if (!falls) continue;
        std::optional<Option> best;
        for (size_t s = 0; s < bases.size(); ++s) {
            const BaseView& from = bases[s];
            if (s == x || from.side != Side::captured || from.pop < 2) continue;
            if (std::find(from.reach.begin(), from.reach.end(), static_cast<int>(x)) == from.reach.end()) continue;
            double seconds = travelTime(static_cast<int>(s), static_cast<int>(x));
            if (now + seconds >= *falls) continue;
            int need = powerToHold(static_cast<int>(x), now + seconds, from.aerial, from.pop);
            if (need < 0) continue;
            std::optional<Send> send = sendFor(static_cast<int>(s), std::min(from.pop, withMargin(need, false)));
            if (!send || !safeToSend(static_cast<int>(s), send->amount, -1)) continue;
            send->to = static_cast<int>(x);
            // Half sends first, then the quickest.
            double rank = seconds + (send->full ? 1000 : 0);
            if (!best || rank < best->seconds) best = Option{*send, rank};
        }
        if (best) {
            queueSend(best->send, "defend");
            return true;
        }
        // No single base can save it in time: several together may.
        std::vector<std::pair<double, int>>& helpers = sourceScratch;
        helpers.clear();
        for (size_t s = 0; s < bases.size(); ++s) {
            const BaseView& from = bases[s];
            if (s == x || from.side != Side::captured || from.pop < 2) continue;
            if (std::find(from.reach.begin(), from.reach.end(), static_cast<int>(x)) == from.reach.end()) continue;
            double seconds = travelTime(static_cast<int>(s), static_cast<int>(x));
            if (now + seconds < *falls && safeToSend(static_cast<int>(s), from.pop, -1))
                helpers.push_back({seconds, static_cast<int>(s)});
        }
        std::sort(helpers.begin(), helpers.end());
        std::vector<Arrival>& help = waveScratch;
        std::vector<Send>& sends = sendScratch;
        help.clear();
        sends.clear();
        for (auto [seconds, s] : helpers) {
            const BaseView& from = bases[static_cast<size_t>(s)];
            help.push_back({now + seconds, Side::captured, from.aerial, from.pop});
            sortByArrival(help);
            sends.push_back({s, static_cast<int>(x), true, from.pop});
            if (playerHolds(static_cast<int>(x), help, 0)) {
                for (auto it = sends.rbegin(); it != sends.rend(); ++it) queueSend(*it, "defend together");
                return true;
            }
        }
        if (!std::exchange(warnedLoss[x], 1))
            trace("cannot save %s (%d) from what arrives at %.2f", bases[x].entity->name().c_str(), bases[x].pop,
                  *falls);
    }
    return false;
}

bool CampaignBot::Mind::planAttack() {
    std::optional<Send> best;
    double bestScore = 0;
    for (size_t t = 0; t < bases.size(); ++t) {
        const BaseView& target = bases[t];
        if (target.side == Side::captured) continue;
        if (playerEndsWith(static_cast<int>(t), {})) continue;  // already won by columns on their way
        bool quiet = target.side == Side::neutral && incoming[t].empty();
        for (size_t s = 0; s < bases.size(); ++s) {
            const BaseView& from = bases[s];
            if (from.side != Side::captured || from.pop < 2) continue;
            if (std::find(from.reach.begin(), from.reach.end(), static_cast<int>(t)) == from.reach.end()) continue;
            double seconds = travelTime(static_cast<int>(s), static_cast<int>(t));
            int need = powerToTake(static_cast<int>(t), now + seconds, from.aerial, from.pop);
            if (need < 0) continue;
            std::optional<Send> send = sendFor(static_cast<int>(s), withMargin(need, quiet));
            if (!send || !safeToSend(static_cast<int>(s), send->amount, static_cast<int>(t))) continue;
            double score = valueOf(static_cast<int>(t)) / (need + 2 + 0.5 * seconds);
            if (!best || score > bestScore) {
                best = *send;
                best->to = static_cast<int>(t);
                bestScore = score;
            }
        }
    }
    if (!best) return false;
    queueSend(*best, "attack");
    return true;
}

// Several bases at once against a target none of them can take alone.
bool CampaignBot::Mind::planCombinedAttack() {
    std::vector<Send>& bestSends = bestSendsScratch;
    bestSends.clear();
    double bestScore = 0;
    for (size_t t = 0; t < bases.size(); ++t) {
        const BaseView& target = bases[t];
        if (target.side == Side::captured || playerEndsWith(static_cast<int>(t), {})) continue;
        std::vector<std::pair<double, int>>& sources = sourceScratch;
        sources.clear();
        for (size_t s = 0; s < bases.size(); ++s) {
            const BaseView& from = bases[s];
            if (from.side != Side::captured || from.pop < 2) continue;
            if (std::find(from.reach.begin(), from.reach.end(), static_cast<int>(t)) == from.reach.end()) continue;
            sources.push_back({travelTime(static_cast<int>(s), static_cast<int>(t)), static_cast<int>(s)});
        }
        if (sources.size() < 2) continue;
        std::sort(sources.begin(), sources.end());
        double spread =
            target.side == Side::neutral ? judge.combinedSpreadSecondsOnNeutral : judge.combinedSpreadSeconds;
        std::vector<Arrival>& wave = waveScratch;
        std::vector<Send>& sends = sendScratch;
        wave.clear();
        sends.clear();
        int total = 0;
        for (auto [seconds, s] : sources) {
            if (static_cast<int>(sends.size()) >= judge.combinedMostSources) break;
            if (seconds - sources.front().first > spread) break;
            const BaseView& from = bases[static_cast<size_t>(s)];
            int amount = from.pop;
            if (!safeToSend(s, amount, static_cast<int>(t))) {
                amount = from.pop / 2;
                if (amount < 1 || !safeToSend(s, amount, static_cast<int>(t))) continue;
            }
            // The margin is taken off every column: the attack must work with a little less than is sent.
            int counted = std::max(0, amount - std::max(1, amount / 8));
            wave.push_back({now + seconds, Side::captured, from.aerial, counted});
            sortByArrival(wave);
            sends.push_back({s, static_cast<int>(t), amount == from.pop, amount});
            total += amount;
            if (sends.size() >= 2 && playerEndsWith(static_cast<int>(t), wave)) {
                double score = valueOf(static_cast<int>(t)) / (total + 2 + 0.5 * seconds);
                if (bestSends.empty() || score > bestScore) {
                    bestSends = sends;
                    bestScore = score;
                }
                break;
            }
        }
    }
    if (bestSends.empty()) return false;
    // The farthest goes first, so that the columns arrive close together.
    for (auto it = bestSends.rbegin(); it != bestSends.rend(); ++it) queueSend(*it, "attack together");
    return true;
}

// A full base grows nothing, so one whose every target is too strong to take in one go still fights: all of it
// now and, each time it has grown full again, all of it once more, while the blows leave the target the
// player's in the end. A neutral base never grows back, so every blow counts; a hostile one must not grow back
// faster than the blows come.
bool CampaignBot::Mind::planWearDown() {
    std::optional<Send> best;
    double bestScore = 0;
    std::vector<Arrival>& blows = waveScratch;
    auto counted = [](int amount) { return std::max(0, amount - std::max(1, amount / 8)); };
    for (size_t s = 0; s < bases.size(); ++s) {
        const BaseView& from = bases[s];
        if (from.side != Side::captured || from.pop < from.capacity || from.pop < 2 || from.unitPeriod <= 0) continue;
        double refill = from.capacity * from.unitPeriod;
        for (int t : from.reach) {
            const BaseView& target = bases[static_cast<size_t>(t)];
            if (target.side == Side::captured || playerEndsWith(t, {})) continue;
            if (!safeToSend(static_cast<int>(s), from.pop, t)) continue;
            double seconds = travelTime(static_cast<int>(s), t);
            blows.clear();
            blows.push_back({now + seconds, Side::captured, from.aerial, counted(from.pop)});
            int needed = 0;
            int most = target.side == Side::neutral ? judge.wearDownMostBlowsOnNeutral : judge.wearDownMostBlows;
            for (int blow = 1; blow <= most; ++blow) {
                if (playerEndsWith(t, blows)) {
                    needed = blow;
                    break;
                }
                blows.push_back({now + seconds + blow * refill, Side::captured, from.aerial, counted(from.capacity)});
            }
            if (needed == 0) continue;
            double score = valueOf(t) / (needed * from.capacity + 2 + 0.5 * seconds);
            if (!best || score > bestScore) {
                best = Send{static_cast<int>(s), t, true, from.pop};
                bestScore = score;
            }
        }
    }
    if (!best) return false;
    queueSend(*best, "wear down");
    return true;
}

// Whether units may flow from base b to base a: towards the front first, then to the bigger base; between two
// equal bases, to the one with more bases to take in its reach, and then by a fixed order, so that equal full
// bases still combine and the flow never turns back on itself.
bool CampaignBot::Mind::standsAhead(int a, int b) const {
    int da = frontDistance[static_cast<size_t>(a)], db = frontDistance[static_cast<size_t>(b)];
    if (da != db) return da < db;
    int pa = bases[static_cast<size_t>(a)].pop, pb = bases[static_cast<size_t>(b)].pop;
    if (pa != pb) return pa > pb;
    auto targets = [&](int i) {
        const std::vector<int>& reach = bases[static_cast<size_t>(i)].reach;
        return std::count_if(reach.begin(), reach.end(),
                             [&](int n) { return bases[static_cast<size_t>(n)].side != Side::captured; });
    };
    auto ta = targets(a), tb = targets(b);
    if (ta != tb) return ta > tb;
    return a > b;
}

// A full base passes units on, so that it grows again: forward when it is behind the front, else to a
// neighbour at the same distance from the front that stands ahead of it, which gathers the strength for a
// large attack. A ground base whose only way forward is an aerial base of the player's passes its units there,
// though they count half: full, it would grow nothing.
bool CampaignBot::Mind::planConsolidation() {
    for (size_t s = 0; s < bases.size(); ++s) {
        const BaseView& from = bases[s];
        if (from.side != Side::captured || from.pop < from.capacity || from.pop < 2) continue;
        int best = -1, bestOtherType = -1;
        for (int n : from.reach) {
            const BaseView& to = bases[static_cast<size_t>(n)];
            if (to.side != Side::captured || !standsAhead(n, static_cast<int>(s))) continue;
            int& pick = to.aerial == from.aerial ? best : bestOtherType;
            if (pick < 0 || standsAhead(n, pick)) pick = n;
        }
        if (best < 0 && !from.aerial) best = bestOtherType;
        if (best < 0) continue;
        bool behind = frontDistance[static_cast<size_t>(best)] < frontDistance[s];
        Send send{static_cast<int>(s), best, behind, behind ? from.pop : from.pop / 2};
        // Half of a base that may not empty itself still makes room to grow.
        if (send.full && !safeToSend(send.from, send.amount, -1)) send = Send{send.from, best, false, from.pop / 2};
        if (!safeToSend(send.from, send.amount, -1)) continue;
        queueSend(send, behind ? "move forward" : "gather");
        return true;
    }
    return false;
}

void CampaignBot::Mind::dumpField() const {
    if (!tracing) return;
    for (const BaseView& v : bases)
        trace("  %-28s %-9s %s pop %3d/%3d f%d front %d", v.entity->name().c_str(), sideName(v.side),
              v.aerial ? "air   " : "ground", v.pop, v.capacity, v.fortification,
              frontDistance[static_cast<size_t>(&v - bases.data())]);
}

void CampaignBot::Mind::queueSend(const Send& send, const char* why) {
    const BaseView& from = bases[static_cast<size_t>(send.from)];
    const BaseView& to = bases[static_cast<size_t>(send.to)];
    trace("%s: %s %s %d/%d -> %s %s %d (f%d)%s", why, from.entity->name().c_str(), send.full ? "all" : "half",
          send.amount, from.pop, sideName(to.side), to.entity->name().c_str(), to.pop, to.fortification,
          from.aerial ? " by air" : "");
    int least = send.full ? std::max(1, send.amount - 1) : send.amount;
    addStep({StepKind::TapBase, send.from, 0, 0, send.full ? 0 : least * 2});
    addStep({StepKind::ExpectSelected, send.from, 1});
    if (send.full) {
        addStep({StepKind::TapBase, send.from, 0, 0, least});
        addStep({StepKind::ExpectSelected, send.from, 2});
    }
    addStep({StepKind::TapBase, send.to, 1});
    addStep({StepKind::Wait, -1, 0, framesAfterSend});
}

// ---- Acting ---------------------------------------------------------------------------------------------

bool CampaignBot::Mind::anySelected() const {
    for (const BaseView& v : bases)
        if (v.base->isHalfSelected || v.base->isDoubleSelected) return true;
    return false;
}

bool CampaignBot::Mind::hits(Vec2 screenPoint, Entity* target) const {
    Camera* camera = world.mainCamera();
    if (!camera) return false;
    Ray ray;
    RaycastHit hit;
    for (Entity* e = crown::entityAtScreenPoint(world, screenPoint, ray, hit, camera->farClipPlane); e; e = e->parent())
        if (e == target) return true;
    return false;
}

// Where on the screen to tap an entity: its centre, or a point a little off it when something else is in
// the way there.
std::optional<Vec2> CampaignBot::Mind::tapPointOf(Entity* target) {
    Camera* camera = world.mainCamera();
    if (!camera || !target) return std::nullopt;
    Vec3 centre = target->position();
    float reach = std::max(0.05f, 0.3f * std::fabs(target->lossyScale().x));
    const Vec3 offsets[] = {{0, 0, 0},      {reach, 0, 0},     {-reach, 0, 0},     {0, 0, reach},
                            {0, 0, -reach}, {reach, 0, reach}, {-reach, 0, -reach}};
    for (Vec3 offset : offsets) {
        Vec3 p = camera->worldToScreenPoint(centre + offset);
        if (p.z <= 0 || p.x < 0 || p.y < 0 || p.x > static_cast<float>(world.screen.width) ||
            p.y > static_cast<float>(world.screen.height))
            continue;
        Vec2 point{p.x, p.y};
        if (hits(point, target)) return point;
    }
    return std::nullopt;
}

// A point of the screen where a tap lands on the background, searched once.
std::optional<Vec2> CampaignBot::Mind::backgroundPoint() {
    if (backgroundSearched) return background;
    backgroundSearched = true;
    Entity* deactivator = world.findWithTag("Deactivator");
    if (!deactivator) return std::nullopt;
    constexpr int steps = 9;
    for (int row = 0; row < steps && !background; ++row) {
        for (int column = 0; column < steps; ++column) {
            // Rows from the middle outwards, as bases tend to sit in the middle.
            Vec2 point{static_cast<float>(world.screen.width) * (column + 0.5f) / steps,
                       static_cast<float>(world.screen.height) * (row + 0.5f) / steps};
            if (hits(point, deactivator)) {
                background = point;
                break;
            }
        }
    }
    return background;
}

void CampaignBot::Mind::press(InputState& state, Vec2 point) {
    state.mousePosition = point;
    state.mouseDown[mouseLeft] = true;
    state.mouseHeld[mouseLeft] = true;
    buttonDown = true;
    cooldown = framesPerTap - 1;
    ++counts.taps;
}

bool CampaignBot::Mind::stepsLeft() const {
    return nextStep < steps.size();
}

void CampaignBot::Mind::addStep(const Step& step) {
    if (!stepsLeft()) {
        steps.clear();
        nextStep = 0;
    }
    steps.push_back(step);
}

void CampaignBot::Mind::abortSteps() {
    steps.clear();
    nextStep = 0;
    planCooldown = 0;
}

void CampaignBot::Mind::fill(InputState& state) {
    if (gameManager::GameIsFinished && lastRecord.decidedAt < 0) lastRecord.decidedAt = world.time.timeSinceLevelLoad();
    lastRecord.counts = counts;
    if (buttonDown) {
        state.mouseUp[mouseLeft] = true;
        state.mouseHeld[mouseLeft] = false;
        buttonDown = false;
    }
    if (cooldown > 0) {
        --cooldown;
        return;
    }
    // Once the match is decided the results panel owns the screen: the only tap left is its way out.
    if (gameManager::GameIsFinished) {
        abortSteps();
        leaveResults(state);
        return;
    }
    if (!stepsLeft()) {
        if (planCooldown > 0) {
            --planCooldown;
            return;
        }
        plan();
    }
    while (stepsLeft()) {
        Step step = steps[nextStep++];
        switch (step.kind) {
            case StepKind::Wait:
                cooldown = step.frames - 1;
                return;
            case StepKind::ExpectSelected: {
                const baseManager& b = *bases[static_cast<size_t>(step.base)].base;
                bool ok = step.level == 1 ? (b.isHalfSelected || b.isDoubleSelected) : b.isDoubleSelected;
                if (!ok) {
                    ++counts.selectionsLost;
                    trace("selection of %s lost", bases[static_cast<size_t>(step.base)].entity->name().c_str());
                    abortSteps();
                    if (anySelected()) addStep({StepKind::TapBackground});
                }
                continue;
            }
            case StepKind::TapBackground: {
                std::optional<Vec2> point = backgroundPoint();
                if (!point) continue;
                press(state, *point);
                return;
            }
            case StepKind::TapBase: {
                const BaseView& v = bases[static_cast<size_t>(step.base)];
                bool sender = step.level == 0;
                // What the plan counted on must still be on the field.
                if (sender && (v.base->baseAlliance != Side::captured ||
                               v.base->baseCurrentPopulation < step.minimumPopulation)) {
                    trace("%s changed before its tap; planning again", v.entity->name().c_str());
                    abortSteps();
                    if (anySelected()) addStep({StepKind::TapBackground});
                    continue;
                }
                std::optional<Vec2> point = tapPointOf(v.entity);
                if (!point) {
                    trace("cannot see %s to tap it", v.entity->name().c_str());
                    abortSteps();
                    if (anySelected()) addStep({StepKind::TapBackground});
                    planCooldown = framesBetweenIdlePlans;
                    continue;
                }
                if (!sender) ++counts.sendsOrdered;
                press(state, *point);
                return;
            }
        }
    }
}

// After a win the panel's next button, after a defeat its menu button: both lead to the campaign's menu.
void CampaignBot::Mind::leaveResults(InputState& state) {
    if (resultsLeft) return;
    Entity* button = world.find(gameManager::winOrLose == "WIN" ? "__nextLevel" : "__backToMenu");
    if (!button || !button->activeInHierarchy()) {
        framesOnResults = 0;
        return;
    }
    if (++framesOnResults < framesReadingResults) return;
    std::optional<Vec2> point = tapPointOf(button);
    if (!point) return;
    trace("leaving the results through %s", button->name().c_str());
    resultsLeft = true;
    press(state, *point);
}

// ---- The input source -----------------------------------------------------------------------------------

CampaignBot::CampaignBot(World& world) : mind(std::make_unique<Mind>(world)) {
    lastRecord = BotRecord{world.activeSceneName(), {}, -1};
}
CampaignBot::~CampaignBot() = default;

void CampaignBot::fill(InputState& state, World&) {
    mind->fill(state);
}

const CampaignBot::Counts& CampaignBot::counts() const {
    return mind->counts;
}

void CampaignBot::setTrace(bool on) {
    mind->tracing = on;
}

bool isCampaignLevel(World& world) {
    return world.find("___SceneGraph") != nullptr;
}

void registerCampaignBot() {
    registerBot("campaign", isCampaignLevel,
                [](World& world) -> std::unique_ptr<InputSource> { return std::make_unique<CampaignBot>(world); });
    registerRunStartHook("campaignBot", [] { lastRecord = BotRecord{}; });
    // The newest level the bot played, also when the run went on to a menu afterwards.
    registerReportSection("campaignBot", [](World&, ReportWriter& out) {
        if (lastRecord.scene.empty()) return;
        out.addString("scene", lastRecord.scene);
        out.addNumber("decidedAt", lastRecord.decidedAt);
        out.addInteger("taps", lastRecord.counts.taps);
        out.addInteger("sendsOrdered", lastRecord.counts.sendsOrdered);
        out.addInteger("selectionsLost", lastRecord.counts.selectionsLost);
        out.addInteger("plans", lastRecord.counts.plans);
    });
}

}  // namespace crown
