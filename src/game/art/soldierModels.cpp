// The soldiers' bodies: simple solids (tubes, balls, boxes) laid out on each rig's bind pose, each vertex
// weighted to the bones it should follow. Joints blend between the two bones they join, and skirts and robes
// between the body and the leg on their side, so a figure bends instead of breaking apart.
#include <algorithm>
#include <cmath>
#include <functional>

#include "game/art/soldierArt.h"

namespace crown::art {
namespace {

// Turns a soldier kind into one skinned mesh. makeSoldierModel builds the kind's rig, reads its
// joint places into a Figure, and passes that with a ModelMaker to the kind's own function, which
// adds the solids one by one. Each solid comes with a WeightRule that is asked, for each vertex at
// its bind-pose position, which bones move it and by how much. The rules from trunk() and skirt()
// point back to the Figure, and the Figure refers to the rig's skeleton, so both must stay alive
// and in place until the last solid is added.
struct Rgb {
    uint8_t r, g, b;
};
// Surfaces keep their own colour; cloth is white (or grey for a darker shade) and fully tinted by the side.
constexpr Rgb skin{228, 182, 146}, steel{188, 194, 204}, darkSteel{96, 102, 112}, wood{122, 82, 46},
    leather{92, 58, 34}, bone{232, 224, 198}, dark{28, 24, 22}, gold{224, 184, 64}, orb{150, 226, 255},
    beard{214, 214, 206}, cloth{240, 240, 240}, darkCloth{150, 150, 150};

using Weights = std::vector<std::pair<int, float>>;
using WeightRule = std::function<Weights(Vec3)>;

// Eases from 0 at edge0 to 1 at edge1 and stays flat outside them; a quarter of the way gives
// 0.0625 * 2.5 = 0.156. The edges may be given in falling order, as skirt() does, to get a value
// that grows downwards, but they must differ because their difference is the divisor.
float smooth(float edge0, float edge1, float x) {
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Appends solids to one indexed mesh. Solids share no vertices, so each keeps its own colour,
// normals and weights. Indices are 16 bits wide, so a whole model has to fit in 65536 vertices.
class ModelMaker {
public:
    // The count must be that of the skeleton whose bone indices the weight rules return.
    explicit ModelMaker(int bones) { model.boneCount = bones; }

    SkinnedModel model;

    // A tube from `a` to `b` with elliptic ends (radii across `side` and across the other axis), closed.
    void tube(Vec3 a, Vec3 b, Vec2 radiusA, Vec2 radiusB, Rgb c, bool tinted, const WeightRule& rule,
              Vec3 side = {1, 0, 0}, int segments = 10) {
        // The two ends must be different points, since the tube takes its direction from them.
        Vec3 axis = (b - a).normalized();
        // Removing the part of `side` that lies along the axis leaves u square to it. Radius x is
        // measured along u and radius y along v; for an upright tube with the default side that
        // means left to right and front to back.
        Vec3 u = (side - axis * dot(side, axis)).normalized();
        // When `side` runs along the axis nothing is left of it, as with the round shield, whose
        // axis is x. Another direction square to the axis is then taken; a nearly vertical axis
        // uses right, because its cross product with up would vanish.
        if (u.sqrLength() < 1e-6f) u = std::fabs(axis.y) < 0.9f ? cross(Vec3::up(), axis).normalized() : Vec3::right();
        Vec3 v = cross(axis, u);
        const uint16_t first = next();
        for (int ring = 0; ring < 2; ++ring) {
            const Vec3 centre = ring == 0 ? a : b;
            const Vec2 r = ring == 0 ? radiusA : radiusB;
            for (int i = 0; i < segments; ++i) {
                float t = 2 * pi * static_cast<float>(i) / static_cast<float>(segments);
                Vec3 out = u * (std::cos(t) * r.x) + v * (std::sin(t) * r.y);
                // An ellipse's normal divides by the radii instead of multiplying. With radii 0.2
                // and 0.1 at 45 degrees the parts are 3.5 and 7.1, so it leans towards the flat
                // side. The lower limit keeps a needle-thin end from dividing by zero. The taper
                // between the two ends is not counted.
                Vec3 n =
                    (u * (std::cos(t) / std::max(r.x, 1e-3f)) + v * (std::sin(t) / std::max(r.y, 1e-3f))).normalized();
                vertex(centre + out, n, c, tinted, rule);
            }
        }
        for (int i = 0; i < segments; ++i) {
            // The remainder closes the wall: with 10 segments, k = 10 comes back to vertex 0 of
            // the ring.
            auto at = [&](int ring, int k) { return static_cast<uint16_t>(first + ring * segments + k % segments); };
            quad(at(0, i), at(0, i + 1), at(1, i + 1), at(1, i));
        }
        // The end caps repeat the rim with their own vertices, because a flat cap needs the axis
        // as its normal while the wall needs normals pointing outwards.
        for (int ring = 0; ring < 2; ++ring) {
            const Vec3 centre = ring == 0 ? a : b;
            const Vec3 n = ring == 0 ? -axis : axis;
            const uint16_t middle = vertex(centre, n, c, tinted, rule);
            // Read after the middle vertex is added, so that this is the index of the first rim
            // vertex.
            const uint16_t edge = next();
            const Vec2 r = ring == 0 ? radiusA : radiusB;
            for (int i = 0; i < segments; ++i) {
                float t = 2 * pi * static_cast<float>(i) / static_cast<float>(segments);
                vertex(centre + u * (std::cos(t) * r.x) + v * (std::sin(t) * r.y), n, c, tinted, rule);
            }
            for (int i = 0; i < segments; ++i)
                triangle(middle, static_cast<uint16_t>(edge + i), static_cast<uint16_t>(edge + (i + 1) % segments));
        }
    }
    void tube(Vec3 a, Vec3 b, float ra, float rb, Rgb c, bool tinted, const WeightRule& rule, Vec3 side = {1, 0, 0},
              int segments = 10) {
        tube(a, b, Vec2{ra, ra}, Vec2{rb, rb}, c, tinted, rule, side, segments);
    }

    // A ball with radii along x, y and z; `lowest` (from -1 to 1) cuts it off below, for a helmet's dome.
    void ball(Vec3 centre, Vec3 radii, Rgb c, bool tinted, const WeightRule& rule, float lowest = -1, int rings = 7,
              int segments = 10) {
        const uint16_t first = next();
        // `lowest` is a height as a share of radii.y, turned into the latitude where the rings
        // begin. With 0.1 they start about 5.7 degrees above the equator, and with -1 at the
        // bottom pole. The cut is left open, so something else has to fill or hide it.
        const float start = std::asin(std::clamp(lowest, -1.0f, 1.0f));
        for (int ring = 0; ring <= rings; ++ring) {
            float lat = start + (pi / 2 - start) * static_cast<float>(ring) / static_cast<float>(rings);
            // One vertex more than there are segments: the last lies on the first, so the index
            // function below needs no wrap. The default ball has 8 rows of 11 vertices.
            for (int i = 0; i <= segments; ++i) {
                float lon = 2 * pi * static_cast<float>(i) / static_cast<float>(segments);
                Vec3 unit{std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon)};
                Vec3 p = centre + Vec3{unit.x * radii.x, unit.y * radii.y, unit.z * radii.z};
                // Dividing by the radii again gives the true normal of a stretched ball, so no
                // radius may be zero.
                Vec3 n = Vec3{unit.x / radii.x, unit.y / radii.y, unit.z / radii.z}.normalized();
                vertex(p, n, c, tinted, rule);
            }
        }
        const int stride = segments + 1;
        for (int ring = 0; ring < rings; ++ring)
            for (int i = 0; i < segments; ++i) {
                auto at = [&](int rr, int k) { return static_cast<uint16_t>(first + rr * stride + k); };
                quad(at(ring, i), at(ring, i + 1), at(ring + 1, i + 1), at(ring + 1, i));
            }
    }

    // A box with half extents along its own axes, turned by `turn`.
    void box(Vec3 centre, Vec3 half, Rgb c, bool tinted, const WeightRule& rule, Quat turn = Quat::identity()) {
        const Vec3 axes[3] = {turn * Vec3::right(), turn * Vec3::up(), turn * Vec3::forward()};
        const float size[3] = {half.x, half.y, half.z};
        for (int a = 0; a < 3; ++a)
            for (float sign : {-1.0f, 1.0f}) {
                // The other two axes follow in a cycle, so the x face spans y and z, the y face z
                // and x. Each face gets four vertices of its own, 24 for the box, which keeps the
                // edges hard.
                Vec3 n = axes[a] * sign;
                Vec3 u = axes[(a + 1) % 3] * size[(a + 1) % 3];
                Vec3 v = axes[(a + 2) % 3] * size[(a + 2) % 3];
                Vec3 o = centre + n * size[a];
                uint16_t p0 = vertex(o - u - v, n, c, tinted, rule);
                uint16_t p1 = vertex(o + u - v, n, c, tinted, rule);
                uint16_t p2 = vertex(o + u + v, n, c, tinted, rule);
                uint16_t p3 = vertex(o - u + v, n, c, tinted, rule);
                quad(p0, p1, p2, p3);
            }
    }

private:
    uint16_t next() const { return static_cast<uint16_t>(model.vertices.size()); }
    uint16_t vertex(Vec3 p, Vec3 n, Rgb c, bool tinted, const WeightRule& rule) {
        SkinnedVertex v{};
        v.position = {p.x, p.y, p.z};
        v.normal = {n.x, n.y, n.z};
        // Alpha carries the tint: 255 lets the side's colour through in full, 0 keeps the solid's
        // own colour.
        v.color = {c.r, c.g, c.b, static_cast<uint8_t>(tinted ? 255 : 0)};
        // The rule sees the bind-pose position, so solids must be placed where the rig's bind pose
        // has them. The shares go on as the rule gives them, and those from trunk() can add up to
        // more than 1.
        Weights w = rule(p);
        setBoneWeights(v, w);
        model.vertices.push_back(v);
        return static_cast<uint16_t>(model.vertices.size() - 1);
    }
    void triangle(uint16_t a, uint16_t b, uint16_t c) { model.indices.insert(model.indices.end(), {a, b, c}); }
    // The corners must come in order around the edge, since the split runs from a to c.
    void quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
        triangle(a, b, c);
        triangle(a, c, d);
    }
};

// Where a figure's joints are in its bind pose, and the weight rules that follow from them.
struct Figure {
    // Must stay the first member: the bone indices below are initialised from it, and members are
    // initialised in the order they are declared.
    const Skeleton& s;
    float h, w;
    int body, head, armL, armR, legL, legR, weapon;
    Vec3 hipL, hipR, shoulderL, shoulderR, neck, handL, handR;
    float waist, chest;

    explicit Figure(const Skeleton& skeleton)
        : s(skeleton),
          body(s.boneIndex("body")),
          head(s.boneIndex("head")),
          armL(s.boneIndex("armL")),
          armR(s.boneIndex("armR")),
          legL(s.boneIndex("legL")),
          legR(s.boneIndex("legR")),
          weapon(s.boneIndex("weapon")) {
        // A bone's bind is relative to its parent, so the parents' binds are applied one after
        // another up to the root, whose parent is -1, to get the joint's place in the model.
        auto at = [&](int bone) {
            BoneTransform t = s.bone(bone).bind;
            for (int p = s.bone(bone).parent; p >= 0; p = s.bone(p).parent) t = s.bone(p).bind * t;
            return t.translation;
        };
        hipL = at(legL), hipR = at(legR), shoulderL = at(armL), shoulderR = at(armR), neck = at(head);
        const Vec3 hips = at(body);
        // The kind's height and width are worked back from the joints. For the heavy kind the hips
        // at 1.062 give 1.18 and the right shoulder at 0.324 gives 1.35. The divisors 0.9 and
        // 0.24, and the arm length 0.62 below, repeat hipHeight, shoulderApart and armLength in
        // soldierArt.cpp and must change with them.
        h = hips.y / 0.9f;
        w = shoulderR.x / 0.24f;
        const float arm = 0.62f * h;
        handL = shoulderL + Vec3{0, -arm, 0}, handR = shoulderR + Vec3{0, -arm, 0};
        waist = hips.y;
        chest = shoulderL.y;
    }

    WeightRule rigid(int bone) const {
        return [bone](Vec3) { return Weights{{bone, 1.0f}}; };
    }
    // A limb hung from `joint`: half its parent's at the joint, all its own `blend` metres away.
    WeightRule limb(int bone, int parent, Vec3 joint, float blend) const {
        return [=](Vec3 p) {
            // Half way through the blend the limb has 0.75 and its parent 0.25. Distance counts in
            // every direction, so a part that reaches past the joint into the parent blends in the
            // same way.
            float own = 0.5f + 0.5f * smooth(0, blend, distance(p, joint));
            return Weights{{bone, own}, {parent, 1 - own}};
        };
    }
    // The trunk: the body, with the shoulders leaning to the arms, the neck to the head and the hips to the legs.
    WeightRule trunk() const {
        return [this](Vec3 p) {
            // The body keeps a full share and the others are added on top, so only their ratio to
            // 1 matters in reading these numbers. The three zones do not overlap in a way that
            // gives a vertex more than three bones.
            Weights out{{body, 1.0f}};
            // Grows with height and with distance from the middle. At shoulder height and 0.14 * w
            // to the side it is 0.5, which gives the arm 0.225 beside the body's 1. It is zero
            // near x = 0, so the switch from left arm to right makes no jump.
            const float shoulder = smooth(chest - 0.16f * h, chest, p.y) * smooth(0.08f * w, 0.2f * w, std::fabs(p.x));
            if (shoulder > 0) out.push_back({p.x < 0 ? armL : armR, 0.45f * shoulder});
            const float neckShare = smooth(chest - 0.02f * h, neck.y, p.y) * (1 - smooth(0.06f, 0.12f, std::fabs(p.x)));
            if (neckShare > 0) out.push_back({head, 0.4f * neckShare});
            const float hip = 1 - smooth(waist - 0.04f * h, waist + 0.06f * h, p.y);
            if (hip > 0) {
                // Passes smoothly from 1 on the left to 0 on the right. At x = 0 both legs pull
                // equally, so the cloth is not split down the middle when the legs part.
                const float toLeft = 1 - smooth(-0.06f * w, 0.06f * w, p.x);
                out.push_back({legL, 0.35f * hip * toLeft});
                out.push_back({legR, 0.35f * hip * (1 - toLeft)});
            }
            return out;
        };
    }
    // A skirt or robe: the lower it hangs, the more it goes with the leg on its side.
    WeightRule skirt(float share) const {
        return [this, share](Vec3 p) {
            // The edges fall, so the value rises from 0 at the waist to 1 half a height below it.
            // A hem 0.24 * h below the waist gets 0.47, and with a share of 0.6 the leg takes 0.28
            // and the body 0.72.
            const float down = smooth(waist, waist - 0.5f * h, p.y) * share;
            const float toLeft = 1 - smooth(-0.1f * w, 0.1f * w, p.x);
            return Weights{{body, 1 - down}, {legL, down * toLeft}, {legR, down * (1 - toLeft)}};
        };
    }
    WeightRule headRule() const { return limb(head, body, neck, 0.1f * h); }
    WeightRule armRule(bool left) const {
        return limb(left ? armL : armR, body, left ? shoulderL : shoulderR, 0.12f * h);
    }
    WeightRule legRule(bool left) const { return limb(left ? legL : legR, body, left ? hipL : hipR, 0.14f * h); }
};

// Legs, trunk, arms, hands and a head: what every living kind shares.
void addPerson(ModelMaker& m, const Figure& f, Rgb legColor, bool legsTinted, Rgb sleeveColor) {
    const float h = f.h, w = f.w;
    for (bool left : {true, false}) {
        const Vec3 hip = left ? f.hipL : f.hipR;
        m.tube(hip + Vec3{0, 0.02f * h, 0}, {hip.x, 0.1f * h, 0}, 0.078f * w, 0.062f * w, legColor, legsTinted,
               f.legRule(left));
        // Centre and half height are equal, so the sole rests exactly on y = 0.
        m.box({hip.x, 0.055f * h, 0.03f * h}, {0.066f * w, 0.055f * h, 0.11f * h}, leather, false,
              f.rigid(left ? f.legL : f.legR));
        const Vec3 shoulder = left ? f.shoulderL : f.shoulderR;
        // There is no elbow bone: this is only where the sleeve ends and the bare forearm begins,
        // and both follow the same arm.
        const Vec3 elbow = shoulder + Vec3{0, -0.32f * h, 0};
        const Vec3 hand = left ? f.handL : f.handR;
        // Sleeves are tinted whatever their colour, so sleeveColor works as a shade of the side's
        // colour.
        m.tube(shoulder + Vec3{0, 0.02f * h, 0}, elbow, 0.066f * w, 0.056f * w, sleeveColor, true, f.armRule(left));
        m.tube(elbow, hand + Vec3{0, 0.04f * h, 0}, 0.054f * w, 0.046f * w, skin, false, f.armRule(left));
        m.ball(hand, Vec3{0.052f, 0.058f, 0.052f} * w, skin, false, f.rigid(left ? f.armL : f.armR));
    }
    m.tube({0, f.waist - 0.06f * h, 0}, {0, f.chest + 0.04f * h, 0}, {0.17f * w, 0.11f * w}, {0.22f * w, 0.125f * w},
           cloth, true, f.trunk());
    // The belt is slightly wider than the trunk at the same height, 0.18 * w against about 0.177 *
    // w at its top, so that it shows outside the cloth.
    m.tube({0, f.waist - 0.05f * h, 0}, {0, f.waist + 0.02f * h, 0}, {0.176f * w, 0.116f * w}, {0.18f * w, 0.118f * w},
           leather, false, f.trunk());
    m.tube({0, f.chest, 0}, f.neck + Vec3{0, 0.06f * h, 0}, 0.05f * w, 0.05f * w, skin, false, f.headRule());
    // The centre of the head. The kinds repeat this sum to fit helmets, hoods and hats, so a
    // change here has to be made there too.
    const Vec3 face = f.neck + Vec3{0, 0.15f * h, 0.01f * h};
    m.ball(face, Vec3{0.12f, 0.135f, 0.125f} * h, skin, false, f.headRule());
    for (float side : {-1.0f, 1.0f})
        m.box(face + Vec3{0.045f * side * h, 0.02f * h, 0.115f * h}, Vec3{0.018f, 0.014f, 0.01f} * h, dark, false,
              f.rigid(f.head));
}

// A sword in the hand, the blade pointing ahead of the fist.
void addSword(ModelMaker& m, const Figure& f, Vec3 hand, Rgb blade, float length) {
    const auto r = f.rigid(f.weapon);
    const float h = f.h;
    m.tube(hand + Vec3{0, 0, -0.07f * h}, hand + Vec3{0, 0, 0.07f * h}, 0.022f, 0.022f, leather, false, r);
    m.box(hand + Vec3{0, 0, 0.085f * h}, {0.12f, 0.022f, 0.022f}, gold, false, r);
    // `length` is a share of the figure's height. At 0.72 the blade runs from 0.1 * h to 0.82 * h
    // ahead of the hand, its root hidden in the guard.
    m.box(hand + Vec3{0, 0, (0.1f + length / 2) * h}, {0.032f, 0.01f, length / 2 * h}, blade, false, r);
}

void addShield(ModelMaker& m, const Figure& f, bool round) {
    // Beside the forearm, on its outer side. The shield follows the arm bone alone, so it swings
    // with the arm without bending.
    const Vec3 at = f.shoulderL + Vec3{-0.075f * f.w, -0.36f * f.h, 0.04f * f.h};
    const auto r = f.rigid(f.armL);
    if (round) {
        m.tube(at + Vec3{0.015f, 0, 0}, at + Vec3{-0.03f, 0, 0}, 0.2f * f.h, 0.2f * f.h, cloth, true, r);
    } else {
        m.box(at, Vec3{0.025f, 0.24f, 0.18f} * f.h, cloth, true, r);
        // The gold bars reach 0.034 * h outwards while the board ends at 0.025 * h, so they stand
        // out from its face.
        m.box(at + Vec3{-0.026f * f.h, 0, 0}, Vec3{0.008f, 0.2f, 0.025f} * f.h, gold, false, r);
        m.box(at + Vec3{-0.026f * f.h, 0.05f * f.h, 0}, Vec3{0.008f, 0.025f, 0.14f} * f.h, gold, false, r);
    }
    m.ball(at + Vec3{-0.04f * f.h, 0, 0}, Vec3{0.03f, 0.05f, 0.05f} * f.h, steel, false, r);
}

void swordsman(ModelMaker& m, const Figure& f) {
    addPerson(m, f, darkCloth, true, cloth);
    const Vec3 face = f.neck + Vec3{0, 0.15f * f.h, 0.01f * f.h};
    // Larger than the head on all three axes, so the skin does not show through. The open rim lies
    // 0.01 * h + 0.1 * 0.15 * h = 0.025 * h above the head's centre.
    m.ball(face + Vec3{0, 0.01f * f.h, 0}, Vec3{0.132f, 0.15f, 0.138f} * f.h, steel, false, f.headRule(), 0.1f);
    m.box(face + Vec3{0, 0.0f, 0.135f * f.h}, Vec3{0.012f, 0.05f, 0.012f} * f.h, steel, false, f.rigid(f.head));
    m.ball(face + Vec3{0, 0.17f * f.h, 0}, Vec3{0.025f, 0.035f, 0.06f} * f.h, cloth, true, f.rigid(f.head));
    for (bool left : {true, false})
        m.ball((left ? f.shoulderL : f.shoulderR) + Vec3{0, 0.02f * f.h, 0}, Vec3{0.095f, 0.07f, 0.095f} * f.w, steel,
               false, f.armRule(left));
    m.tube({0, f.waist + 0.02f * f.h, 0}, {0, f.waist - 0.24f * f.h, 0}, {0.185f * f.w, 0.125f * f.w},
           {0.21f * f.w, 0.15f * f.w}, cloth, true, f.skirt(0.6f));
    // The offset of 0.03 * h is the one makeSkeleton gives the weapon bone, so the sword turns
    // about its grip.
    addSword(m, f, f.handR + Vec3{0, 0, 0.03f * f.h}, steel, 0.72f);
    addShield(m, f, false);
}

void archer(ModelMaker& m, const Figure& f) {
    addPerson(m, f, leather, false, cloth);
    const Vec3 face = f.neck + Vec3{0, 0.15f * f.h, 0.01f * f.h};
    // A hood over the back of the head, and a quiver across the back.
    m.ball(face + Vec3{0, 0.015f * f.h, -0.025f * f.h}, Vec3{0.14f, 0.155f, 0.14f} * f.h, darkCloth, true, f.headRule(),
           -0.2f);
    m.tube({0.06f * f.w, f.waist + 0.05f * f.h, -0.16f * f.w}, {-0.1f * f.w, f.chest + 0.12f * f.h, -0.18f * f.w},
           0.055f, 0.06f, leather, false, f.rigid(f.body), {1, 0, 0}, 8);
    for (int i = 0; i < 3; ++i)
        m.box({-0.1f * f.w + 0.02f * static_cast<float>(i), f.chest + 0.17f * f.h, -0.18f * f.w},
              Vec3{0.012f, 0.04f, 0.012f} * f.h, cloth, true, f.rigid(f.body));
    m.tube({0, f.waist + 0.02f * f.h, 0}, {0, f.waist - 0.18f * f.h, 0}, {0.18f * f.w, 0.12f * f.w},
           {0.2f * f.w, 0.14f * f.w}, leather, false, f.skirt(0.6f));
    // The bow: an arc along z through the left fist, bulging away from the string.
    const Vec3 grip = f.handL + Vec3{0, 0, 0.03f * f.h};
    // The archer's weapon bone hangs from the left arm, so the bow goes with the left fist.
    const auto r = f.rigid(f.weapon);
    constexpr int pieces = 8;
    const float half = 0.55f * f.h, bulge = 0.14f * f.h;
    auto arc = [&](int k) {
        float z = -half + 2 * half * static_cast<float>(k) / pieces;
        // A parabola: 0 at the tips and -bulge in the middle. With the arm hanging, down is away
        // from the shoulder, so the bow bulges forward once the arm is raised ahead. The shift by
        // 0.6 of the bulge puts the tips 0.084 * h above the grip and the middle 0.056 * h below
        // it.
        float y = -bulge * (1 - (z / half) * (z / half));
        return grip + Vec3{0, y + bulge * 0.6f, z};
    };
    for (int k = 0; k < pieces; ++k) m.tube(arc(k), arc(k + 1), 0.022f, 0.022f, wood, false, r);
    // The string lies at the height of the tips and is as long as the arc is wide, so it meets
    // both ends.
    m.box(grip + Vec3{0, bulge * 0.6f, 0}, {0.003f, 0.003f, half}, beard, false, r);
}

void wizard(ModelMaker& m, const Figure& f) {
    addPerson(m, f, darkCloth, true, cloth);
    const float h = f.h, w = f.w;
    // The robe hangs far beyond the depth where skirt() reaches its full value, so its hem takes
    // the whole share. At 0.45 the body still holds more than half of it, and the hem sways less
    // than the legs.
    m.tube({0, f.waist + 0.04f * h, 0}, {0, 0.04f * h, 0}, {0.19f * w, 0.13f * w}, {0.3f * w, 0.27f * w}, cloth, true,
           f.skirt(0.45f), {1, 0, 0}, 14);
    const Vec3 face = f.neck + Vec3{0, 0.15f * h, 0.01f * h};
    m.tube(face + Vec3{0, 0.08f * h, 0}, face + Vec3{0, 0.1f * h, 0}, 0.25f * h, 0.25f * h, darkCloth, true,
           f.rigid(f.head), {1, 0, 0}, 14);
    m.tube(face + Vec3{0, 0.09f * h, 0}, face + Vec3{0, 0.46f * h, -0.06f * h}, 0.15f * h, 0.005f, darkCloth, true,
           f.rigid(f.head), {1, 0, 0}, 12);
    m.tube(face + Vec3{0, -0.05f * h, 0.1f * h}, face + Vec3{0, -0.28f * h, 0.12f * h}, {0.08f * h, 0.04f * h},
           {0.005f, 0.005f}, beard, false, f.headRule());
    // The staff stands upright in the right fist, its orb above the head.
    const Vec3 grip = f.handR + Vec3{0, 0, 0.05f * h};
    const auto r = f.rigid(f.weapon);
    // The grip is 0.78 * h above the ground, so the staff runs from 0.06 * h to 1.73 * h, and the
    // orb sits at 1.8 * h, over a head centred at 1.6 * h.
    m.tube(grip + Vec3{0, -0.72f * h, 0}, grip + Vec3{0, 0.95f * h, 0}, 0.026f, 0.03f, wood, false, r);
    m.ball(grip + Vec3{0, 1.02f * h, 0}, Vec3{0.075f, 0.075f, 0.075f} * h, orb, false, r);
    m.tube(grip + Vec3{0, 0.9f * h, 0}, grip + Vec3{0, 0.96f * h, 0}, 0.05f, 0.06f, gold, false, r);
}

// Builds its own limbs instead of calling addPerson, with bone thicknesses mostly in plain metres.
// The joints are the same, so the shared weight rules, sword and shield still fit.
void skeletonSoldier(ModelMaker& m, const Figure& f) {
    const float h = f.h, w = f.w;
    for (bool left : {true, false}) {
        const Vec3 hip = left ? f.hipL : f.hipR;
        m.tube(hip, {hip.x, 0.08f * h, 0}, 0.032f, 0.026f, bone, false, f.legRule(left), {1, 0, 0}, 6);
        // A knee for the eye only: the leg has one bone and does not bend here.
        m.ball({hip.x, 0.48f * h, 0.01f}, Vec3{0.045f, 0.04f, 0.045f} * w, bone, false, f.legRule(left));
        m.box({hip.x, 0.04f * h, 0.04f * h}, {0.04f * w, 0.035f * h, 0.09f * h}, bone, false,
              f.rigid(left ? f.legL : f.legR));
        const Vec3 shoulder = left ? f.shoulderL : f.shoulderR;
        const Vec3 hand = left ? f.handL : f.handR;
        m.tube(shoulder, hand, 0.028f, 0.022f, bone, false, f.armRule(left), {1, 0, 0}, 6);
        m.ball(hand, Vec3{0.04f, 0.05f, 0.04f} * w, bone, false, f.rigid(left ? f.armL : f.armR));
        m.ball(shoulder, Vec3{0.05f, 0.045f, 0.05f} * w, bone, false, f.armRule(left));
    }
    m.box({0, f.waist, 0}, {0.13f * w, 0.05f * h, 0.07f * w}, bone, false, f.trunk());
    m.tube({0, f.waist, -0.04f * w}, {0, f.chest, -0.04f * w}, 0.03f, 0.03f, bone, false, f.trunk(), {1, 0, 0}, 6);
    for (int rib = 0; rib < 4; ++rib) {
        const float y = f.chest - 0.06f * h - 0.07f * h * static_cast<float>(rib);
        // Each rib is 8 percent narrower than the one above, so the fourth is 0.76 of the first.
        const float shrink = 1 - 0.08f * static_cast<float>(rib);
        m.tube({0, y - 0.015f * h, 0}, {0, y + 0.015f * h, 0}, Vec2{0.16f * w, 0.1f * w} * shrink,
               Vec2{0.16f * w, 0.1f * w} * shrink, bone, false, f.trunk(), {1, 0, 0}, 10);
    }
    m.box({0, f.chest, 0}, {0.2f * w, 0.02f * h, 0.05f * w}, bone, false, f.trunk());
    m.tube({0, f.chest, 0}, f.neck + Vec3{0, 0.05f * h, 0}, 0.03f, 0.03f, bone, false, f.headRule(), {1, 0, 0}, 6);
    const Vec3 face = f.neck + Vec3{0, 0.15f * h, 0.01f * h};
    m.ball(face + Vec3{0, 0.02f * h, 0}, Vec3{0.115f, 0.12f, 0.125f} * h, bone, false, f.headRule());
    m.box(face + Vec3{0, -0.09f * h, 0.04f * h}, Vec3{0.07f, 0.03f, 0.06f} * h, bone, false, f.rigid(f.head));
    for (float side : {-1.0f, 1.0f})
        m.box(face + Vec3{0.045f * side * h, 0.02f * h, 0.105f * h}, Vec3{0.03f, 0.028f, 0.02f} * h, dark, false,
              f.rigid(f.head));
    // Rags in the side's colour: a loincloth, a sash and a battered round shield.
    m.tube({0, f.waist + 0.04f * h, 0}, {0, f.waist - 0.2f * h, 0}, {0.15f * w, 0.09f * w}, {0.17f * w, 0.11f * w},
           cloth, true, f.skirt(0.6f));
    // Deeper than the ribs, 0.115 * w against 0.1 * w, so the tilted sash passes in front of them.
    m.box({0, f.chest - 0.14f * h, 0.0f}, {0.19f * w, 0.035f * h, 0.115f * w}, cloth, true, f.trunk(),
          Quat::euler(0, 0, 30));
    addSword(m, f, f.handR + Vec3{0, 0, 0.02f * h}, darkSteel, 0.6f);
    addShield(m, f, true);
}

void heavy(ModelMaker& m, const Figure& f) {
    addPerson(m, f, darkSteel, false, cloth);
    const float h = f.h, w = f.w;
    const Vec3 face = f.neck + Vec3{0, 0.15f * h, 0.01f * h};
    // A closed helm with a slit, broad pauldrons and a plated skirt.
    m.ball(face, Vec3{0.138f, 0.152f, 0.142f} * h, darkSteel, false, f.headRule(), -0.55f);
    // The slit reaches 0.146 * h forward and the helm 0.142 * h, so the dark bar stays visible on
    // its surface.
    m.box(face + Vec3{0, 0.02f * h, 0.136f * h}, Vec3{0.08f, 0.012f, 0.01f} * h, dark, false, f.rigid(f.head));
    m.box(face + Vec3{0, 0.16f * h, 0}, Vec3{0.02f, 0.03f, 0.11f} * h, cloth, true, f.rigid(f.head));
    for (bool left : {true, false})
        m.ball((left ? f.shoulderL : f.shoulderR) + Vec3{0, 0.03f * h, 0}, Vec3{0.12f, 0.085f, 0.12f} * w, darkSteel,
               false, f.armRule(left));
    m.box({0, f.chest - 0.15f * h, 0.125f * w}, Vec3{0.15f * w, 0.14f * h, 0.012f}, steel, false, f.trunk());
    m.tube({0, f.waist + 0.02f * h, 0}, {0, f.waist - 0.26f * h, 0}, {0.19f * w, 0.13f * w}, {0.22f * w, 0.16f * w},
           cloth, true, f.skirt(0.6f));
    // The hammer: a long haft from the right fist, a heavy head at its end.
    const Vec3 grip = f.handR + Vec3{0, 0, 0.03f * h};
    const auto r = f.rigid(f.weapon);
    m.tube(grip + Vec3{0, 0, -0.2f * h}, grip + Vec3{0, 0, 0.95f * h}, 0.03f, 0.03f, wood, false, r);
    m.box(grip + Vec3{0, 0, 0.95f * h}, Vec3{0.1f, 0.17f, 0.11f} * h, darkSteel, false, r);
    // The band is a little larger than the hammer head in x and z, so it shows on the sides
    // instead of vanishing inside.
    m.box(grip + Vec3{0, 0, 0.95f * h}, Vec3{0.105f, 0.03f, 0.115f} * h, gold, false, r);
}

}  // namespace

std::shared_ptr<const SkinnedModel> makeSoldierModel(SoldierKind kind) {
    // Made by the same function as the registered rig, so the bone indices stored in the vertices
    // fit that rig. This copy also serves the Figure below and must outlive it.
    auto rig = makeSoldierRig(kind);
    const Figure f(rig->skeleton);
    ModelMaker m(rig->skeleton.boneCount());
    // A new kind needs a case here; without one its model would come out with no vertices.
    switch (kind) {
        case SoldierKind::swordsman:
            swordsman(m, f);
            break;
        case SoldierKind::archer:
            archer(m, f);
            break;
        case SoldierKind::wizard:
            wizard(m, f);
            break;
        case SoldierKind::skeleton:
            skeletonSoldier(m, f);
            break;
        case SoldierKind::heavy:
            heavy(m, f);
            break;
    }
    return std::make_shared<SkinnedModel>(std::move(m.model));
}

}  // namespace crown::art
