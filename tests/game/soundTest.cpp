// The game's synthesised clips: every clip the assets name exists, and each comes out at its declared
// length, clean at full scale, silent at the ends of a one-shot and seamless across the seam of a loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "assetNames.h"
#include "crownBuildPaths.h"
#include "game/sound/gameSounds.h"

namespace crown {
namespace {

// Checks the synthesised clips as raw samples, without playing them. The suite registers the
// sounds once, then most tests walk the recipe list and compare what each recipe declares with the
// clip the library holds under its name. Length, loudness, quiet ends and loop seams are all
// measured on the 16-bit samples. The last test calls the recipes' own make functions instead of
// the library.
class SoundTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerGameSounds(); }

    // Throws because a gtest ASSERT cannot be used in a function that returns a value; the
    // exception fails the calling test.
    static const AudioClip& clip(const std::string& name) {
        const AudioClip* c = ClipLibrary::instance().get(name);
        if (!c) throw std::runtime_error("no clip named " + name);
        return *c;
    }
};

// The largest 16-bit sample; the loudness limits below are fractions of it.
constexpr int fullScale = 32767;

TEST_F(SoundTest, EveryClipTheAssetsNameIsRegistered) {
    const test::AssetNames names = test::scanAssetNames(CROWN_SOURCE_ASSETS);
    // Without this, a scan that found nothing would let the loop below pass with nothing checked.
    ASSERT_GT(names.clips.size(), 8u) << "the scan found hardly any clip names; is it reading the assets?";
    for (const auto& [name, file] : names.clips)
        EXPECT_TRUE(ClipLibrary::instance().has(name))
            << "\"" << name << "\" is used in " << file << " but nothing makes it";
}

TEST_F(SoundTest, ClipsAreMonoAtTheirDeclaredLength) {
    for (const ClipRecipe& recipe : gameClipRecipes()) {
        SCOPED_TRACE(recipe.name);
        const AudioClip& c = clip(recipe.name);
        EXPECT_EQ(c.sampleRate, 44100);
        EXPECT_EQ(c.channels, 1);
        // Rounded to the nearest whole sample: half a second must give exactly 22050.
        EXPECT_EQ(c.samples.size(), static_cast<size_t>(std::llround(recipe.seconds * 44100)));
    }
}

TEST_F(SoundTest, ClipsPeakBelowFullScaleAndAreHeard) {
    for (const ClipRecipe& recipe : gameClipRecipes()) {
        SCOPED_TRACE(recipe.name);
        const AudioClip& c = clip(recipe.name);
        int peak = 0;
        double energy = 0;
        for (int16_t s : c.samples) {
            peak = std::max(peak, std::abs(static_cast<int>(s)));
            // Summed as double, since squares of 16-bit samples would soon overflow an int.
            energy += static_cast<double>(s) * s;
        }
        double rms = std::sqrt(energy / static_cast<double>(c.samples.size()));
        // The peak must lie between about 9830 and 31129, and the RMS above 983, so a clip that is
        // one lone spike in silence fails.
        EXPECT_LT(peak, fullScale * 0.95);
        EXPECT_GT(peak, fullScale * 0.3);
        EXPECT_GT(rms, fullScale * 0.03);
    }
}

TEST_F(SoundTest, OneShotsStartAndEndAtRest) {
    for (const ClipRecipe& recipe : gameClipRecipes()) {
        if (recipe.loop) continue;
        SCOPED_TRACE(recipe.name);
        const AudioClip& c = clip(recipe.name);
        // Integer division makes the limit 163.
        EXPECT_LT(std::abs(c.samples.front()), fullScale / 200);
        EXPECT_LT(std::abs(c.samples.back()), fullScale / 200);
        // The last few milliseconds fade away rather than stopping on a step.
        int lastPeak = 0;
        // 44 samples are about a millisecond at 44100 a second. The subtraction is unsigned, so a
        // clip must hold at least 44 samples. Their peak must stay below 32767 / 20 = 1638.
        for (size_t i = c.samples.size() - 44; i < c.samples.size(); ++i)
            lastPeak = std::max(lastPeak, std::abs(static_cast<int>(c.samples[i])));
        EXPECT_LT(lastPeak, fullScale / 20);
    }
}

// The seam of a loop must be no bigger a step than the clip takes anywhere else, nearly.
TEST_F(SoundTest, LoopsRunFromTheirEndIntoTheirStart) {
    size_t loops = 0;
    for (const ClipRecipe& recipe : gameClipRecipes()) {
        if (!recipe.loop) continue;
        ++loops;
        SCOPED_TRACE(recipe.name);
        const AudioClip& c = clip(recipe.name);
        std::vector<int> steps;
        steps.reserve(c.samples.size());
        for (size_t i = 1; i < c.samples.size(); ++i) steps.push_back(std::abs(c.samples[i] - c.samples[i - 1]));
        // Puts the 99th-percentile step in its sorted place without sorting the rest: of 1000
        // steps, index 990. Using it instead of the maximum keeps a few sharp jumps inside the
        // clip from excusing an equally sharp seam.
        std::nth_element(steps.begin(), steps.begin() + static_cast<long>(steps.size() * 99 / 100), steps.end());
        const int usualBigStep = steps[steps.size() * 99 / 100];
        EXPECT_LE(std::abs(c.samples.front() - c.samples.back()), usualBigStep);
    }
    EXPECT_GE(loops, 5u) << "the motors and the music loop";
}

TEST_F(SoundTest, ANameSharingASoundPlaysExactlyThatSound) {
    size_t shared = 0;
    for (const ClipRecipe& recipe : gameClipRecipes()) {
        if (recipe.sameAs.empty()) continue;
        ++shared;
        EXPECT_EQ(clip(recipe.name).samples, clip(recipe.sameAs).samples) << recipe.name << " and " << recipe.sameAs;
    }
    // Fails if no recipe shares a sound, as the loop would then have compared nothing.
    EXPECT_GT(shared, 0u);
}

TEST_F(SoundTest, TheMusicIsALongLoop) {
    const auto& recipes = gameClipRecipes();
    auto music =
        std::find_if(recipes.begin(), recipes.end(), [](const ClipRecipe& r) { return r.name == "music_main"; });
    ASSERT_NE(music, recipes.end());
    EXPECT_TRUE(music->loop);
    EXPECT_GE(music->seconds, 30.0);
    EXPECT_LE(music->seconds, 60.0);
}

TEST_F(SoundTest, SynthesisIsRepeatable) {
    const auto& recipes = gameClipRecipes();
    for (const char* name : {"taunt_2", "tank_loop_1", "capture"}) {
        auto it = std::find_if(recipes.begin(), recipes.end(), [&](const ClipRecipe& r) { return r.name == name; });
        ASSERT_NE(it, recipes.end()) << name;
        // Two fresh syntheses must match sample for sample, so state carried over from one call to
        // the next, such as a running noise generator, would show here.
        EXPECT_EQ(it->make().samples, it->make().samples) << name;
    }
}

}  // namespace
}  // namespace crown
