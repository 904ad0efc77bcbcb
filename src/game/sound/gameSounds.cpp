#include "game/sound/gameSounds.h"

#include <cstring>

#include "game/sound/effectSounds.h"
#include "game/sound/motorSounds.h"
#include "game/sound/musicTrack.h"
#include "game/sound/soldierSounds.h"
#include "game/sound/voiceSounds.h"
#include "platform/cache/diskCache.h"

namespace crown {
namespace {

using namespace synth;

// Short enough to be inaudible, long enough that no clip starts or stops on a click.
constexpr float fadeInSeconds = 0.002f;
constexpr float fadeOutSeconds = 0.008f;
// Part of every clip's cache key: raise it whenever any sound is made differently, so that clips kept from
// an earlier synthesis are made anew. (Another build of the program never trusts the cache anyway.)
constexpr uint64_t soundVersion = 1;

struct Recipe {
    const char* name;
    double seconds;
    bool loop;
    float peak;     // of full scale; quieter sounds sit under louder ones
    float fadeOut;  // seconds, for one-shots whose tail is cut at the end
    Buffer (*render)(size_t length);
    const char* sameAs = nullptr;  // another name the scenes use for this very sound
};

Buffer taunt1(size_t n) {
    return warCry(0, n);
}
Buffer taunt2(size_t n) {
    return warCry(1, n);
}
Buffer taunt3(size_t n) {
    return warCry(2, n);
}

// Every clip the game plays. Where the scenes ask for one sound by two names, the second is marked as the
// same as the first and is copied from it rather than made again.
constexpr Recipe recipes[] = {
    {"menu_click", 0.08, false, 0.6f, fadeOutSeconds, menuClick},
    {"tap", 0.1, false, 0.55f, fadeOutSeconds, tap},
    {"menu_tap", 0.1, false, 0.55f, fadeOutSeconds, tap, "tap"},
    {"tank_loop_1", 2.0, true, 0.5f, 0, rollingRam},
    {"tank_loop_2", 2.0, true, 0.5f, 0, marchingColumn},
    {"plane_loop_1", 2.0, true, 0.45f, 0, propellerEngine},
    {"plane_loop_2", 2.0, true, 0.45f, 0, flappingWings},
    {"taunt_1", 1.0, false, 0.8f, 0.12f, taunt1},
    {"taunt_2", 1.2, false, 0.8f, 0.12f, taunt2},
    {"taunt_3", 1.2, false, 0.8f, 0.12f, taunt3},
    {"siren", 3.0, false, 0.85f, 0.25f, warHorn},
    {"siren_1", 3.0, false, 0.85f, 0.25f, warHorn, "siren"},
    {"capture", 1.3, false, 0.75f, 0.2f, captureFanfare},
    {"boom", 1.6, false, 0.9f, 0.25f, badgeBoom},
    {"explosion", 1.8, false, 0.9f, 0.3f, explosion},
    {"castle_crumble", 2.4, false, 0.85f, 0.4f, crumble},
    {"music_main", musicSeconds, true, 0.7f, 0, musicLoop},
    {"swordsman_attack", soldierAttackSeconds, true, 0.55f, 0, swordsmanAttack},
    {"swordsman_run", soldierRunSeconds, true, 0.4f, 0, swordsmanRun},
    {"archer_attack", soldierAttackSeconds, true, 0.5f, 0, archerAttack},
    {"archer_run", soldierRunSeconds, true, 0.35f, 0, archerRun},
    {"wizard_attack", soldierAttackSeconds, true, 0.5f, 0, wizardAttack},
    {"wizard_run", soldierRunSeconds, true, 0.35f, 0, wizardRun},
    {"skeleton_attack", soldierAttackSeconds, true, 0.5f, 0, skeletonAttack},
    {"skeleton_run", soldierRunSeconds, true, 0.35f, 0, skeletonRun},
    {"heavy_attack", soldierAttackSeconds, true, 0.6f, 0, heavyAttack},
    {"heavy_run", soldierRunSeconds, true, 0.45f, 0, heavyRun},
};

AudioClip finish(const Recipe& r) {
    const size_t length = samplesFor(r.seconds);
    Buffer b = r.render(length);
    b.resize(length, 0.0f);
    normalise(b, r.peak);
    if (!r.loop) fadeEdges(b, fadeInSeconds, std::max(r.fadeOut, fadeOutSeconds));
    return toClip(b);
}

uint64_t bitsOf(double v) {
    uint64_t bits;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof v);
    return bits;
}

// Everything the finished clip depends on besides the synthesis code itself.
uint64_t cacheKeyOf(const Recipe& r) {
    uint64_t key = hashText(r.name, soundVersion);
    for (double v : {r.seconds, static_cast<double>(r.peak), static_cast<double>(r.fadeOut)})
        key = hashNumber(bitsOf(v), key);
    return hashNumber(r.loop ? 1 : 0, key);
}

std::vector<ClipRecipe> buildRecipes() {
    std::vector<ClipRecipe> out;
    for (const Recipe& r : recipes)
        out.push_back({r.name, r.seconds, r.loop, r.sameAs ? r.sameAs : "", [&r] { return finish(r); },
                       r.sameAs ? 0 : cacheKeyOf(r)});
    return out;
}

}  // namespace

const std::vector<ClipRecipe>& gameClipRecipes() {
    static const std::vector<ClipRecipe> table = buildRecipes();
    return table;
}

void registerGameSounds() {
    ClipLibrary& library = ClipLibrary::instance();
    for (const ClipRecipe& recipe : gameClipRecipes()) {
        if (recipe.sameAs.empty()) {
            library.add(recipe.name, recipe.make, recipe.cacheKey);
            continue;
        }
        library.add(recipe.name, [original = recipe.sameAs, make = recipe.make] {
            const AudioClip* shared = ClipLibrary::instance().get(original);
            return shared ? *shared : make();
        });
    }
}

}  // namespace crown
