#pragma once
// The members of one tag on a uniform grid over the ground plane (x, z), so that finding the member nearest
// to a point looks at a few cells around it instead of at every member. Members that moved are filed again
// before the next search; the cell size follows the members' spread and number.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/math/vec.h"

namespace crown {

class Entity;

class TagGrid {
public:
    explicit TagGrid(const std::string& tag) : tagText(&tag) {}
    TagGrid(const TagGrid&) = delete;
    TagGrid& operator=(const TagGrid&) = delete;

    // The interned tag text the members carry.
    const std::string* tag() const { return tagText; }
    size_t size() const { return members.size(); }

    // Members are added in the order they got the tag; that order settles equal distances.
    void add(Entity* e);
    void remove(Entity* e);
    void noteMoved(Entity* e);

    // The active member nearest to `point` (squared distance in space, the earliest member among equals),
    // other than `except`; null when there is none. Returns false without an answer when the grid cannot
    // answer exactly (a member or the point is not finite or is astronomically far out): scan instead.
    bool nearest(Vec3 point, const Entity* except, Entity*& found);
    // A soldier's choice of opponent among the active members that got the tag before `before` (see mark()):
    // the earliest member whose distance to `point` is at most `lockReach`, when there is one; else the nearest,
    // the earliest among equals. Distances are compared as `distance()` computes them, rounding included, so
    // two members a hair apart in squared distance can tie. Null when no member is at a finite distance. Returns
    // false without an answer when the grid cannot answer exactly, as nearest() does.
    bool target(Vec3 point, float lockReach, uint64_t before, Entity*& found);
    // The order the next member will get: the members there are now all come before it.
    uint64_t mark() const { return nextOrder; }
    // The order of a member (it must be one).
    uint64_t orderOf(const Entity* e) const;

private:
    static constexpr uint32_t noBucket = UINT32_MAX;
    // What a search reads of a member, apart from the rest so that a search reads few cache lines.
    struct Filed {
        Vec3 position;  // as filed; equal to the entity's position once moved members are filed again
        int32_t cx = 0, cz = 0;
        uint32_t next = noBucket;  // the members of one bucket are a chain through the list: filing never allocates
    };
    struct Member {
        Entity* entity;
        uint64_t order;
        uint32_t bucket = noBucket;    // noBucket: not filed, see `unplaced`
        uint32_t previous = noBucket;  // in the bucket's chain
        int32_t movedSlot = -1;        // index in `moved`, -1 when filed
    };
    struct Best {
        uint32_t index = noBucket;
        float distance = 0;
    };
    // The two candidates of target(): the earliest within the lock reach and the nearest.
    struct TargetBest {
        float lockBound = 0;  // squared distances past both bounds cannot win
        float nearestBound = std::numeric_limits<float>::infinity();
        uint32_t locked = noBucket;
        uint32_t nearest = noBucket;
        float nearestDistance = 0;
    };

    void fileMoved();
    void rebuild();
    void place(uint32_t index);
    void unplace(uint32_t index);
    void consider(uint32_t index, Vec3 point, const Entity* except, Best& best) const;
    void moveMember(uint32_t from, uint32_t to);
    void scanCell(int32_t cx, int32_t cz, Vec3 point, const Entity* except, Best& best) const;
    void considerTarget(uint32_t index, Vec3 point, float lockReach, uint64_t before, TargetBest& best) const;
    void prepareSearch();
    // Calls visit(cx, cz) for the cells of ring r around (qx, qz) that may hold members.
    template <class Visit>
    void forRing(int32_t qx, int32_t qz, int32_t r, Visit&& visit) const;
    Entity* scanAll(Vec3 point, const Entity* except) const;
    uint32_t bucketOf(int32_t cx, int32_t cz) const;

    const std::string* tagText;
    std::vector<Filed> filed;       // by member index
    std::vector<Member> members;    // by member index
    std::vector<uint32_t> moved;    // member indices waiting to be filed again
    std::vector<uint32_t> buckets;  // first member of each hashed cell's chain, noBucket for none
    uint64_t nextOrder = 0;
    size_t unplaced = 0;
    size_t builtFor = 0;  // members at the last rebuild
    size_t refiledSinceRebuild = 0;
    // Room for sorting at a rebuild, kept between rebuilds.
    std::vector<uint32_t> sortOrder;
    std::vector<Member> sortedMembers;
    std::vector<Filed> sortedFiled;
    float cellSize = 1;
    float inverseCell = 1;
    // Occupied cells lie within these bounds (they only grow between rebuilds).
    int32_t minCx = INT32_MAX, maxCx = INT32_MIN, minCz = INT32_MAX, maxCz = INT32_MIN;
    bool needsRebuild = true;
};

}  // namespace crown
