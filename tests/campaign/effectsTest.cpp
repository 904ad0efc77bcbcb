// The battlefield's effects: floating retreat text, clouds, column sounds, the wave warning, the sprite-sheet
// animator, the overlay pages, the camera turn with the on-screen stick, and the one-line behaviours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "campaign/DESTROY.h"
#include "campaign/SensitiveJoystick.h"
#include "campaign/camrotate.h"
#include "campaign/globalFloatingTextManager.h"
#include "campaign/sirenPlaneManager.h"
#include "campaign/troopMover.h"
#include "campaign/waveCircleManager.h"
#include "campaignTestSupport.h"
#include "platform/audio/audio.h"
#include "platform/log/log.h"
#include "platform/prefs/preferenceStore.h"
#include "platform/render/renderers.h"

namespace crown {
namespace {

using test::baseEntity;
using test::CampaignScene;
using test::frameSeconds;
using test::sceneText;

// Absolute slack for float results of a few operations. Checks on values that add up over many
// frames pass a wider limit instead.
constexpr float tolerance = 1e-4f;

// Gives access to the device's history of played clips, which the sound tests read instead of
// listening. The cast yields null for another kind of device, and the throw then stops the test
// before that null is used.
SilentAudioDevice& silentAudio(World& world) {
    auto* device = dynamic_cast<SilentAudioDevice*>(&world.audio());
    if (!device) throw std::runtime_error("a headless world plays through the silent device");
    return *device;
}

// Compares axis by axis, so a failure names the coordinate that is off.
void expectNear(Vec3 actual, Vec3 expected, float within) {
    EXPECT_NEAR(actual.x, expected.x, within);
    EXPECT_NEAR(actual.y, expected.y, within);
    EXPECT_NEAR(actual.z, expected.z, within);
}

// An empty scene to spawn templates into.
struct EffectScene : CampaignScene {
    // Loading in the constructor means a test can spawn at once. The one entity has no components,
    // so sounds and log lines in these tests come from what the test spawns.
    EffectScene() { load(sceneText({R"({"id": "ground", "name": "Ground"})"})); }

    Entity& spawn(const char* templ, Vec3 at = {}, Quat rotation = {}) {
        // The returned reference is good only while the entity lives. Tests that outlast their
        // entity hold it in a Ref, which turns false once it is destroyed.
        Entity* e = world.spawn(templ, at, rotation);
        if (!e) throw std::runtime_error(std::string("cannot spawn ") + templ);
        return *e;
    }
};

// ---- Templates ------------------------------------------------------------------------------------------

TEST(BattlefieldEffectTemplates, SpawnWithoutProblems) {
    for (const char* name : {"campaign/retreatText", "campaign/captureFx", "campaign/cloud", "campaign/sirenPlane",
                             "campaign/waveCircle", "campaign/troops"}) {
        SCOPED_TRACE(name);
        // A new scene per template keeps one template's leftovers from affecting the next. The log
        // capture starts after the scene has loaded, so it holds the messages of the spawn alone.
        EffectScene s;
        LogCapture log;
        EXPECT_NE(s.world.spawn(name, {}, {}), nullptr);
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    }
}

TEST(BattlefieldEffectTemplates, ColumnCarriesItsEffectsAndVoice) {
    EffectScene s;
    Entity& column = s.spawn("campaign/troops");
    // No frame has run here, so these checks see the template's own wiring rather than anything a
    // first tick might add.
    const troopMover* mover = column.get<troopMover>();
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->retreatFX.name, "campaign/retreatText");
    EXPECT_EQ(mover->baseCaptureFx.name, "campaign/captureFx");
    EXPECT_NE(column.getByClassName("troopAudioManager"), nullptr);
    EXPECT_NE(column.get<AudioSource>(), nullptr);
}

// ---- Floating text --------------------------------------------------------------------------------------

struct TextMoment {
    int framesAfterFirstTick;
    float characterSize;
    float z;
    // The normal limit is 1e-4; the rows at z = 3 allow 0.012, just over one drift step of 1 / 90
    // = 0.0111.
    float zWithin;  // the drift's last step may land a frame either side of 3 s as frame times add up
    float alpha;
};

// Spawned at z = 1 and ticked at 60 frames a second from frame 0: growth adds 1.4 / 60 a frame until it
// passes 1 (43 frames), the drift adds 1 / 90 of a unit a frame for 3 seconds, and the fade starts on the
// frame a second after the first tick, losing 1 / 120 a frame.
const TextMoment textMoments[] = {
    {0, 0.035f + 1.4f / 60 / 24, 1 + 1.0f / 90, 1e-4f, 1},
    {29, 0.035f + 1.4f * 30 / 60 / 24, 1 + 30.0f / 90, 1e-4f, 1},
    {59, 0.035f + 1.4f * 43 / 60 / 24, 1 + 60.0f / 90, 1e-4f, 1},
    {60, 0.035f + 1.4f * 43 / 60 / 24, 1 + 61.0f / 90, 1e-4f, 1 - 1.0f / 120},
    {120, 0.035f + 1.4f * 43 / 60 / 24, 1 + 121.0f / 90, 1e-4f, 1 - 61.0f / 120},
    {180, 0.035f + 1.4f * 43 / 60 / 24, 3, 0.012f, 0},
    {230, 0.035f + 1.4f * 43 / 60 / 24, 3, 0.012f, 0},
};

// Follows one text through the whole table instead of spawning one per row, so the rows must be in
// ascending order of frames. Growth stops after 43 frames because 42 x 1.4 / 60 = 0.98 is still
// below 1 and 43 give 1.003, which leaves a final size of about 0.035 + 1.003 / 24 = 0.077.
TEST(FloatingText, GrowsDriftsUpTheMapAndFades) {
    EffectScene s;
    Entity& text = s.spawn("campaign/retreatText", {2, 0.4f, 1}, Quat::euler(90, 0, 0));
    // The text is set between the spawn and the first tick, the same window in which a creator
    // would set it.
    text.get<globalFloatingTextManager>()->textOutput = "7 Killed in Retreat!";
    // A reference, so each pass of the loop reads the live mesh, while tint below is a copy of the
    // colour before any fading.
    const TextMesh& mesh = *text.get<TextMesh>();
    const Color tint = mesh.color;
    // Minus one means that not even the first tick has run. The row for 0 therefore runs 0 - (-1)
    // = 1 frame, and the row for 29 runs 29 more.
    int ran = -1;
    for (const TextMoment& m : textMoments) {
        SCOPED_TRACE(testing::Message() << m.framesAfterFirstTick << " frames after the first tick");
        s.runFrames(m.framesAfterFirstTick - ran);
        ran = m.framesAfterFirstTick;
        EXPECT_EQ(mesh.text, "7 Killed in Retreat!");
        EXPECT_NEAR(mesh.characterSize, m.characterSize, tolerance);
        expectNear(text.position(), {2, 0.4f, m.z}, m.zWithin);
        EXPECT_NEAR(mesh.color.a, m.alpha, 1e-3f);
        // The original alpha is put in on the left side, so the comparison covers red, green and
        // blue and ignores the fade.
        EXPECT_EQ(Color(mesh.color.r, mesh.color.g, mesh.color.b, tint.a), tint) << "only the alpha fades";
    }
    // The recorded starting point lies 0.1 above the spawn height, although the text itself is
    // checked at y = 0.4 throughout.
    EXPECT_EQ(text.get<globalFloatingTextManager>()->startingPoint, Vec3(2, 0.5f, 1));
}

TEST(FloatingText, TransparentAtThreeSecondsAndGoneAtFour) {
    EffectScene s;
    // A Ref rather than a reference, because the test has to ask whether the text still exists
    // after its removal.
    Ref<Entity> text = &s.spawn("campaign/retreatText", {0, 0, -2});
    s.runFrames(1 + 180);  // the first tick, then three seconds
    ASSERT_TRUE(text);
    EXPECT_LE(text->get<TextMesh>()->color.a, 0.0f);
    EXPECT_EQ(text->get<TextMesh>()->text, " ... Killed in retreat") << "the default text when the creator sets none";
    // This brings the total to 240 frames, 239 steps or about 3.98 s after the first tick. The
    // next frame makes it four seconds.
    s.runFrames(59);
    EXPECT_TRUE(text) << "still there a frame before four seconds";
    s.runFrames(1);
    EXPECT_FALSE(text);
}

// ---- Clouds ---------------------------------------------------------------------------------------------

struct CloudSeed {
    uint64_t seed;
    // Whether the level is expected to have clouds, which is the case when the first draw is above
    // 0.3.
    bool clouds;
};

// Seeds whose first draw lies on either side of 0.3, two of them close to it.
const CloudSeed cloudSeeds[] = {{5, false}, {12, true}, {2, false}, {10, true}};

TEST(CloudEffects, AboutThreeInTenLevelsNeverSeeACloud) {
    for (const CloudSeed& c : cloudSeeds) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed);
        // The probe repeats the world's first draw from the same seed. If the generator's sequence
        // changes, the assertion below points to the table of seeds and not to the cloud code.
        Random probe(c.seed);
        ASSERT_EQ(probe.value() > 0.3f, c.clouds) << "the seed no longer gives the draw this case is about";

        CampaignScene s;
        // Seeding has to come before the load and the first frame, so that the effect creator's
        // draw is the one the probe saw.
        s.world.random.seed(c.seed);
        s.load(sceneText({R"({"id": "fx", "name": "FX", "components": [
                                {"type": "FXCreator", "fields": {"cloudFX": ["campaign/cloud"]}}]})"}));
        int seen = 0;
        // Allows 250 frames of 0.1 s, or 25 seconds of game time, and stops at the first cloud. A
        // level with no cloud by then counts as one without clouds.
        for (int frame = 0; frame < 25 * 10 && !seen; ++frame) {
            s.world.runFrame(0.1f);
            if (Entity* cloud = s.world.find("CloudFX")) {
                ++seen;
                const Vec3 at = cloud->position();
                // There are two entry points, one on each side, and they differ in z as well as in
                // x: -3.5 on the right and -3 on the left. The comparison is exact, so the cloud
                // must be seen on the frame it appears, before it drifts.
                EXPECT_TRUE(at == Vec3(15, 0.6f, -3.5f) || at == Vec3(-15, 0.6f, -3)) << at.x << " " << at.z;
                expectNear(cloud->forward(), {0, 0, -1}, tolerance);  // turned half round
                EXPECT_GE(s.world.time.time, 5.0) << "the first cloud waits at least five seconds";
            }
        }
        EXPECT_EQ(seen > 0, c.clouds);
    }
}

struct CloudStart {
    float x;
    // The sign of the expected movement along x. The row that starts at x = 0 expects -1, so the
    // middle is treated like the right side.
    float dir;
};

TEST(CloudEffects, DriftsAwayFromItsEntrySideAndGoesBeyondTwentyFive) {
    for (CloudStart c : {CloudStart{15, -1}, {-15, 1}, {0, -1}}) {
        SCOPED_TRACE(testing::Message() << "entering at x = " << c.x);
        EffectScene s;
        Ref<Entity> cloud = &s.spawn("campaign/cloud", {c.x, 0.6f, -3.5f}, Quat::euler(0, 180, 0));
        s.world.runFrame(0.1f);
        const Vec3 first = cloud->position();
        // One frame of 0.1 s moves by (dir 0.1, 0, 0.035) x 0.1 x speed, with a whole speed from 2 to 11.
        const float speed = (first.x - c.x) / (c.dir * 0.1f * 0.1f);
        // Speed is worked back from the first step and must be a whole number. A cloud from x = 15
        // that reaches 14.95 moved 0.05, which makes the speed 5 and the step in z 0.0175.
        EXPECT_NEAR(speed, std::round(speed), 1e-3f);
        EXPECT_GE(speed, 2 - tolerance);
        EXPECT_LE(speed, 11 + tolerance);
        EXPECT_NEAR(first.z - (-3.5f), 0.035f * 0.1f * speed, tolerance);

        Vec3 last = first;
        int frames = 1;
        // The frame limit keeps a cloud that does not leave from hanging the test. The slowest
        // speed, 2, covers 0.02 a frame, so the longest way, 40 units from 15 to -25, takes about
        // 2000 frames.
        while (cloud && frames < 10000) {
            // Taken before the frame runs, so after the loop it holds the last place where the
            // cloud was still alive.
            last = cloud->position();
            s.world.runFrame(0.1f);
            ++frames;
        }
        ASSERT_FALSE(cloud) << "never left the map";
        EXPECT_LE(std::abs(last.x), 25.0f) << "it goes on the first tick beyond the edge, not before";
        // One more step from that last place would cross the edge, so the cloud did not vanish too
        // soon either.
        EXPECT_GT(std::abs(last.x) + 0.1f * 0.1f * speed, 25.0f);
        EXPECT_EQ(last.x > 0, c.dir > 0);
    }
}

// ---- Column sounds --------------------------------------------------------------------------------------

const std::vector<std::string> tankLoops = {"tank_loop_1", "tank_loop_2"};
const std::vector<std::string> planeLoops = {"plane_loop_1", "plane_loop_2"};
const std::vector<std::string> taunts = {"taunt_1", "taunt_2", "taunt_3"};

bool among(const std::vector<std::string>& list, const std::string& clip) {
    return std::find(list.begin(), list.end(), clip) != list.end();
}

// Spawns a column as its creators do (side and type set before the first tick) and returns what it played.
std::vector<SilentAudioDevice::Played> columnSounds(EffectScene& s, troopMover::troopSide side,
                                                    troopMover::troopType type) {
    SilentAudioDevice& audio = silentAudio(s.world);
    // The history belongs to the world and keeps growing when a scene is used for several columns.
    // Remembering its length lets the function return just the new entries.
    const size_t before = audio.history.size();
    Entity& column = s.spawn("campaign/troops", {0, 0, 0});
    troopMover& mover = *column.get<troopMover>();
    mover.troopAlliance = side;
    mover.troopAppliance = type;
    mover.troopPower = 10;
    // Columns spawned earlier in the same scene tick here as well. A result of one clip therefore
    // also shows that none of them started a sound again.
    s.runFrames(1);
    return {audio.history.begin() + static_cast<long>(before), audio.history.end()};
}

TEST(ColumnSoundEffects, OpponentColumnsLoopAMotorOfTheirTypeAtHalfVolume) {
    struct Case {
        troopMover::troopSide side;
        troopMover::troopType type;
        // Either clip of the pair is accepted, since the test fixes the column's type but not
        // which of its loops is picked.
        const std::vector<std::string>* motors;
    };
    for (Case c : {Case{troopMover::troopSide::enemy, troopMover::troopType::ground, &tankLoops},
                   {troopMover::troopSide::enemy, troopMover::troopType::aerial, &planeLoops},
                   {troopMover::troopSide::outlander, troopMover::troopType::ground, &tankLoops},
                   {troopMover::troopSide::outlander, troopMover::troopType::aerial, &planeLoops}}) {
        SCOPED_TRACE(testing::Message() << "side " << int(c.side) << ", type " << int(c.type));
        EffectScene s;
        // Eight columns in one scene give a wrong clip several chances to turn up.
        for (int column = 0; column < 8; ++column) {
            auto played = columnSounds(s, c.side, c.type);
            ASSERT_EQ(played.size(), 1u);
            EXPECT_TRUE(among(*c.motors, played[0].clip)) << played[0].clip;
            EXPECT_FLOAT_EQ(played[0].volume, 0.5f);
            EXPECT_TRUE(played[0].loop);
        }
    }
}

TEST(ColumnSoundEffects, PlayerColumnsTauntOnceNowAndThenElseLoopTheirMotorAtFullVolume) {
    EffectScene s;
    constexpr int columns = 300;
    int tauntCount = 0;
    for (int i = 0; i < columns; ++i) {
        // Even columns are ground and odd ones aerial, so 150 of each are tried and the motor
        // expected below follows the same flag.
        const bool aerial = i % 2 == 1;
        auto played = columnSounds(s, troopMover::troopSide::player,
                                   aerial ? troopMover::troopType::aerial : troopMover::troopType::ground);
        ASSERT_EQ(played.size(), 1u);
        EXPECT_FLOAT_EQ(played[0].volume, 1.0f);
        if (among(taunts, played[0].clip)) {
            ++tauntCount;
            EXPECT_FALSE(played[0].loop);
        } else {
            EXPECT_TRUE(among(aerial ? planeLoops : tankLoops, played[0].clip)) << played[0].clip;
            EXPECT_TRUE(played[0].loop);
        }
    }
    // A draw above 0.65 taunts: about 105 of 300.
    EXPECT_GT(tauntCount, 70);
    // With a chance of 0.35 over 300 columns the standard deviation is about 8.3, so the accepted
    // range of 71 to 139 reaches roughly four deviations to either side of 105.
    EXPECT_LT(tauntCount, 140);
}

TEST(ColumnSoundEffects, ASourceAlreadyPlayingIsNotRestarted) {
    CampaignScene s;
    // The first entity's source is already playing its drone when its sound player starts, while
    // the second has an idle source. The same player component should thus stay quiet on one and
    // play on the other.
    s.load(sceneText({R"({"id": "fx", "name": "Boom", "components": [
                           {"type": "AudioSource", "fields": {"clip": "drone", "loop": true, "playOnAwake": true}},
                           {"type": "FxSoundPlayer", "fields": {"sfx": "boom"}}]})",
                      R"({"id": "fx2", "name": "Boom2", "components": [
                           {"type": "AudioSource", "fields": {}},
                           {"type": "FxSoundPlayer", "fields": {"sfx": "boom"}}]})"}));
    s.runFrames(30);
    const auto& history = silentAudio(s.world).history;
    // Two entries are the drone and the second entity's boom. A third would mean that the first
    // player had cut in on its busy source.
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].clip, "drone");
    EXPECT_EQ(history[1].clip, "boom");
    EXPECT_FALSE(history[1].loop);
}

// ---- Wave warning ---------------------------------------------------------------------------------------

struct SirenMoment {
    double time;
    float alpha;
};

// The wave rises from 0 to 0.4 in 0.52 s and falls back by 1.04 s, then repeats. At 0.78 s it is
// halfway down, at 0.2, and 1.3 s is 0.26 s into the second pulse, so it gives 0.2 again.
const SirenMoment sirenMoments[] = {
    {0, 0}, {0.26, 0.2f}, {0.52, 0.4f}, {0.78, 0.2f}, {1.04, 0}, {1.3, 0.2f}, {1.56, 0.4f}, {2.08, 0},
};

TEST(WaveEffects, SirenPulsesAsATriangleWave) {
    for (const SirenMoment& m : sirenMoments) {
        SCOPED_TRACE(testing::Message() << "at " << m.time << " s");
        EXPECT_NEAR(sirenPlaneManager::pulseAlpha(m.time), m.alpha, tolerance);
    }
}

TEST(WaveEffects, SirenSoundsOnceTintsItsPlaneAndGoesAfterSevenAndAHalfSeconds) {
    EffectScene s;
    Ref<Entity> plane = &s.spawn("campaign/sirenPlane", {0, 1, 0});
    const MeshRenderer& look = *plane->get<MeshRenderer>();
    const Color tint = look.material.color;
    // At 60 frames a second 450 frames are 7.5 seconds. The plane must survive all of them and be
    // gone after the one that follows.
    for (int frame = 1; frame <= 450; ++frame) {
        s.runFrames(1);
        ASSERT_TRUE(plane) << "gone early, at frame " << frame;
        if (frame % 7 == 0) {
            // The clock read after a frame is still the time that frame's tick used, so the
            // expected alpha can be worked out from it directly.
            EXPECT_NEAR(look.material.color.a, sirenPlaneManager::pulseAlpha(s.world.time.time), tolerance);
            EXPECT_EQ(Color(look.material.color.r, look.material.color.g, look.material.color.b, tint.a), tint);
        }
    }
    s.runFrames(1);
    EXPECT_FALSE(plane);
    const auto& history = silentAudio(s.world).history;
    // One entry over the plane's whole life shows that the siren was not started again with later
    // pulses.
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].clip, "siren_1");
    EXPECT_FALSE(history[0].loop);
}

struct MarkerCase {
    const char* what;
    // Counted in frames already run, so 0 destroys the column before the marker's first tick.
    int targetDiesAfterFrames;  // -1: never
    // The first frame count at which the marker must be missing. It has to be present at every
    // smaller count.
    int goneAfterFrames;        // -1: stays
};

// The marker's first tick is frame 1; its three seconds are up at the end of frame 181.
const MarkerCase markerCases[] = {
    {"column gone within three seconds", 60, 182},
    {"column gone at once", 0, 182},
    {"column gone later", 300, 301},
    {"column still walking", -1, -1},
};

TEST(WaveEffects, MarkerStaysThreeSecondsThenGoesOnceItsColumnIsGone) {
    for (const MarkerCase& c : markerCases) {
        SCOPED_TRACE(c.what);
        EffectScene s;
        // A bare entity is enough here, because the marker's stay is tested against whether its
        // target exists.
        Ref<Entity> column = s.world.createEntity("Troop");
        Ref<Entity> marker = &s.spawn("campaign/waveCircle", {1, 0, 2});
        // The target is set before the first frame, so the marker does not tick without one.
        marker->get<waveCircleManager>()->target = column;
        const int total = 400;
        for (int frame = 0; frame <= total; ++frame) {
            // The column goes before the next frame runs. Destroyed at count 300, it is missing
            // during frame 301, and the marker is expected to be gone right after that frame. A
            // value of -1 matches no count, as the loop starts at 0.
            if (frame == c.targetDiesAfterFrames) s.world.destroy(column.get());
            // Checked before the assertion that the marker exists, since at this count its absence
            // is the right outcome.
            if (frame == c.goneAfterFrames) {
                EXPECT_FALSE(marker) << "still there after frame " << frame;
                break;
            }
            ASSERT_TRUE(marker) << "gone after frame " << frame;
            s.runFrames(1);
        }
    }
}

// ---- Sprite sheet ---------------------------------------------------------------------------------------

struct SheetCase {
    int tilesX, tilesY;
    float fps;
    double time;
    Vec2 offset;
    Vec2 scale;
};

// The frame number is the whole part of time x fps, wrapped at the number of tiles. Offsets count
// from the bottom, so the top of two rows has y = 0.5. For 3 x 3 tiles at 4 fps, 1.3 s gives 5.2,
// so frame 5: column 2 of row 1, at x = 2/3 and y = 1 - 2/3 = 1/3. Times for the moving sheets lie
// inside a frame, away from its edges, so rounding cannot tip them over.
const SheetCase sheetCases[] = {
    {4, 2, 10, 0.05, {0, 0.5f}, {0.25f, 0.5f}},                  // frame 0: top left
    {4, 2, 10, 0.15, {0.25f, 0.5f}, {0.25f, 0.5f}},              // frame 1
    {4, 2, 10, 0.35, {0.75f, 0.5f}, {0.25f, 0.5f}},              // frame 3: end of the top row
    {4, 2, 10, 0.45, {0, 0}, {0.25f, 0.5f}},                     // frame 4: second row
    {4, 2, 10, 0.75, {0.75f, 0}, {0.25f, 0.5f}},                 // frame 7: the last
    {4, 2, 10, 0.85, {0, 0.5f}, {0.25f, 0.5f}},                  // frame 8 wraps to 0
    {3, 3, 4, 1.3, {2.0f / 3, 1.0f / 3}, {1.0f / 3, 1.0f / 3}},  // frame 5: right of the middle row
    {1, 1, 10, 2.5, {0, 0}, {1, 1}},                             // a single picture never moves
};

TEST(SpriteSheetEffect, FrameFromGameTimeSetsTheTextureWindow) {
    for (const SheetCase& c : sheetCases) {
        SCOPED_TRACE(testing::Message() << c.tilesX << " x " << c.tilesY << " at " << c.fps << " fps, " << c.time
                                        << " s");
        CampaignScene s;
        s.load(sceneText({R"({"id": "sheet", "name": "Sheet", "components": [
                                {"type": "MeshRenderer", "fields": {"mesh": "quad"}},
                                {"type": "AnimatedTextureUV", "fields": {"uvAnimationTileX": )" +
                          std::to_string(c.tilesX) + R"(, "uvAnimationTileY": )" + std::to_string(c.tilesY) +
                          R"(, "framesPerSecond": )" + std::to_string(c.fps) + "}}]}"}));
        // The clock is set one step early because running a frame adds that step before the
        // components tick, so the animator sees the time in the table.
        s.world.time.time = c.time - frameSeconds;
        s.runFrames(1);
        const Material& m = s.entity("sheet").get<MeshRenderer>()->material;
        EXPECT_NEAR(m.textureOffset.x, c.offset.x, tolerance);
        EXPECT_NEAR(m.textureOffset.y, c.offset.y, tolerance);
        EXPECT_NEAR(m.textureScale.x, c.scale.x, tolerance);
        EXPECT_NEAR(m.textureScale.y, c.scale.y, tolerance);
    }
}

// ---- Overlay pages --------------------------------------------------------------------------------------

std::string page(int n) {
    // A page is a bare entity with an id and a name. Being shown is nothing more than its active
    // flag.
    return R"({"id": "p)" + std::to_string(n) + R"(", "name": "Page)" + std::to_string(n) + R"("})";
}

TEST(OverlayEffect, PagesAdvanceWithTheGameFrozenUntilTheLastIsDismissed) {
    CampaignScene s;
    s.load(sceneText({page(1), page(2), page(3), page(4), page(5), page(6),
                      R"({"id": "overlay", "name": "Overlay", "components": [{"type": "DESTROY", "fields": {
                           "image": "p1", "image2": "p2", "image3": "p3", "image4": "p4", "image5": "p5",
                           "image6": "p6"}}]})",
                      baseEntity("b", R"("baseAlliance": "captured", "baseCapacity": 100,
                                         "baseStartingPopulation": 10, "baseProductionSpeed": 18)")}));
    // The overlay's first tick leaves page 1 as the only active one and stops the clock, which the
    // first pass of the loop then checks.
    s.runFrames(1);
    Entity& overlay = s.entity("overlay");
    const baseManager& base = s.base("b");
    // Lists the digits of the active pages, so 3 means that page alone and 34 would mean two at
    // once. One string comparison therefore covers all six pages.
    auto shownPages = [&] {
        std::string shown;
        for (int n = 1; n <= 6; ++n)
            if (s.entity("p" + std::to_string(n)).activeSelf()) shown += std::to_string(n);
        return shown;
    };
    const char* const controls[] = {"DestroyObject",  "DestroyObject2", "DestroyObject3",
                                    "DestroyObject4", "DestroyObject5", "DestroyObject6"};
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(testing::Message() << "page " << n);
        EXPECT_EQ(shownPages(), std::to_string(n));
        EXPECT_EQ(s.world.time.timeScale, 0.0f);
        const double clock = s.world.time.time;
        // Two seconds' worth of frames, though with a time scale of 0 the game clock must not move
        // at all. That is why the clock is compared exactly.
        s.runFrames(120);
        EXPECT_EQ(s.world.time.time, clock) << "the clock moved under the overlay";
        EXPECT_EQ(base.baseCurrentPopulation, 10) << "the base grew under the overlay";
        // As the page's button calls it.
        MethodBinding control;
        control.target = &overlay;
        control.component = "DESTROY";
        control.method = controls[n - 1];
        // No frame runs between this call and the next pass's checks, so a control must switch the
        // pages at once, and the sixth must restore the time scale at once.
        control.invoke();
    }
    EXPECT_EQ(shownPages(), "");
    EXPECT_EQ(s.world.time.timeScale, 1.0f);
    // Unlike the page switch, the removal of the overlay component is looked for only after a
    // further frame.
    s.runFrames(1);
    EXPECT_EQ(overlay.get<DESTROY>(), nullptr) << "the overlay removes itself after the last page";
    s.runFrames(40);
    EXPECT_GT(base.baseCurrentPopulation, 10) << "production resumes";
}

// ---- Camera turn and the on-screen stick ----------------------------------------------------------------

// Hands the next frame a pointer change written by the test.
class PointerScript final : public InputSource {
public:
    // An empty function means that the pointer does not change in the coming frame.
    std::function<void(InputState&)> next;
    void fill(InputState& state, World&) override {
        if (next) next(state);
        // Cleared after use so that a change is applied to one frame. Otherwise a press would be
        // pressed again on each later frame.
        next = nullptr;
    }
};

struct StickScene : CampaignScene {
    explicit StickScene(const std::string& curve = "[[0, 0], [0.5, 0.2], [1, 1]]") {
        load(sceneText({R"({"id": "cam", "name": "Main Camera", "tag": "MainCamera", "position": [0, 10, -5],
                            "rotation": [60, 0, 0], "components": [{"type": "Camera", "fields": {}}]})",
                        R"({"id": "turn", "name": "CamTurn", "components": [{"type": "camrotate", "fields": {}}]})",
                        R"({"id": "stick", "name": "Stick", "components": [{"type": "SensitiveJoystick", "fields": {
                            "center": [100, 100], "radius": 50, "SensitivityCurve": )" +
                            curve + "}}]}"}));
        // The scene's own pointer takes over before the first frame, so from the start the stick
        // sees nothing but the test's input.
        world.setInputSource(&pointer);
        // Lets the components start. This also writes the camera preference as 1, so a test that
        // wants another value must set it after construction.
        runFrames(1);
    }
    // The pointer is a member of this derived type and is destroyed before the world in the base
    // class. Detaching it here keeps the world from holding a dangling input source.
    ~StickScene() { world.setInputSource(nullptr); }

    SensitiveJoystick& stick() { return *entity("stick").get<SensitiveJoystick>(); }
    void mousePress(Vec2 at) {
        pointer.next = [at](InputState& in) {
            // A press sets both flags, down for this frame and held for the drag that follows.
            in.mouseDown[mouseLeft] = in.mouseHeld[mouseLeft] = true;
            in.mousePosition = at;
        };
        runFrames(1);
    }
    void mouseMove(Vec2 to) {
        // Changes the position alone and relies on the held flag staying set from the earlier
        // press.
        pointer.next = [to](InputState& in) { in.mousePosition = to; };
        runFrames(1);
    }
    void mouseRelease() {
        pointer.next = [](InputState& in) {
            // Held has to be cleared by hand as well, because raising the up flag does not end the
            // hold.
            in.mouseHeld[mouseLeft] = false;
            in.mouseUp[mouseLeft] = true;
        };
        runFrames(1);
    }
    void touch(int finger, Vec2 at, TouchPhase phase) {
        pointer.next = [=](InputState& in) {
            auto it = std::find_if(in.touches.begin(), in.touches.end(),
                                   [&](const Touch& t) { return t.fingerId == finger; });
            // A finger not seen before is added at its own position, so its first delta is zero.
            // The iterator is taken from insert because growing the list may invalidate the old
            // one.
            if (it == in.touches.end()) it = in.touches.insert(in.touches.end(), Touch{finger, at, {}, phase});
            // The delta needs the previous position and so must be worked out before the next line
            // overwrites it.
            it->deltaPosition = at - it->position;
            it->position = at;
            it->phase = phase;
        };
        runFrames(1);
    }
    int cameraPreference() const { return world.prefs().getInt("camera"); }

    PointerScript pointer;
};

TEST(JoystickEffect, CurveJoinsItsKeysWithStraightLinesAndIsFlatBeyondTheEnds) {
    const std::vector<Vec2> keys = {{0, 0}, {0.5f, 0.2f}, {1, 1}};
    struct Point {
        float in, out;
    };
    // Halfway between the last two keys, 0.75 gives 0.2 + 0.5 x 0.8 = 0.6. Inputs of 1.5 and -0.5
    // lie outside the keys and take the value of the nearest end.
    for (Point p : {Point{0, 0}, {0.25f, 0.1f}, {0.5f, 0.2f}, {0.75f, 0.6f}, {1, 1}, {1.5f, 1}, {-0.5f, 0}}) {
        SCOPED_TRACE(p.in);
        EXPECT_NEAR(SensitiveJoystick::evaluateCurve(keys, p.in), p.out, tolerance);
    }
    // A curve with a single key has no line to follow and gives that key's value everywhere.
    EXPECT_NEAR(SensitiveJoystick::evaluateCurve({{0.3f, 0.7f}}, 0.9f), 0.7f, tolerance);
}

struct StickCase {
    const char* what;
    Vec2 dragTo;
    int camera;  // the preference while dragging
    // Each axis is divided by the radius, sent through the curve by its size, and then given its
    // sign back. A drag to (130, 140) is 0.6 and 0.8 of the radius, which the curve turns into 0.2
    // + 0.2 x 0.8 = 0.36 and 0.2 + 0.6 x 0.8 = 0.68. Preferences other than 1 negate both.
    float h, v;
};

// Stick at (100, 100) with radius 50 and the curve (0, 0) (0.5, 0.2) (1, 1).
const StickCase stickCases[] = {
    {"half right", {125, 100}, 1, 0.2f, 0},
    {"half left keeps its sign", {75, 100}, 1, -0.2f, 0},
    {"full up", {100, 150}, 1, 0, 1},
    {"diagonal, each axis on its own", {130, 140}, 1, 0.36f, 0.68f},
    {"down left", {70, 60}, 1, -0.36f, -0.68f},
    {"beyond the rim counts as the rim", {200, 100}, 1, 1, 0},
    {"turned camera reverses both", {130, 140}, 0, -0.36f, -0.68f},
    {"turned camera, left becomes right", {75, 100}, 0, 0.2f, 0},
    {"any value but 1 reverses", {130, 140}, 7, -0.36f, -0.68f},
};

TEST(JoystickEffect, DragPassesThroughTheCurveAndTheCameraTurn) {
    for (const StickCase& c : stickCases) {
        SCOPED_TRACE(c.what);
        StickScene s;
        // Set after the scene's first frame, which would otherwise put the preference back to 1.
        s.world.prefs().setInt("camera", c.camera);
        // The press lands 10 to the right of the centre, yet the expected values are measured from
        // the centre. A stick that measured from the press point would fail here.
        s.mousePress({110, 100});
        s.mouseMove(c.dragTo);
        EXPECT_NEAR(s.stick().Horizontal(), c.h, tolerance);
        EXPECT_NEAR(s.stick().Vertical(), c.v, tolerance);
        s.mouseRelease();
        EXPECT_FALSE(s.stick().isDragged());
        // Exact zero and no tolerance, because release must reset the stick rather than leave a
        // small drift.
        EXPECT_EQ(s.stick().Horizontal(), 0.0f);
        EXPECT_EQ(s.stick().Vertical(), 0.0f);
    }
}

TEST(JoystickEffect, ZeroCountsAsPositiveWhenTheCurveDoesNotStartAtZero) {
    // This curve gives 0.1 at no deflection, so the sign chosen for zero becomes visible.
    StickScene s("[[0, 0.1], [1, 1]]");
    s.mousePress({100, 100});
    EXPECT_NEAR(s.stick().Horizontal(), 0.1f, tolerance);
    EXPECT_NEAR(s.stick().Vertical(), 0.1f, tolerance);
    s.mouseMove({100, 75});
    EXPECT_NEAR(s.stick().Horizontal(), 0.1f, tolerance);
    // Halfway down is 0.5 on the curve from 0.1 to 1, which gives 0.55, and the sign of the drag
    // makes it negative.
    EXPECT_NEAR(s.stick().Vertical(), -0.55f, tolerance);
}

TEST(JoystickEffect, OnlyADragStartingInsideTheStickMovesIt) {
    StickScene s;
    s.mousePress({300, 300});
    // The pointer is now inside the stick with the button still held, but the drag began outside,
    // so it must not take hold.
    s.mouseMove({125, 100});
    EXPECT_FALSE(s.stick().isDragged());
    EXPECT_EQ(s.stick().Horizontal(), 0.0f);
    s.mouseRelease();

    s.touch(3, {400, 100}, TouchPhase::Began);
    s.touch(3, {100, 150}, TouchPhase::Moved);
    EXPECT_EQ(s.stick().Vertical(), 0.0f) << "a finger that came down outside";
    s.touch(3, {100, 150}, TouchPhase::Ended);

    // A new finger with another id, after the first has lifted, shows that the rejected touch does
    // not block later ones.
    s.touch(4, {100, 100}, TouchPhase::Began);
    s.touch(4, {100, 50}, TouchPhase::Moved);
    // The finger is 50 below the centre, a full radius, and the curve ends at 1, so the result is
    // -1.
    EXPECT_NEAR(s.stick().Vertical(), -1, tolerance);
    s.touch(4, {100, 50}, TouchPhase::Ended);
    EXPECT_FALSE(s.stick().isDragged());
    EXPECT_EQ(s.stick().Vertical(), 0.0f);
}

TEST(JoystickEffect, EachCameraTurnReversesTheStickAgain) {
    StickScene s;
    EXPECT_EQ(s.cameraPreference(), 1) << "the turn control starts the view unturned";
    Entity& view = s.entity("cam");
    camrotate& turn = *s.entity("turn").get<camrotate>();
    s.mousePress({100, 100});
    // The preference goes 1, 0, 1 over the rounds, and the stick's sign follows it.
    const float expected[] = {0.2f, -0.2f, 0.2f};
    for (int turns = 0; turns < 3; ++turns) {
        SCOPED_TRACE(testing::Message() << turns << " turns");
        // The 0.001 step in y makes every round a real pointer move. The x stays 25 right of the
        // centre, so a change in Horizontal can come only from the camera turn.
        s.mouseMove({125.0f, 100.0f - static_cast<float>(turns) * 0.001f});
        EXPECT_NEAR(s.stick().Horizontal(), expected[turns], 1e-3f);
        // The axes are copied before the turn, since view is a live reference and would give the
        // new ones afterwards.
        const Vec3 right = view.right();
        const Vec3 up = view.up();
        turn.camrotation();
        expectNear(view.forward(), right, tolerance);  // a quarter turn about its own vertical axis
        expectNear(view.up(), up, tolerance);
    }
}

TEST(CameraTurnEffect, FlipsTheCameraPreference) {
    StickScene s;
    camrotate& turn = *s.entity("turn").get<camrotate>();
    struct Flip {
        int before, after;
    };
    // The flip tests for 1 and does not merely swap two values: 1 becomes 0, while 0, 5 and -1
    // become 1.
    for (Flip f : {Flip{1, 0}, {0, 1}, {5, 1}, {-1, 1}}) {
        s.world.prefs().setInt("camera", f.before);
        turn.camrotation();
        EXPECT_EQ(s.cameraPreference(), f.after) << "from " << f.before;
    }
}

// ---- One-line behaviours --------------------------------------------------------------------------------

std::string oneEntity(const std::string& fields, Vec3 at = {}) {
    // The argument is the inside of the components list, so it may hold several components
    // separated by commas. The entity has the id e, by which the tests look it up.
    return sceneText({R"({"id": "e", "name": "E", "position": [)" + std::to_string(at.x) + ", " + std::to_string(at.y) +
                      ", " + std::to_string(at.z) + R"(], "components": [)" + fields + "]}"});
}

TEST(OneLineEffects, ScanLineSlidesDownAndWrapsToTheTop) {
    struct Case {
        float z;
        int frames;
        float expected;
    };
    // The line falls 0.95 a second, or about 0.0158 a frame. From -7.48 one frame ends at -7.496
    // and it carries on; from -7.49 it would reach -7.506, past -7.5, and is put at 7.5 instead.
    // From the top, 120 frames take off 1.9.
    for (Case c : {Case{0, 60, -0.95f}, {-7.48f, 1, -7.48f - 0.95f / 60}, {-7.49f, 1, 7.5f}, {7.5f, 120, 5.6f}}) {
        SCOPED_TRACE(c.z);
        CampaignScene s;
        s.load(oneEntity(R"({"type": "ScanLineMover", "fields": {}})", {3, 1, c.z}));
        s.runFrames(c.frames);
        expectNear(s.entity("e").position(), {3, 1, c.expected}, 1e-3f);
    }
}

TEST(OneLineEffects, SimpleRotationTurnsAboutTheVerticalAxisAgainstItsSpeed) {
    CampaignScene s;
    s.load(oneEntity(R"({"type": "SimpleRotation", "fields": {"speed": 90}})"));
    s.runFrames(60);
    // A speed of 90 for one second is a quarter turn. Forward ends at -x, where a turn in the
    // positive direction would have ended at +x.
    expectNear(s.entity("e").forward(), {-1, 0, 0}, 1e-3f);
    expectNear(s.entity("e").up(), {0, 1, 0}, 1e-3f);
}

TEST(OneLineEffects, FollowerKeepsItsOffsetAndStaysWhenTheTargetGoes) {
    CampaignScene s;
    s.load(sceneText({R"({"id": "t", "name": "Target", "position": [1, 2, 3]})",
                      R"({"id": "f", "name": "Follower", "components": [{"type": "followTarget", "fields": {
                           "targetToFollow": "t", "offset": [0, 1, -0.5]}}]})"}));
    s.runFrames(1);
    expectNear(s.entity("f").position(), {1, 3, 2.5f}, tolerance);
    // The target jumps with no movement in between, and the follower must be at the new place plus
    // its offset after a single frame.
    s.entity("t").setPosition({4, 0, -1});
    s.runFrames(1);
    expectNear(s.entity("f").position(), {4, 1, -1.5f}, tolerance);
    s.world.destroy(&s.entity("t"));
    s.runFrames(1);
    // With its target destroyed the follower keeps its last position and does not fall back to the
    // bare offset.
    expectNear(s.entity("f").position(), {4, 1, -1.5f}, tolerance);
}

TEST(OneLineEffects, MaterialColourStartsOpaqueWhite) {
    CampaignScene s;
    s.load(oneEntity(R"({"type": "MeshRenderer", "fields": {"material": {"color": [0.2, 0.3, 0.4, 0.5]}}},
                        {"type": "resetMaterialColor", "fields": {}})"));
    // Checked before any frame, to show that the loaded colour was really there and that the first
    // tick is what replaces it.
    EXPECT_EQ(s.entity("e").get<MeshRenderer>()->material.color, Color(0.2f, 0.3f, 0.4f, 0.5f));
    s.runFrames(1);
    EXPECT_EQ(s.entity("e").get<MeshRenderer>()->material.color, Color::white());
}

TEST(OneLineEffects, SelfRemovingPiecesGoAfterTheirTime) {
    struct Case {
        const char* component;
        int lastFrame;  // the first tick is frame 1
    };
    // At 60 frames a second, 48 frames are 0.8 s and 300 are 5 s. The piece must still exist after
    // that frame and be gone after the next.
    for (Case c : {Case{"stone", 48}, {"DestroyDelayed", 300}}) {
        SCOPED_TRACE(c.component);
        CampaignScene s;
        s.load(oneEntity(std::string(R"({"type": ")") + c.component + R"(", "fields": {}})"));
        Ref<Entity> e = &s.entity("e");
        s.runFrames(c.lastFrame);
        EXPECT_TRUE(e);
        s.runFrames(1);
        EXPECT_FALSE(e);
    }
}

TEST(OneLineEffects, CaptureEffectBurstsAndClearsAway) {
    EffectScene s;
    Ref<Entity> fx = &s.spawn("campaign/captureFx", {2, 0, 2});
    // The burst must already be playing when the spawn returns, as no frame has run yet.
    EXPECT_TRUE(fx->get<ParticleEffect>()->isPlaying());
    // The effect lasts 300 frames, or five seconds, and is removed on the frame after.
    s.runFrames(300);
    EXPECT_TRUE(fx);
    s.runFrames(1);
    EXPECT_FALSE(fx);
}

TEST(OneLineEffects, SoundPlayerPlaysItsSoundOnce) {
    CampaignScene s;
    s.load(oneEntity(R"({"type": "AudioSource", "fields": {"volume": 0.3}},
                        {"type": "FxSoundPlayer", "fields": {"sfx": "cannon"}})"));
    // More than three seconds of frames give a player that repeats its sound on later ticks time
    // to show up in the history.
    s.runFrames(200);
    const auto& history = silentAudio(s.world).history;
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].clip, "cannon");
    EXPECT_FLOAT_EQ(history[0].volume, 0.3f) << "the level's volume for the source stays";
    EXPECT_FALSE(history[0].loop);
}

}  // namespace
}  // namespace crown
