#include "platform/core/tagGrid.h"

#include <algorithm>
#include <cmath>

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
    members.push_back({e, e->position(), nextOrder++});
    e->gridSlot = static_cast<int32_t>(index);
    e->watchFromAbove();
    // Filing reads the world values, so no cache above or at the member stays stale unnoticed.
    if (e->cacheSlot) e->worldTransform();
    if (members.size() > buckets.size()) needsRebuild = true;
    if (!needsRebuild) return place(index);
    ++unplaced;  // filed by the rebuild before the next search
}

void TagGrid::remove(Entity* e) {
    auto index = static_cast<uint32_t>(e->gridSlot);
    e->gridSlot = -1;
    Member& gone = members[index];
    unplace(index);
    if (gone.movedSlot >= 0) {
        auto slot = static_cast<size_t>(gone.movedSlot);
        moved[slot] = moved.back();
        members[moved[slot]].movedSlot = static_cast<int32_t>(slot);
        moved.pop_back();
    }
    auto last = static_cast<uint32_t>(members.size() - 1);
    if (index != last) {
        members[index] = members[last];
        Member& m = members[index];
        m.entity->gridSlot = static_cast<int32_t>(index);
        if (m.bucket != noBucket) {
            (m.previous == noBucket ? buckets[m.bucket] : members[m.previous].next) = index;
            if (m.next != noBucket) members[m.next].previous = index;
        }
        if (m.movedSlot >= 0) moved[static_cast<size_t>(m.movedSlot)] = index;
    }
    members.pop_back();
}

void TagGrid::noteMoved(Entity* e) {
    Member& m = members[static_cast<size_t>(e->gridSlot)];
    if (m.movedSlot >= 0) return;
    m.movedSlot = static_cast<int32_t>(moved.size());
    moved.push_back(static_cast<uint32_t>(e->gridSlot));
}

void TagGrid::place(uint32_t index) {
    Member& m = members[index];
    if (!placeable(m.position)) {
        m.bucket = noBucket;
        ++unplaced;
        return;
    }
    float fx = std::floor(m.position.x * inverseCell), fz = std::floor(m.position.z * inverseCell);
    if (std::fabs(fx) > cellNumberLimit || std::fabs(fz) > cellNumberLimit) {
        // Wandered far past the field the cells were sized for: size them again before the next search.
        needsRebuild = true;
        m.bucket = noBucket;
        ++unplaced;
        return;
    }
    m.cx = static_cast<int32_t>(fx);
    m.cz = static_cast<int32_t>(fz);
    m.bucket = bucketOf(m.cx, m.cz);
    m.previous = noBucket;
    m.next = buckets[m.bucket];
    if (m.next != noBucket) members[m.next].previous = index;
    buckets[m.bucket] = index;
    minCx = std::min(minCx, m.cx);
    maxCx = std::max(maxCx, m.cx);
    minCz = std::min(minCz, m.cz);
    maxCz = std::max(maxCz, m.cz);
}

void TagGrid::unplace(uint32_t index) {
    Member& m = members[index];
    if (m.bucket == noBucket) {
        --unplaced;
        return;
    }
    (m.previous == noBucket ? buckets[m.bucket] : members[m.previous].next) = m.next;
    if (m.next != noBucket) members[m.next].previous = m.previous;
    m.bucket = noBucket;
}

void TagGrid::fileMoved() {
    for (uint32_t index : moved) {
        Member& m = members[index];
        m.movedSlot = -1;
        Entity* e = m.entity;
        m.position = e->position();
        if (e->cacheSlot) e->worldTransform();
        // A rebuild files everyone anyway.
        if (needsRebuild) continue;
        if (m.bucket != noBucket && placeable(m.position)) {
            float fx = std::floor(m.position.x * inverseCell), fz = std::floor(m.position.z * inverseCell);
            if (fx == static_cast<float>(m.cx) && fz == static_cast<float>(m.cz)) continue;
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
    for (const Member& m : members) {
        if (!placeable(m.position)) continue;
        Vec3 p = m.position;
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
    auto cellOf = [&](const Member& m) {
        if (!placeable(m.position)) return std::pair<float, float>{0, 0};
        return std::pair<float, float>{std::floor(m.position.z * inverseCell), std::floor(m.position.x * inverseCell)};
    };
    std::sort(members.begin(), members.end(), [&](const Member& a, const Member& b) { return cellOf(a) < cellOf(b); });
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

void TagGrid::consider(const Member& m, Vec3 point, const Entity* except, Best& best) const {
    float d = (m.position - point).sqrLength();
    if (best.entity && (d > best.distance || (d == best.distance && m.order > best.order))) return;
    // The entity itself is looked at only when it would win: most members lose on distance alone.
    const Entity* e = m.entity;
    if (e == except || !e->activeInHierarchy()) return;
    best = {m.entity, d, m.order};
}

void TagGrid::scanCell(int32_t cx, int32_t cz, Vec3 point, const Entity* except, Best& best) const {
    for (uint32_t index = buckets[bucketOf(cx, cz)]; index != noBucket;) {
        const Member& m = members[index];
        if (m.cx == cx && m.cz == cz) consider(m, point, except, best);
        index = m.next;
    }
}

Entity* TagGrid::scanAll(Vec3 point, const Entity* except) const {
    Best best;
    for (const Member& m : members) consider(m, point, except, best);
    return best.entity;
}

bool TagGrid::nearest(Vec3 point, const Entity* except, Entity*& found) {
    fileMoved();
    // Sized again as the crowd grows or shrinks, and sorted again once as many changed cells as there are
    // members, which keeps the cost of a rebuild to a few steps per change.
    if (needsRebuild || members.size() > buckets.size() || members.size() > builtFor * 2 ||
        (members.size() >= rebuildFloor && members.size() * 4 < builtFor) ||
        refiledSinceRebuild > std::max(members.size(), rebuildFloor))
        rebuild();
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
        if (best.entity && r >= 1) {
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
    found = best.entity;
    return true;
}

}  // namespace crown
