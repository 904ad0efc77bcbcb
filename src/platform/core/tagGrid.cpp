#include "platform/core/tagGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/entity.h"

namespace crown {
namespace {

// Beyond this a squared distance could overflow a float; such members are left to a plain scan.
constexpr float farCoordinate = 1e15f;
// Cell numbers stay within this, so that rounding puts a cell number out by less than a hundredth of a cell.
constexpr float cellNumberLimit = 1e5f;
// A member filed in ring r around the point's cell is at least r - 1 cells plus the point's gap to the nearest
// edge of its cell away; this much of a cell is kept back for rounding, so that no member can be nearer than
// its ring promises.
constexpr float ringSlack = 0.05f;
constexpr size_t minBuckets = 16;
// Squared distances within this factor of a bound may still round to it once their root is taken.
constexpr float roundingMargin = 1 + 1e-6f;
constexpr size_t rebuildFloor = 64;

bool placeable(Vec3 p) {
    return std::fabs(p.x) <= farCoordinate && std::fabs(p.y) <= farCoordinate && std::fabs(p.z) <= farCoordinate;
}

}  // namespace

uint32_t TagGrid::bucketOf(int32_t cx, int32_t cz) const {
    uint32_t h = static_cast<uint32_t>(cx) * 73856093u ^ static_cast<uint32_t>(cz) * 19349663u;
    return h & static_cast<uint32_t>(buckets.size() - 1);
}

void TagGrid::add(Entity* e) {
    auto index = static_cast<uint32_t>(members.size());
    members.push_back({e, nextOrder++});
    filed.push_back({e->position()});
    e->gridSlot = static_cast<int32_t>(index);
    e->watchFromAbove();
    // Filing reads the world values, so no cache above or at the member stays stale unnoticed.
    if (e->cacheSlot) e->worldTransform();
    if (members.size() > buckets.size()) needsRebuild = true;
    if (!needsRebuild) return place(index);
    ++unplaced;  // filed by the rebuild before the next search
}

// Moves the member at `from` into the free place `to`, keeping its chain, its moved entry and its entity's slot.
void TagGrid::moveMember(uint32_t from, uint32_t to) {
    members[to] = members[from];
    filed[to] = filed[from];
    Member& m = members[to];
    m.entity->gridSlot = static_cast<int32_t>(to);
    if (m.bucket != noBucket) {
        (m.previous == noBucket ? buckets[m.bucket] : filed[m.previous].next) = to;
        if (filed[to].next != noBucket) members[filed[to].next].previous = to;
    }
    if (m.movedSlot >= 0) moved[static_cast<size_t>(m.movedSlot)] = to;
}

void TagGrid::remove(Entity* e) {
    auto index = static_cast<uint32_t>(e->gridSlot);
    e->gridSlot = -1;
    unplace(index);
    if (int32_t slot = members[index].movedSlot; slot >= 0) {
        moved[static_cast<size_t>(slot)] = moved.back();
        members[moved[static_cast<size_t>(slot)]].movedSlot = slot;
        moved.pop_back();
    }
    auto last = static_cast<uint32_t>(members.size() - 1);
    if (index != last) moveMember(last, index);
    members.pop_back();
    filed.pop_back();
}

void TagGrid::noteMoved(Entity* e) {
    Member& m = members[static_cast<size_t>(e->gridSlot)];
    if (m.movedSlot >= 0) return;
    m.movedSlot = static_cast<int32_t>(moved.size());
    moved.push_back(static_cast<uint32_t>(e->gridSlot));
}

void TagGrid::place(uint32_t index) {
    Member& m = members[index];
    Filed& f = filed[index];
    if (!placeable(f.position)) {
        m.bucket = noBucket;
        ++unplaced;
        return;
    }
    float fx = std::floor(f.position.x * inverseCell), fz = std::floor(f.position.z * inverseCell);
    if (std::fabs(fx) > cellNumberLimit || std::fabs(fz) > cellNumberLimit) {
        // Wandered far past the field the cells were sized for: size them again before the next search.
        needsRebuild = true;
        m.bucket = noBucket;
        ++unplaced;
        return;
    }
    f.cx = static_cast<int32_t>(fx);
    f.cz = static_cast<int32_t>(fz);
    m.bucket = bucketOf(f.cx, f.cz);
    m.previous = noBucket;
    f.next = buckets[m.bucket];
    if (f.next != noBucket) members[f.next].previous = index;
    buckets[m.bucket] = index;
    minCx = std::min(minCx, f.cx);
    maxCx = std::max(maxCx, f.cx);
    minCz = std::min(minCz, f.cz);
    maxCz = std::max(maxCz, f.cz);
}

void TagGrid::unplace(uint32_t index) {
    Member& m = members[index];
    if (m.bucket == noBucket) {
        --unplaced;
        return;
    }
    const uint32_t next = filed[index].next;
    (m.previous == noBucket ? buckets[m.bucket] : filed[m.previous].next) = next;
    if (next != noBucket) members[next].previous = m.previous;
    m.bucket = noBucket;
}

void TagGrid::fileMoved() {
    for (uint32_t index : moved) {
        Member& m = members[index];
        Filed& f = filed[index];
        m.movedSlot = -1;
        Entity* e = m.entity;
        f.position = e->position();
        if (e->cacheSlot) e->worldTransform();
        // A rebuild files everyone anyway.
        if (needsRebuild) continue;
        if (m.bucket != noBucket && placeable(f.position)) {
            float fx = std::floor(f.position.x * inverseCell), fz = std::floor(f.position.z * inverseCell);
            if (fx == static_cast<float>(f.cx) && fz == static_cast<float>(f.cz)) continue;
        }
        unplace(index);
        place(index);
        ++refiledSinceRebuild;
    }
    moved.clear();
}

void TagGrid::rebuild() {
    needsRebuild = false;
    builtFor = members.size();
    // About one member per cell over the members' spread, and cell numbers kept small.
    float lowX = 0, highX = 0, lowZ = 0, highZ = 0, farthest = 0;
    bool any = false;
    for (const Filed& f : filed) {
        if (!placeable(f.position)) continue;
        Vec3 p = f.position;
        if (!any) {
            lowX = highX = p.x;
            lowZ = highZ = p.z;
            any = true;
        }
        lowX = std::min(lowX, p.x);
        highX = std::max(highX, p.x);
        lowZ = std::min(lowZ, p.z);
        highZ = std::max(highZ, p.z);
        farthest = std::max({farthest, std::fabs(p.x), std::fabs(p.z)});
    }
    float width = highX - lowX, depth = highZ - lowZ;
    float n = static_cast<float>(std::max<size_t>(members.size(), 1));
    float size = std::max(std::sqrt(width * depth / n), std::max(width, depth) / n);
    if (!(size > 0)) size = 1;
    size = std::max(size, farthest / (cellNumberLimit / 2));
    cellSize = size;
    inverseCell = 1 / size;

    // Members of one neighbourhood next to each other in memory: a search then reads a few close lines.
    auto cellOf = [&](const Filed& f) {
        if (!placeable(f.position)) return std::pair<float, float>{0, 0};
        return std::pair<float, float>{std::floor(f.position.z * inverseCell), std::floor(f.position.x * inverseCell)};
    };
    sortOrder.resize(members.size());
    sortedMembers.reserve(members.size());
    sortedFiled.reserve(members.size());
    for (uint32_t i = 0; i < members.size(); ++i) sortOrder[i] = i;
    std::sort(sortOrder.begin(), sortOrder.end(),
              [&](uint32_t a, uint32_t b) { return cellOf(filed[a]) < cellOf(filed[b]); });
    sortedMembers.clear();
    sortedFiled.clear();
    for (uint32_t i : sortOrder) {
        sortedMembers.push_back(members[i]);
        sortedFiled.push_back(filed[i]);
    }
    members.swap(sortedMembers);
    filed.swap(sortedFiled);
    for (uint32_t i = 0; i < members.size(); ++i) members[i].entity->gridSlot = static_cast<int32_t>(i);
    refiledSinceRebuild = 0;

    size_t bucketCount = minBuckets;
    while (bucketCount < members.size() * 2) bucketCount *= 2;
    buckets.assign(bucketCount, noBucket);
    unplaced = 0;
    minCx = minCz = INT32_MAX;
    maxCx = maxCz = INT32_MIN;
    for (uint32_t i = 0; i < members.size(); ++i) place(i);
}

void TagGrid::consider(uint32_t index, Vec3 point, const Entity* except, Best& best) const {
    float d = (filed[index].position - point).sqrLength();
    if (best.index != noBucket &&
        (d > best.distance || (d == best.distance && members[index].order > members[best.index].order)))
        return;
    // The entity itself is looked at only when it would win: most members lose on distance alone.
    const Entity* e = members[index].entity;
    if (e == except || !e->activeInHierarchy()) return;
    best = {index, d};
}

void TagGrid::scanCell(int32_t cx, int32_t cz, Vec3 point, const Entity* except, Best& best) const {
    for (uint32_t index = buckets[bucketOf(cx, cz)]; index != noBucket;) {
        const Filed& f = filed[index];
        if (f.cx == cx && f.cz == cz) consider(index, point, except, best);
        index = f.next;
    }
}

Entity* TagGrid::scanAll(Vec3 point, const Entity* except) const {
    Best best;
    for (uint32_t i = 0; i < members.size(); ++i) consider(i, point, except, best);
    return best.index == noBucket ? nullptr : members[best.index].entity;
}

void TagGrid::prepareSearch() {
    fileMoved();
    // Sized again as the crowd grows or shrinks, and sorted again once as many changed cells as there are
    // members, which keeps the cost of a rebuild to a few steps per change.
    if (needsRebuild || members.size() > buckets.size() || members.size() > builtFor * 2 ||
        (members.size() >= rebuildFloor && members.size() * 4 < builtFor) ||
        refiledSinceRebuild > std::max(members.size(), rebuildFloor))
        rebuild();
}

bool TagGrid::nearest(Vec3 point, const Entity* except, Entity*& found) {
    prepareSearch();
    found = nullptr;
    if (unplaced > 0 || !placeable(point)) return false;
    if (maxCx < minCx) return true;  // no member filed: none, or none placeable (answered above)
    float fx = std::floor(point.x * inverseCell), fz = std::floor(point.z * inverseCell);
    if (std::fabs(fx) > cellNumberLimit || std::fabs(fz) > cellNumberLimit) {
        found = scanAll(point, except);
        return true;
    }
    const auto qx = static_cast<int32_t>(fx), qz = static_cast<int32_t>(fz);
    const float gx = point.x * inverseCell - fx, gz = point.z * inverseCell - fz;
    const float edgeGap = std::min({gx, 1 - gx, gz, 1 - gz}) - ringSlack;
    // Rings nearer than the occupied cells are empty.
    int32_t r = std::max({0, minCx - qx, qx - maxCx, minCz - qz, qz - maxCz});
    // Past this many cells a plain look at every member is cheaper (and just as exact).
    const size_t cellBudget = members.size() * 2 + 16;
    size_t cellsSeen = 0;
    Best best;
    for (;; ++r) {
        if (best.index != noBucket && r >= 1) {
            float reach = std::max(0.0f, static_cast<float>(r - 1) + edgeGap) * cellSize;
            if (reach * reach > best.distance) break;
        }
        const int32_t x0 = qx - r, x1 = qx + r, z0 = qz - r, z1 = qz + r;
        const int32_t xa = std::max(x0, minCx), xb = std::min(x1, maxCx);
        const int32_t za = std::max(z0 + 1, minCz), zb = std::min(z1 - 1, maxCz);
        cellsSeen +=
            static_cast<size_t>(std::max(0, xb - xa + 1)) * 2 + static_cast<size_t>(std::max(0, zb - za + 1)) * 2;
        if (cellsSeen > cellBudget) {
            found = scanAll(point, except);
            return true;
        }
        if (r == 0) {
            scanCell(qx, qz, point, except, best);
        } else {
            for (int32_t z : {z0, z1})
                if (z >= minCz && z <= maxCz)
                    for (int32_t x = xa; x <= xb; ++x) scanCell(x, z, point, except, best);
            for (int32_t x : {x0, x1})
                if (x >= minCx && x <= maxCx)
                    for (int32_t z = za; z <= zb; ++z) scanCell(x, z, point, except, best);
        }
        // Once the ring holds every occupied cell, every member has been seen.
        if (x0 <= minCx && x1 >= maxCx && z0 <= minCz && z1 >= maxCz) break;
    }
    found = best.index == noBucket ? nullptr : members[best.index].entity;
    return true;
}

uint64_t TagGrid::orderOf(const Entity* e) const {
    return members[static_cast<size_t>(e->gridSlot)].order;
}

template <class Visit>
void TagGrid::forRing(int32_t qx, int32_t qz, int32_t r, Visit&& visit) const {
    if (r == 0) {
        visit(qx, qz);
        return;
    }
    const int32_t x0 = qx - r, x1 = qx + r, z0 = qz - r, z1 = qz + r;
    const int32_t xa = std::max(x0, minCx), xb = std::min(x1, maxCx);
    const int32_t za = std::max(z0 + 1, minCz), zb = std::min(z1 - 1, maxCz);
    for (int32_t z : {z0, z1})
        if (z >= minCz && z <= maxCz)
            for (int32_t x = xa; x <= xb; ++x) visit(x, z);
    for (int32_t x : {x0, x1})
        if (x >= minCx && x <= maxCx)
            for (int32_t z = za; z <= zb; ++z) visit(x, z);
}

void TagGrid::considerTarget(uint32_t index, Vec3 point, float lockReach, uint64_t before, TargetBest& best) const {
    // Squared distances turn most members away before a root is taken: past these bounds a member can neither
    // be within the lock reach nor round to the nearest distance (the bounds keep a margin over rounding).
    const float squared = (filed[index].position - point).sqrLength();
    if (squared > best.lockBound && squared > best.nearestBound) return;
    const uint64_t order = members[index].order;
    if (order >= before) return;
    // The very expression distance() evaluates, so that ties and the lock edge fall as they do there.
    const float d = std::sqrt(squared);
    const bool locks = d <= lockReach && (best.locked == noBucket || order < members[best.locked].order);
    const bool nearer = d < std::numeric_limits<float>::infinity() &&
                        (best.nearest == noBucket || d < best.nearestDistance ||
                         (d == best.nearestDistance && order < members[best.nearest].order));
    if (!locks && !nearer) return;
    if (!members[index].entity->activeInHierarchy()) return;
    if (locks) best.locked = index;
    if (nearer) {
        best.nearest = index;
        best.nearestDistance = d;
        best.nearestBound = d * d * roundingMargin;
    }
}

bool TagGrid::target(Vec3 point, float lockReach, uint64_t before, Entity*& found) {
    prepareSearch();
    found = nullptr;
    if (unplaced > 0 || !placeable(point) || !(lockReach < farCoordinate)) return false;
    if (maxCx < minCx) return true;
    TargetBest best;
    best.lockBound = lockReach * lockReach * roundingMargin;
    auto answer = [&] {
        const uint32_t index = best.locked != noBucket ? best.locked : best.nearest;
        found = index == noBucket ? nullptr : members[index].entity;
        return true;
    };
    float fx = std::floor(point.x * inverseCell), fz = std::floor(point.z * inverseCell);
    if (std::fabs(fx) > cellNumberLimit || std::fabs(fz) > cellNumberLimit) {
        for (uint32_t i = 0; i < members.size(); ++i) considerTarget(i, point, lockReach, before, best);
        return answer();
    }
    const auto qx = static_cast<int32_t>(fx), qz = static_cast<int32_t>(fz);
    const float gx = point.x * inverseCell - fx, gz = point.z * inverseCell - fz;
    const float edgeGap = std::min({gx, 1 - gx, gz, 1 - gz}) - ringSlack;
    int32_t r = std::max({0, minCx - qx, qx - maxCx, minCz - qz, qz - maxCz});
    const size_t cellBudget = members.size() * 2 + 16;
    size_t cellsSeen = 0;
    auto visit = [&](int32_t cx, int32_t cz) {
        for (uint32_t index = buckets[bucketOf(cx, cz)]; index != noBucket;) {
            const Filed& f = filed[index];
            if (f.cx == cx && f.cz == cz) considerTarget(index, point, lockReach, before, best);
            index = f.next;
        }
    };
    for (;; ++r) {
        if (r >= 1) {
            // Nothing unseen is nearer than this; the slack in the gap keeps rounding from breaking the promise,
            // so an unseen member can neither tie with the nearest nor fall within the lock reach.
            const float reach = std::max(0.0f, static_cast<float>(r - 1) + edgeGap) * cellSize;
            if (reach > lockReach &&
                (best.locked != noBucket || (best.nearest != noBucket && reach > best.nearestDistance)))
                break;
        }
        const int32_t xa = std::max(qx - r, minCx), xb = std::min(qx + r, maxCx);
        const int32_t za = std::max(qz - r + 1, minCz), zb = std::min(qz + r - 1, maxCz);
        cellsSeen +=
            static_cast<size_t>(std::max(0, xb - xa + 1)) * 2 + static_cast<size_t>(std::max(0, zb - za + 1)) * 2;
        if (cellsSeen > cellBudget) {
            best = {.lockBound = lockReach * lockReach * roundingMargin};
            for (uint32_t i = 0; i < members.size(); ++i) considerTarget(i, point, lockReach, before, best);
            return answer();
        }
        forRing(qx, qz, r, visit);
        if (qx - r <= minCx && qx + r >= maxCx && qz - r <= minCz && qz + r >= maxCz) break;
    }
    return answer();
}

}  // namespace crown
