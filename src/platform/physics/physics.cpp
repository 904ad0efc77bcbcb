/*
 * Implements the colliders' ray casts and world bounds, the field declarations, and the lifecycle
 * calls that register components with the physics world. Box and mesh casts carry the ray into the
 * collider's unscaled space, while sphere, capsule and plane casts work in world space. Each
 * shape's cast makes the direction unit length first, so distances are in world units, and fills
 * the hit only on success. Components register in awake and leave in onDestroy; PhysicsSystem
 * passes these calls, steps and queries on to the PhysicsScene it owns.
 */
#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/physics/physicsScene.h"
#include "platform/scene/checker.h"

namespace crown {
namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();
// Below this a scale or a direction component counts as zero.
constexpr float tiny = 1e-12f;

// Returns a reference so that callers can also write a component by index; an axis other than 0 or
// 1 means z.
float& at(Vec3& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}
Vec3 absolute(Vec3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
Vec3 componentMin(Vec3 a, Vec3 b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
Vec3 componentMax(Vec3 a, Vec3 b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}
float largest(Vec3 v) {
    return std::max({v.x, v.y, v.z});
}
Vec3 unitAxis(int axis) {
    return axis == 0 ? Vec3::right() : axis == 1 ? Vec3::up() : Vec3::forward();
}

// Ray casts measure distance in world units, so the direction is made unit length first.
bool unitRay(const Ray& in, Ray& out) {
    out.origin = in.origin;
    out.direction = in.direction.normalized();
    // A ray without a direction is refused here, since no distance can be measured along it.
    return out.direction.sqrLength() > 0;
}

// A world ray in a scaled collider's own space, where it keeps its parameter so distances stay in world units.
struct LocalRay {
    Ray world;  // the ray with its direction made unit length
    ColliderPlacement placement;
    // The direction is deliberately not made unit length again after scaling; that is what keeps
    // the ray's parameter equal to the world distance.
    Vec3 origin, direction;
};

// False for a ray without a direction or a collider flattened to nothing on an axis.
bool localRayOf(const Collider& c, const Ray& worldRay, LocalRay& out) {
    if (!unitRay(worldRay, out.world)) return false;
    out.placement = placementOf(c);
    const Vec3 s = out.placement.scale;
    // The divisions below need every scale component to be clearly non-zero; negative, mirroring
    // scales pass.
    if (std::fabs(s.x) < tiny || std::fabs(s.y) < tiny || std::fabs(s.z) < tiny) return false;
    // Undoes the placement in reverse order: position, rotation, then scale. With scale (2, 1, 1)
    // and no rotation, the world direction (1, 0, 0) becomes (0.5, 0, 0), so parameter 4 covers 2
    // local units, which are 4 world units.
    const Quat toLocal = out.placement.rotation.inverse();
    const Vec3 o = toLocal * (out.world.origin - out.placement.position);
    const Vec3 d = toLocal * out.world.direction;
    out.origin = {o.x / s.x, o.y / s.y, o.z / s.z};
    out.direction = {d.x / s.x, d.y / s.y, d.z / s.z};
    return true;
}

// The ray must have a unit direction, or the point and the distance would disagree. The cast drops
// const because casts are const while a hit hands out a mutable collider.
void fillHit(const Collider& c, const Ray& ray, float distance, Vec3 normal, RaycastHit& hit) {
    hit.entity = &c.entity();
    hit.collider = const_cast<Collider*>(&c);
    hit.distance = distance;
    hit.point = ray.point(distance);
    hit.normal = normal;
}

// The entry distance of a ray starting outside the sphere; false when it starts inside or misses.
bool enterSphere(const Ray& ray, Vec3 centre, float radius, float& distance) {
    // Solves t*t + 2*b*t + c = 0, which relies on a unit direction. From (0, 0, -5) along +z at a
    // unit sphere in the origin, b = -5, c = 24 and disc = 1, so the entry is at 4.
    Vec3 oc = ray.origin - centre;
    float b = dot(oc, ray.direction);
    float c = oc.sqrLength() - radius * radius;
    // A negative c puts the origin inside the sphere; an origin exactly on the surface goes on and
    // can hit at distance 0.
    if (c < 0) return false;
    float disc = b * b - c;
    if (disc < 0) return false;
    distance = -b - std::sqrt(disc);
    // A sphere behind the origin gives a negative entry.
    return distance >= 0;
}

float sqrDistanceToSegment(Vec3 p, Vec3 a, Vec3 b) {
    Vec3 ab = b - a;
    float len = ab.sqrLength();
    // Clamping picks the nearer end when p projects beyond the segment; a segment without length
    // is treated as the point a.
    float t = len > tiny ? std::clamp(dot(p - a, ab) / len, 0.0f, 1.0f) : 0.0f;
    return (p - (a + ab * t)).sqrLength();
}

// isTrigger and center live in the base, but each class's builder wants members of its own class.
template <class T>
void declareColliderFields(ClassBuilder<T>& b) {
    b.field("isTrigger", static_cast<bool T::*>(&Collider::isTrigger))
        .field("center", static_cast<Vec3 T::*>(&Collider::center));
}

// A capsule's segment and radius in world space.
struct CapsuleShape {
    Vec3 bottom, top;
    float radius;
};

CapsuleShape capsuleShape(const CapsuleCollider& c) {
    ColliderPlacement p = placementOf(c);
    // A direction outside 0 to 2 falls back to the y axis, which also keeps the component indices
    // below in range.
    int axis = c.direction >= 0 && c.direction <= 2 ? c.direction : 1;
    Vec3 s = absolute(p.scale);
    // The cross-section stays round under uneven scale by taking the larger of the two scales
    // across the axis.
    float radial = std::max(at(s, (axis + 1) % 3), at(s, (axis + 2) % 3));
    float radius = c.radius * radial;
    // The height includes both caps, so the radius comes off each half. Radius 0.5 and height 2
    // give a half segment of 0.5; with x scaled by 2 the radius becomes 1, the half segment 0, and
    // the capsule a sphere.
    float half = std::max(0.0f, c.height * at(s, axis) * 0.5f - radius);
    Vec3 centre = p.toWorld(c.center);
    Vec3 dir = p.rotation * unitAxis(axis);
    return {centre - dir * half, centre + dir * half, radius};
}

}  // namespace

// ---- Declarations ---------------------------------------------------------------------------------------

void BoxCollider::declare(ClassBuilder<BoxCollider>& b) {
    declareColliderFields(b);
    b.field("size", &BoxCollider::size);
}

void SphereCollider::declare(ClassBuilder<SphereCollider>& b) {
    declareColliderFields(b);
    b.field("radius", &SphereCollider::radius);
}

void CapsuleCollider::declare(ClassBuilder<CapsuleCollider>& b) {
    declareColliderFields(b);
    b.field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);
}

void PlaneCollider::declare(ClassBuilder<PlaneCollider>& b) {
    declareColliderFields(b);
    b.field("size", &PlaneCollider::size);
}

void MeshCollider::declare(ClassBuilder<MeshCollider>& b) {
    declareColliderFields(b);
    b.field("vertices", &MeshCollider::vertices)
        .field("triangles", &MeshCollider::triangles)
        .field("heights", &MeshCollider::heights)
        .field("heightColumns", &MeshCollider::heightColumns)
        .field("cellSize", &MeshCollider::cellSize)
        .check([](MeshCollider& m, CheckContext& ctx) {
            if (m.heights.empty()) return;
            std::string problem;
            // The trial build runs on a copy because building fills the vertex and triangle lists,
            // and a check must leave the component's own lists as they were given.
            MeshCollider probe;
            probe.heights = m.heights;
            probe.heightColumns = m.heightColumns;
            probe.cellSize = m.cellSize;
            if (!probe.buildFromHeights(&problem)) ctx.fail("heights", problem);
        });
}

void CharacterJoint::declare(ClassBuilder<CharacterJoint>& b) {
    b.field("connectedBody", &CharacterJoint::connectedBody)
        .field("anchor", &CharacterJoint::anchor)
        .field("axis", &CharacterJoint::axis)
        .field("swingLimit", &CharacterJoint::swingLimit)
        .field("twistLimit", &CharacterJoint::twistLimit);
}

void Rigidbody::declare(ClassBuilder<Rigidbody>& b) {
    b.field("velocity", &Rigidbody::velocity)
        .field("mass", &Rigidbody::mass)
        .field("useGravity", &Rigidbody::useGravity)
        .field("isKinematic", &Rigidbody::isKinematic);
}

void registerPhysicsComponents() {
    classOf<BoxCollider>();
    classOf<SphereCollider>();
    classOf<CapsuleCollider>();
    classOf<PlaneCollider>();
    classOf<MeshCollider>();
    classOf<Rigidbody>();
    classOf<CharacterJoint>();
}

// ---- Lifecycle ------------------------------------------------------------------------------------------

void Collider::awake() {
    // Entered in both the world and its physics system; onDestroy has to take it out of both.
    world().adoptColliders(this, true);
    world().physics().adoptCollider(this, true);
}

void Collider::onDestroy() {
    world().adoptColliders(this, false);
    world().physics().adoptCollider(this, false);
}

void Collider::shapeChanged() {
    world().physics().noteShapeChanged(this);
}

void MeshCollider::awake() {
    // Given vertices win over a height grid. The grid is built before the base registers the
    // collider, so its shape is complete by then; a grid that fails is logged and the collider is
    // still registered, with no vertices.
    if (vertices.empty() && !heights.empty()) {
        std::string problem;
        if (!buildFromHeights(&problem)) Log::write("MeshCollider on " + entity().name() + ": " + problem);
    }
    Collider::awake();
}

bool MeshCollider::buildFromHeights(std::string* problem) {
    auto fail = [&](std::string why) {
        if (problem) *problem = std::move(why);
        return false;
    };
    // Zero and negative counts become 0 before the conversion, so they cannot wrap to a huge
    // unsigned value, and the check below returns before anything is divided by them.
    const size_t columns = heightColumns > 0 ? static_cast<size_t>(heightColumns) : 0;
    if (columns < 2) return fail("heightColumns must be at least 2, not " + std::to_string(heightColumns));
    // With 3 columns, 7 heights leave a remainder and 3 heights make only one row; both are
    // refused, while 6 make two rows.
    if (heights.size() % columns != 0 || heights.size() / columns < 2)
        return fail(std::to_string(heights.size()) + " heights do not make rows of " + std::to_string(columns) +
                    " (at least two rows)");
    // Written as a negated comparison so that NaN is refused too; infinity needs the second test.
    if (!(cellSize > 0) || !std::isfinite(cellSize)) return fail("cellSize must be above 0");
    for (float h : heights)
        if (!std::isfinite(h)) return fail("a height is not a number");
    const size_t rows = heights.size() / columns;
    const float width = cellSize * static_cast<float>(columns - 1), depth = cellSize * static_cast<float>(rows - 1);
    // The old lists are cleared only after all checks have passed, so a refused grid leaves the
    // mesh unchanged.
    vertices.clear();
    triangles.clear();
    vertices.reserve(heights.size());
    // Vertices keep the order of the heights, which the index arithmetic below depends on. Half
    // the width and depth is taken off to centre the grid: 3 columns with cells of 2 lie at x =
    // -2, 0 and 2.
    for (size_t r = 0; r < rows; ++r)
        for (size_t c = 0; c < columns; ++c)
            vertices.push_back({static_cast<float>(c) * cellSize - width / 2, heights[r * columns + c],
                                static_cast<float>(r) * cellSize - depth / 2});
    // Each cell becomes two triangles, or six indices.
    triangles.reserve((rows - 1) * (columns - 1) * 6);
    for (size_t r = 0; r + 1 < rows; ++r) {
        for (size_t c = 0; c + 1 < columns; ++c) {
            // The cell's corners are a and b in this row, d and e in the next. With 3 columns the
            // first cell has 0, 1, 3 and 4 and gives the triangles 0, 3, 1 and 1, 3, 4, both wound
            // so that their edge cross product points to +y on a flat grid.
            const int a = static_cast<int>(r * columns + c), b = a + 1, d = a + static_cast<int>(columns), e = d + 1;
            triangles.insert(triangles.end(), {a, d, b, b, d, e});
        }
    }
    return true;
}

Rigidbody* Collider::attachedRigidbody() const {
    for (const Entity* e = &entity(); e; e = e->parent())
        if (Rigidbody* body = e->get<Rigidbody>()) return body;
    return nullptr;
}

void Rigidbody::awake() {
    world().physics().adoptBody(this, true);
}

void Rigidbody::onDestroy() {
    world().physics().adoptBody(this, false);
}

void CharacterJoint::awake() {
    world().physics().adoptJoint(this, true);
}

void CharacterJoint::onDestroy() {
    world().physics().adoptJoint(this, false);
}

// ---- Ray casts ------------------------------------------------------------------------------------------

bool BoxCollider::raycast(const Ray& worldRay, float maxDistance, RaycastHit& hit) const {
    LocalRay local;
    if (!localRayOf(*this, worldRay, local)) return false;
    const Ray& ray = local.world;
    const ColliderPlacement& p = local.placement;
    Vec3 s = p.scale;
    Vec3 o = local.origin, d = local.direction;
    // A negative size describes the same box as a positive one, so lo never exceeds hi.
    Vec3 half = absolute(size) * 0.5f;
    Vec3 lo = center - half, hi = center + half;

    // Each axis bounds the box by two parallel planes, and near and far narrow to the stretch of
    // the ray between all three pairs. For a unit box in the origin and a ray from (0, 0, -5)
    // along +z, x and y set no limit and z gives 4.5 to 5.5, so the hit is at 4.5 on the low z
    // face.
    float near = -infinity, far = infinity;
    int entryAxis = -1;
    float entrySign = 0;
    for (int axis = 0; axis < 3; ++axis) {
        float oi = at(o, axis), di = at(d, axis), loi = at(lo, axis), hii = at(hi, axis);
        // A ray parallel to the two planes never crosses them: it either lies between them for its
        // whole length or misses the box. This also avoids dividing by almost zero.
        if (std::fabs(di) < tiny) {
            if (oi < loi || oi > hii) return false;
            continue;
        }
        float t1 = (loi - oi) / di, t2 = (hii - oi) / di;
        float sign = -1;  // entering through the low face
        // The crossings come in reverse when the ray runs towards the negative side, so it then
        // enters through the high face.
        if (t1 > t2) {
            std::swap(t1, t2);
            sign = 1;
        }
        // The latest entry is where the ray really enters the box, and its axis and sign name the
        // face for the normal.
        if (t1 > near) {
            near = t1;
            entryAxis = axis;
            entrySign = sign;
        }
        far = std::min(far, t2);
        if (near > far) return false;
    }
    // A negative entry means the ray starts inside (or the box is behind it).
    if (entryAxis < 0 || near < 0 || near > maxDistance) return false;
    Vec3 localNormal;
    // Dividing by the scale turns the normal over on a mirrored axis; its length does not matter,
    // as it is normalized next.
    at(localNormal, entryAxis) = entrySign / at(s, entryAxis);
    Vec3 normal = (p.rotation * localNormal).normalized();
    if (dot(normal, ray.direction) > 0) normal = -normal;
    fillHit(*this, ray, near, normal, hit);
    return true;
}

bool SphereCollider::raycast(const Ray& worldRay, float maxDistance, RaycastHit& hit) const {
    Ray ray;
    if (!unitRay(worldRay, ray)) return false;
    ColliderPlacement p = placementOf(*this);
    Vec3 centre = p.toWorld(center);
    // A sphere stays a sphere under uneven scale by taking the largest component: radius 0.5 with
    // scale (1, 3, 2) becomes 1.5.
    float r = radius * largest(absolute(p.scale));
    float t;
    // The order matters: t is set only once enterSphere has succeeded, and only then compared with
    // the limit.
    if (r <= 0 || !enterSphere(ray, centre, r, t) || t > maxDistance) return false;
    fillHit(*this, ray, t, (ray.point(t) - centre).normalized(), hit);
    return true;
}

bool CapsuleCollider::raycast(const Ray& worldRay, float maxDistance, RaycastHit& hit) const {
    Ray ray;
    if (!unitRay(worldRay, ray)) return false;
    CapsuleShape shape = capsuleShape(*this);
    float r = shape.radius;
    // The inside test covers the whole capsule at once, because enterSphere alone would still
    // report a cap to a ray starting inside the tube.
    if (r <= 0 || sqrDistanceToSegment(ray.origin, shape.bottom, shape.top) < r * r) return false;

    // The capsule is the union of a side tube and two end spheres; from outside, its first hit is the
    // nearest first hit of the parts.
    float best = infinity;
    Vec3 normal;
    Vec3 axis = shape.top - shape.bottom;
    float length = axis.length();
    // Without a segment the capsule is a sphere, and the end spheres below decide alone.
    if (length > tiny) {
        axis = axis / length;
        Vec3 oc = ray.origin - shape.bottom;
        // Removing the parts along the axis reduces the tube to a circle in the plane across it.
        Vec3 dPerp = ray.direction - axis * dot(ray.direction, axis);
        Vec3 oPerp = oc - axis * dot(oc, axis);
        float a = dPerp.sqrLength(), b = dot(dPerp, oPerp), c = oPerp.sqrLength() - r * r;
        float disc = b * b - a * c;
        // When a is near zero the ray runs along the axis and can enter from outside only through
        // a cap.
        if (a > tiny && disc >= 0) {
            // For the default capsule upright in the origin and a ray from (0, 0, -5) along +z, a
            // = 1, b = -5 and c = 24.75, so disc = 0.25 and t = 4.5.
            float t = (-b - std::sqrt(disc)) / a;
            float along = dot(oc + ray.direction * t, axis);
            // The quadratic describes an endless tube, so a hit beyond either end of the segment
            // is dropped and left to the caps.
            if (t >= 0 && along >= 0 && along <= length) {
                best = t;
                normal = (ray.point(t) - (shape.bottom + axis * along)).normalized();
            }
        }
    }
    // The strict comparison keeps the normal already found when a cap is reached at the same
    // distance.
    for (Vec3 end : {shape.bottom, shape.top}) {
        float t;
        if (enterSphere(ray, end, r, t) && t < best) {
            best = t;
            normal = (ray.point(t) - end).normalized();
        }
    }
    if (best > maxDistance) return false;
    fillHit(*this, ray, best, normal, hit);
    return true;
}

bool PlaneCollider::raycast(const Ray& worldRay, float maxDistance, RaycastHit& hit) const {
    Ray ray;
    if (!unitRay(worldRay, ray)) return false;
    ColliderPlacement p = placementOf(*this);
    Vec3 centre = p.toWorld(center);
    Vec3 up = p.rotation * Vec3::up();
    float facing = dot(ray.direction, up);
    // A ray parallel to the plane has no single crossing point, and the division below would blow
    // up.
    if (std::fabs(facing) < tiny) return false;
    // The origin's offset from the plane along its normal, divided by how fast the ray closes it;
    // negative when the plane lies behind the ray.
    float t = dot(centre - ray.origin, up) / facing;
    if (t < 0 || t > maxDistance) return false;
    Vec3 offset = ray.point(t) - centre;
    float halfWidth = std::fabs(size.x * p.scale.x) * 0.5f;
    // The second size component is the depth, so it goes with the z scale and not with y.
    float halfDepth = std::fabs(size.y * p.scale.z) * 0.5f;
    // The offset is measured along the plane's own rotated axes. An unscaled plane of size (10,
    // 10) reaches 5 each way, so a crossing 5.1 to the side misses and one at exactly 5 still
    // hits.
    if (std::fabs(dot(offset, p.rotation * Vec3::right())) > halfWidth ||
        std::fabs(dot(offset, p.rotation * Vec3::forward())) > halfDepth)
        return false;
    // The normal is turned to the side the ray comes from.
    fillHit(*this, ray, t, facing > 0 ? -up : up, hit);
    return true;
}

bool MeshCollider::hitTriangle(size_t first, Vec3 o, Vec3 d, float& distance, Vec3& normal) const {
    if (first + 2 >= triangles.size()) return false;
    const int count = static_cast<int>(vertices.size());
    int i0 = triangles[first], i1 = triangles[first + 1], i2 = triangles[first + 2];
    // Indices are checked before any vertex is read, as the lists can be edited or loaded with
    // values that do not match.
    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= count || i1 >= count || i2 >= count) return false;
    Vec3 a = vertices[static_cast<size_t>(i0)];
    Vec3 e1 = vertices[static_cast<size_t>(i1)] - a, e2 = vertices[static_cast<size_t>(i2)] - a;
    // The Möller–Trumbore test: it solves for the distance and for the weights u and v of the two
    // edges from corner a, without first computing the triangle's plane.
    Vec3 q = cross(d, e2);
    float det = dot(e1, q);
    // Near zero the ray runs parallel to the triangle, or the triangle has no area.
    if (std::fabs(det) < tiny) return false;
    float inv = 1.0f / det;
    Vec3 toOrigin = o - a;
    // With a in the origin, edges (1, 0, 0) and (0, 1, 0), and a ray from (0.25, 0.25, -2) along
    // +z, det is -1, u and v are both 0.25 and the distance is 2.
    float u = dot(toOrigin, q) * inv;
    if (u < 0 || u > 1) return false;
    Vec3 r = cross(toOrigin, e1);
    float v = dot(d, r) * inv;
    // Each weight must be at least 0 and their sum at most 1; otherwise the point lies in the
    // triangle's plane but outside its edges.
    if (v < 0 || u + v > 1) return false;
    distance = dot(e2, r) * inv;
    if (distance < 0) return false;
    // Left at its raw length and facing as the triangle winds; raycast normalizes it and turns it.
    normal = cross(e1, e2);
    return true;
}

bool MeshCollider::raycast(const Ray& worldRay, float maxDistance, RaycastHit& hit) const {
    LocalRay local;
    if (!localRayOf(*this, worldRay, local)) return false;
    const Ray& ray = local.world;
    const ColliderPlacement& p = local.placement;
    Vec3 s = p.scale;
    // The vertices are stored without the centre offset, so the origin is shifted once here and no
    // vertex has to be.
    const Vec3 o = local.origin - center, d = local.direction;
    // Starting at the limit lets one comparison serve both as the range check and as the nearest
    // hit so far.
    float best = maxDistance;
    Vec3 bestNormal;
    int found = PhysicsScene::meshTreeRaycast(*this, o, d, maxDistance, best, bestNormal);
    if (found < 0) {
        // No tree for these lists yet: every triangle, the later one of equal distances.
        found = 0;
        // The bound skips an incomplete triangle at the end of the list.
        for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
            float distance;
            Vec3 normal;
            if (!hitTriangle(t, o, d, distance, normal) || distance > best) continue;
            best = distance;
            bestNormal = normal;
            found = 1;
        }
    }
    if (!found) return false;
    // Normals turn with the inverse transpose; the hit faces the ray whichever way the triangle winds.
    Vec3 normal = (p.rotation * Vec3{bestNormal.x / s.x, bestNormal.y / s.y, bestNormal.z / s.z}).normalized();
    if (dot(normal, ray.direction) > 0) normal = -normal;
    fillHit(*this, ray, best, normal, hit);
    return true;
}

// ---- Bounds ---------------------------------------------------------------------------------------------

void BoxCollider::worldBounds(Vec3& minOut, Vec3& maxOut) const {
    ColliderPlacement p = placementOf(*this);
    Vec3 half = crown::scale(absolute(size) * 0.5f, p.scale);
    // The three rotated half edges each add their absolute reach on every world axis. A unit box
    // turned 45 degrees about y reaches about 0.354 + 0.354 = 0.707 in x and z, and still 0.5 in
    // y.
    Vec3 extent = absolute(p.rotation * Vec3{half.x, 0, 0}) + absolute(p.rotation * Vec3{0, half.y, 0}) +
                  absolute(p.rotation * Vec3{0, 0, half.z});
    Vec3 centre = p.toWorld(center);
    minOut = centre - extent;
    maxOut = centre + extent;
}

void SphereCollider::worldBounds(Vec3& minOut, Vec3& maxOut) const {
    ColliderPlacement p = placementOf(*this);
    Vec3 centre = p.toWorld(center);
    float r = std::fabs(radius) * largest(absolute(p.scale));
    minOut = centre - Vec3{r, r, r};
    maxOut = centre + Vec3{r, r, r};
}

void CapsuleCollider::worldBounds(Vec3& minOut, Vec3& maxOut) const {
    CapsuleShape shape = capsuleShape(*this);
    float r = std::fabs(shape.radius);
    // The cap spheres reach furthest on each axis, so the two segment ends widened by the radius
    // enclose the tube as well.
    minOut = componentMin(shape.bottom, shape.top) - Vec3{r, r, r};
    maxOut = componentMax(shape.bottom, shape.top) + Vec3{r, r, r};
}

void PlaneCollider::worldBounds(Vec3& minOut, Vec3& maxOut) const {
    ColliderPlacement p = placementOf(*this);
    // Only two half edges count, so an unrotated plane has bounds of no height.
    Vec3 extent = absolute(p.rotation * Vec3{size.x * p.scale.x * 0.5f, 0, 0}) +
                  absolute(p.rotation * Vec3{0, 0, size.y * p.scale.z * 0.5f});
    Vec3 centre = p.toWorld(center);
    minOut = centre - extent;
    maxOut = centre + extent;
}

void MeshCollider::worldVertices(std::vector<Vec3>& out) const {
    ColliderPlacement p = placementOf(*this);
    // The output is replaced, not appended to, and each entry keeps its vertex's index so that the
    // triangle list still applies.
    out.clear();
    out.reserve(vertices.size());
    for (Vec3 v : vertices) out.push_back(p.toWorld(v + center));
}

void MeshCollider::worldBounds(Vec3& minOut, Vec3& maxOut) const {
    ColliderPlacement p = placementOf(*this);
    // Without vertices the loop below would leave inverted infinite bounds, so an empty mesh is
    // bounded by the single point of its centre.
    if (vertices.empty()) {
        minOut = maxOut = p.toWorld(center);
        return;
    }
    // Starts inside out, with the minimum at plus and the maximum at minus infinity, so the first
    // vertex sets both.
    minOut = Vec3{infinity, infinity, infinity};
    maxOut = -minOut;
    for (Vec3 v : vertices) {
        Vec3 w = p.toWorld(v + center);
        minOut = componentMin(minOut, w);
        maxOut = componentMax(maxOut, w);
    }
}

// ---- The system -----------------------------------------------------------------------------------------

PhysicsSystem::PhysicsSystem(World& world) : scene(std::make_unique<PhysicsScene>(world)) {}

// Defaulted here and not in the header, because destroying the unique_ptr needs the complete
// PhysicsScene, which the header only declares.
PhysicsSystem::~PhysicsSystem() = default;

bool PhysicsSystem::raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    return scene->raycast(ray, maxDistance, hit);
}

void PhysicsSystem::step(float seconds) {
    scene->step(seconds);
}

void PhysicsSystem::adoptBody(Rigidbody* body, bool add) {
    scene->adoptBody(body, add);
}

void PhysicsSystem::adoptCollider(Collider* collider, bool add) {
    scene->adoptCollider(collider, add);
}

void PhysicsSystem::adoptJoint(CharacterJoint* joint, bool add) {
    scene->adoptJoint(joint, add);
}

void PhysicsSystem::noteMoved(Entity* entity) {
    scene->noteMoved(entity);
}

void PhysicsSystem::noteShapeChanged(Collider* collider) {
    scene->noteShapeChanged(collider);
}

size_t PhysicsSystem::proxyCount() const {
    return scene->proxyCount();
}

size_t PhysicsSystem::jointCount() const {
    return scene->jointCount();
}

}  // namespace crown
