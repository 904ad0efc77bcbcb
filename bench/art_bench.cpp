// Cost of making the game's art and sound: every texture and every clip generated once, as a cold start
// that needed all of them would. Prints the time and the memory the results take.
#include <benchmark/benchmark.h>

#include <cstddef>

#include "game/art/gameArt.h"
#include "game/sound/gameSounds.h"

namespace {

size_t makeAllTextures() {
    size_t bytes = 0;
    for (const crown::TextureRecipe& r : crown::gameTextureRecipes()) {
        crown::Image img = r.make();
        bytes += img.rgba.size();
        benchmark::DoNotOptimize(img.rgba.data());
    }
    return bytes;
}

size_t makeAllClips() {
    size_t bytes = 0;
    for (const crown::ClipRecipe& r : crown::gameClipRecipes()) {
        if (!r.sameAs.empty()) continue;  // copied from the clip it shares, not made
        crown::AudioClip clip = r.make();
        bytes += clip.samples.size() * sizeof(int16_t);
        benchmark::DoNotOptimize(clip.samples.data());
    }
    return bytes;
}

void report(benchmark::State& state, size_t bytes, size_t items) {
    state.counters["MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["items"] = static_cast<double>(items);
}

void allTextures(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) bytes = makeAllTextures();
    report(state, bytes, crown::gameTextureRecipes().size());
}
BENCHMARK(allTextures)->Unit(benchmark::kMillisecond)->Iterations(3);

void allSounds(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) bytes = makeAllClips();
    report(state, bytes, crown::gameClipRecipes().size());
}
BENCHMARK(allSounds)->Unit(benchmark::kMillisecond)->Iterations(3);

// The figure to keep under 0.3 s: everything, once.
void everything(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) bytes = makeAllTextures() + makeAllClips();
    report(state, bytes, crown::gameTextureRecipes().size() + crown::gameClipRecipes().size());
}
BENCHMARK(everything)->Unit(benchmark::kMillisecond)->Iterations(3);

// The textures one at a time, to see which are dear. Base discs share their shapes across sides, so a
// disc on its own here shows only the cost of colouring shapes already worked out.
void oneTexture(benchmark::State& state) {
    const crown::TextureRecipe& r = crown::gameTextureRecipes()[static_cast<size_t>(state.range(0))];
    for (auto _ : state) benchmark::DoNotOptimize(r.make().rgba.data());
    state.SetLabel(r.name);
}
BENCHMARK(oneTexture)
    ->DenseRange(0, static_cast<int>(crown::gameTextureRecipes().size()) - 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
