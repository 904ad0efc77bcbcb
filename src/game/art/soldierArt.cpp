#include "game/art/soldierArt.h"

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace crown::art {
namespace {

// How a kind stands and fights.
enum class Fighting { oneHanded, bow, staff, twoHanded };

struct KindShape {
    std::string_view name;
    float height;  // of the whole figure, against a 1.0 swordsman
    float width;   // across the shoulders and hips
    Fighting fighting;
    bool weaponInLeftHand;
    Vec3 holdLeft, holdRight;  // the arms' resting turns (Euler degrees) while the kind carries its weapon
};

constexpr KindShape shapes[] = {
    {"swordsman", 1.0f, 1.0f, Fighting::oneHanded, false, {-25, 0, -8}, {-30, 0, 8}},
    {"archer", 0.97f, 0.95f, Fighting::bow, true, {-30, 0, -6}, {-10, 0, 8}},
    {"wizard", 1.0f, 0.95f, Fighting::staff, false, {-10, 0, -8}, {-25, 0, 6}},
    {"skeleton", 0.95f, 0.85f, Fighting::oneHanded, false, {-15, 0, -10}, {-35, 0, 10}},
    {"heavy", 1.18f, 1.35f, Fighting::twoHanded, false, {-40, 0, 12}, {-40, 0, -6}},
};

const KindShape& shapeOf(SoldierKind kind) {
    return shapes[static_cast<int>(kind)];
}

// Proportions of a 1.0 figure, in metres.
constexpr float hipHeight = 0.9f;
constexpr float hipApart = 0.11f;
constexpr float neckAboveHips = 0.55f;
constexpr float shoulderAboveHips = 0.5f;
constexpr float shoulderApart = 0.24f;
constexpr float armLength = 0.62f;

constexpr float idleSeconds = 2.0f;
constexpr float runSeconds = 0.8f;
constexpr float attackSeconds = 1.0f;
constexpr float summonSeconds = 1.0f;
constexpr float dieSeconds = 1.2f;
// Keys per clip for the clips written as curves; the engine interpolates between them.
constexpr int curveKeys = 16;

constexpr float tau = 2 * pi;

// Writes keys into one clip by bone name.
class ClipWriter {
public:
    ClipWriter(const Skeleton& s, std::string name, float length, bool loop) : skeleton(s) {
        clip.name = std::move(name);
        clip.length = length;
        clip.loop = loop;
    }

    // Turns of a bone sampled from a curve over the clip's span, u from 0 to 1.
    void turn(std::string_view bone, const std::function<Vec3(float)>& degrees) {
        BoneChannel& c = clip.channel(skeleton.boneIndex(bone));
        for (int k = 0; k <= curveKeys; ++k) {
            float u = static_cast<float>(k) / curveKeys;
            c.rotations.push_back({u * clip.length, Quat::euler(degrees(u))});
        }
    }
    // Turns at chosen moments (seconds).
    void turnAt(std::string_view bone, std::initializer_list<std::pair<float, Vec3>> keys) {
        BoneChannel& c = clip.channel(skeleton.boneIndex(bone));
        for (const auto& [t, degrees] : keys) c.rotations.push_back({t, Quat::euler(degrees)});
    }
    // The bone moved off its bind place, sampled from a curve.
    void shift(std::string_view bone, const std::function<Vec3(float)>& offset) {
        int index = skeleton.boneIndex(bone);
        BoneChannel& c = clip.channel(index);
        const Vec3 rest = skeleton.bone(index).bind.translation;
        for (int k = 0; k <= curveKeys; ++k) {
            float u = static_cast<float>(k) / curveKeys;
            c.translations.push_back({u * clip.length, rest + offset(u)});
        }
    }
    void shiftAt(std::string_view bone, std::initializer_list<std::pair<float, Vec3>> keys) {
        int index = skeleton.boneIndex(bone);
        BoneChannel& c = clip.channel(index);
        const Vec3 rest = skeleton.bone(index).bind.translation;
        for (const auto& [t, offset] : keys) c.translations.push_back({t, rest + offset});
    }

    AnimationClip clip;

private:
    const Skeleton& skeleton;
};

Skeleton makeSkeleton(const KindShape& k) {
    Skeleton s;
    const float h = k.height, w = k.width;
    int body = s.addBone("body", -1, {0, hipHeight * h, 0});
    s.addBone("legL", body, {-hipApart * w, -0.02f * h, 0});
    s.addBone("legR", body, {hipApart * w, -0.02f * h, 0});
    s.addBone("head", body, {0, neckAboveHips * h, 0});
    int armL = s.addBone("armL", body, {-shoulderApart * w, shoulderAboveHips * h, 0});
    int armR = s.addBone("armR", body, {shoulderApart * w, shoulderAboveHips * h, 0});
    s.addBone("weapon", k.weaponInLeftHand ? armL : armR, {0, -armLength * h, 0.03f * h});
    return s;
}

// Standing at ease: a slow breath and a look around.
AnimationClip idleClip(const Skeleton& s, const KindShape& k) {
    ClipWriter c(s, "idle", idleSeconds, true);
    c.shift("body", [&](float u) { return Vec3{0, -0.012f * k.height * (1 - std::cos(tau * u)), 0}; });
    c.turn("head", [](float u) { return Vec3{3 * std::sin(tau * u), 12 * std::sin(tau * u + 1), 0}; });
    c.turn("armL", [&](float u) { return k.holdLeft + Vec3{3 * std::sin(tau * u), 0, -2 * std::sin(tau * u)}; });
    c.turn("armR", [&](float u) { return k.holdRight + Vec3{3 * std::sin(tau * u), 0, 2 * std::sin(tau * u)}; });
    c.turn("legL", [](float) { return Vec3{-3, 0, -2}; });
    c.turn("legR", [](float) { return Vec3{3, 0, 2}; });
    return std::move(c.clip);
}

// Legs and arms swing in opposite phase; the body bobs twice a stride and leans into the run.
AnimationClip runClip(const Skeleton& s, const KindShape& k) {
    ClipWriter c(s, "run", runSeconds, true);
    const float stride = k.fighting == Fighting::twoHanded ? 28.0f : 36.0f;
    c.turn("legL", [=](float u) { return Vec3{-stride * std::sin(tau * u), 0, -2}; });
    c.turn("legR", [=](float u) { return Vec3{stride * std::sin(tau * u), 0, 2}; });
    // The arm that carries the weapon swings less.
    const float leftSwing = k.fighting == Fighting::twoHanded ? 8.0f : k.weaponInLeftHand ? 14.0f : 30.0f;
    const float rightSwing = k.fighting == Fighting::twoHanded ? 8.0f : k.weaponInLeftHand ? 30.0f : 14.0f;
    c.turn("armL", [&, leftSwing](float u) { return k.holdLeft + Vec3{leftSwing * std::sin(tau * u), 0, 0}; });
    c.turn("armR", [&, rightSwing](float u) { return k.holdRight + Vec3{-rightSwing * std::sin(tau * u), 0, 0}; });
    c.turn("body", [](float u) { return Vec3{9, 6 * std::sin(tau * u), 0}; });
    c.shift("body", [&](float u) { return Vec3{0, k.height * (0.03f * std::cos(2 * tau * u) - 0.025f), 0}; });
    c.turn("head", [](float u) { return Vec3{-7, -4 * std::sin(tau * u), 0}; });
    return std::move(c.clip);
}

// A swing from over the head down across the body, and back to guard.
void oneHandedAttack(ClipWriter& c, const KindShape& k) {
    const Vec3 r = k.holdRight;
    c.turnAt("armR", {{0, r}, {0.35f, {-160, 0, 18}}, {0.55f, {-35, -20, -8}}, {0.75f, {-40, -10, 0}}, {1, r}});
    c.turnAt("armL", {{0, k.holdLeft}, {0.35f, {-50, 0, -15}}, {0.55f, {-20, 0, -20}}, {1, k.holdLeft}});
    c.turnAt("body", {{0, {0, 0, 0}}, {0.35f, {-4, -25, 0}}, {0.55f, {12, 22, 0}}, {0.75f, {6, 10, 0}}, {1, {}}});
    c.turnAt("legL", {{0, {-18, 0, -4}}, {1, {-18, 0, -4}}});
    c.turnAt("legR", {{0, {16, 0, 4}}, {1, {16, 0, 4}}});
    c.turnAt("head", {{0, {}}, {0.35f, {-8, 15, 0}}, {0.55f, {6, -15, 0}}, {1, {}}});
}

// The bow arm points ahead; the string hand waits at the bow, draws it from a quarter of the clip, holds at
// full draw and lets go at the end, where the arrow flies.
void bowAttack(ClipWriter& c, const KindShape&) {
    const Vec3 atBow{-88, -38, 0}, fullDraw{-86, 72, 0}, loosed{-80, 20, 0};
    c.turnAt("armL", {{0, {-90, 0, 0}}, {1, {-90, 0, 0}}});
    c.turnAt("armR", {{0, atBow}, {0.25f, atBow}, {0.88f, fullDraw}, {0.95f, fullDraw}, {0.97f, loosed}, {1, atBow}});
    c.turnAt("body",
             {{0, {0, -10, 0}}, {0.25f, {0, -10, 0}}, {0.88f, {-3, -22, 0}}, {0.97f, {0, -8, 0}}, {1, {0, -10, 0}}});
    c.turnAt("head", {{0, {0, 10, 0}}, {1, {0, 10, 0}}});
    c.turnAt("legL", {{0, {-14, 0, -6}}, {1, {-14, 0, -6}}});
    c.turnAt("legR", {{0, {12, 0, 6}}, {1, {12, 0, 6}}});
}

// A thrust of the staff with the free hand flung out as the spell leaves it.
void staffAttack(ClipWriter& c, const KindShape& k) {
    c.turnAt("armR", {{0, k.holdRight}, {0.4f, {-105, 0, 5}}, {0.6f, {-70, 0, 5}}, {1, k.holdRight}});
    // The staff turns in the fist so that its orb leads the thrust, tilted ahead of upright.
    c.turnAt("weapon", {{0, {}}, {0.4f, {135, 0, 0}}, {0.6f, {100, 0, 0}}, {1, {}}});
    c.turnAt("armL", {{0, k.holdLeft}, {0.4f, {-70, 0, -25}}, {0.6f, {-40, 0, -30}}, {1, k.holdLeft}});
    c.turnAt("body", {{0, {}}, {0.25f, {-6, 0, 0}}, {0.4f, {12, 0, 0}}, {1, {}}});
    c.turnAt("head", {{0, {}}, {0.4f, {-8, 0, 0}}, {1, {}}});
    c.turnAt("legL", {{0, {-12, 0, -3}}, {1, {-12, 0, -3}}});
    c.turnAt("legR", {{0, {10, 0, 3}}, {1, {10, 0, 3}}});
}

// Both hands lift the hammer high and bring it down with the whole body.
void twoHandedAttack(ClipWriter& c, const KindShape& k) {
    c.turnAt("armR",
             {{0, k.holdRight}, {0.45f, {-170, 0, -4}}, {0.62f, {-25, 0, -8}}, {0.8f, {-30, 0, -6}}, {1, k.holdRight}});
    c.turnAt("armL",
             {{0, k.holdLeft}, {0.45f, {-170, 0, 6}}, {0.62f, {-25, 0, 12}}, {0.8f, {-30, 0, 12}}, {1, k.holdLeft}});
    c.turnAt("body", {{0, {}}, {0.45f, {-12, 0, 0}}, {0.62f, {22, 0, 0}}, {0.8f, {14, 0, 0}}, {1, {}}});
    const float h = k.height;
    c.shiftAt("body", {{0, {}}, {0.45f, {0, 0.02f * h, 0}}, {0.62f, {0, -0.09f * h, 0}}, {1, {}}});
    c.turnAt("legL", {{0, {-20, 0, -8}}, {1, {-20, 0, -8}}});
    c.turnAt("legR", {{0, {18, 0, 8}}, {1, {18, 0, 8}}});
}

AnimationClip attackClip(const Skeleton& s, const KindShape& k) {
    ClipWriter c(s, "attack", attackSeconds, true);
    switch (k.fighting) {
        case Fighting::oneHanded:
            oneHandedAttack(c, k);
            break;
        case Fighting::bow:
            bowAttack(c, k);
            break;
        case Fighting::staff:
            staffAttack(c, k);
            break;
        case Fighting::twoHanded:
            twoHandedAttack(c, k);
            break;
    }
    return std::move(c.clip);
}

// Arms raised to the sky, the body leaning back and swaying.
AnimationClip summonClip(const Skeleton& s, const KindShape&) {
    ClipWriter c(s, "summon", summonSeconds, true);
    c.turn("armL", [](float u) { return Vec3{-150 + 12 * std::sin(tau * u), 0, -28}; });
    c.turn("armR", [](float u) { return Vec3{-150 - 12 * std::sin(tau * u), 0, 28}; });
    // The weapon stays upright in the raised fist (a wizard's staff held to the sky), against the arm's turn.
    c.turn("weapon", [](float u) { return Vec3{160 + 12 * std::sin(tau * u), 0, 0}; });
    c.turn("body", [](float u) { return Vec3{-8, 7 * std::sin(tau * u), 0}; });
    c.turn("head", [](float u) { return Vec3{-18, 0, 5 * std::sin(tau * u)}; });
    c.turn("legL", [](float) { return Vec3{0, 0, -6}; });
    c.turn("legR", [](float) { return Vec3{0, 0, 6}; });
    return std::move(c.clip);
}

// The knees give, the figure topples onto its back and comes to rest, the weapon falling from the hand.
AnimationClip dieClip(const Skeleton& s, const KindShape& k) {
    ClipWriter c(s, "die", dieSeconds, false);
    const float h = k.height;
    c.turnAt("body", {{0, {}}, {0.25f, {-10, 0, 0}}, {0.7f, {-86, 0, 4}}, {0.85f, {-93, 0, 3}}, {1.2f, {-90, 0, 3}}});
    // Lying, the hips rest as high as the body is thick.
    c.shiftAt("body", {{0, {}},
                       {0.25f, {0, -0.14f * h, 0}},
                       {0.7f, {0, -0.74f * h, 0}},
                       {0.85f, {0, -0.71f * h, 0}},
                       {1.2f, {0, -0.73f * h, 0}}});
    c.turnAt("legL", {{0, {}}, {0.25f, {-25, 0, -4}}, {0.7f, {-8, 0, -12}}, {1.2f, {-4, 0, -12}}});
    c.turnAt("legR", {{0, {}}, {0.25f, {-20, 0, 4}}, {0.7f, {-14, 0, 10}}, {1.2f, {-6, 0, 14}}});
    c.turnAt("armL", {{0, k.holdLeft}, {0.25f, {-40, 0, -25}}, {0.7f, {-10, 0, -70}}, {1.2f, {-5, 0, -82}}});
    c.turnAt("armR", {{0, k.holdRight}, {0.25f, {-45, 0, 25}}, {0.7f, {-15, 0, 65}}, {1.2f, {-8, 0, 78}}});
    c.turnAt("head", {{0, {}}, {0.25f, {18, 0, 0}}, {0.85f, {-10, 15, 0}}, {1.2f, {-6, 25, 0}}});
    c.turnAt("weapon", {{0, {}}, {0.5f, {0, 0, 0}}, {0.85f, {50, 0, 30}}, {1.2f, {60, 0, 35}}});
    return std::move(c.clip);
}

}  // namespace

std::string_view soldierKindName(SoldierKind kind) {
    return shapeOf(kind).name;
}

std::shared_ptr<const Rig> makeSoldierRig(SoldierKind kind) {
    const KindShape& k = shapeOf(kind);
    auto rig = std::make_shared<Rig>();
    rig->skeleton = makeSkeleton(k);
    const Skeleton& s = rig->skeleton;
    rig->clips.push_back(idleClip(s, k));
    rig->clips.push_back(runClip(s, k));
    rig->clips.push_back(attackClip(s, k));
    rig->clips.push_back(summonClip(s, k));
    rig->clips.push_back(dieClip(s, k));
    return rig;
}

void registerSoldierRigs() {
    for (SoldierKind kind : soldierKinds) {
        RigLibrary::instance().add(std::string(soldierKindName(kind)), makeSoldierRig(kind));
        ModelLibrary::instance().add(std::string(soldierKindName(kind)), makeSoldierModel(kind));
    }
}

}  // namespace crown::art
