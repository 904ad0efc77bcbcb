// The window renderer drawn offscreen: the campaign demo level, a stress scene of 200 bases and 2,000
// moving columns, a battlefield of 100, 1,000 and 4,000 animated, skinned soldiers, and the 1,000-soldier field
// with a minimap camera drawing into a render texture (every frame or every other, at two sizes) against the
// same field without one: targetMs is the render texture's pass. The same field and the first battle ground level
// lit by a sun without shadows and with one, two or four shadow cascades (close or stable fit): the shadow maps'
// cost, drawn inside submitMs. Each iteration is one frame:
// the game's ticks, then the renderer walking the scene, sorting and batching it (prepareMs) and uploading and issuing
// the draws (submitMs). The frame's CPU time is this thread's; the GPU's work is finished outside the timing, but with
// Mesa's software renderer part of its drawing runs on this thread inside the draw calls, in submitMs and the CPU time.
// Counters give the draw calls and instances per frame. Before the benchmarks, the start-up to the first drawn frame is
// measured once; after them, the peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "platform/anim/animator.h"
#include "platform/backend/sdl/glApi.h"
#include "platform/backend/sdl/glRenderer.h"
#include "platform/backend/sdl/glWindow.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/graphicsSettings.h"
#include "platform/render/renderers.h"
#include "platform/scene/assets.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr crown::Screen benchScreen{1280, 720};
constexpr float frameSeconds = 1.0f / 60;
constexpr int stressBases = 200;
constexpr int stressColumns = 2000;
constexpr int sheetTiles = 6;

// Sums the renderer's own timings over the frames of a benchmark.
class TimedRenderer final : public crown::FrameRenderer {
public:
    explicit TimedRenderer(crown::GlRenderer& r) : inner(r) {}
    void drawFrame(crown::World& world) override {
        inner.drawFrame(world);
        prepareMs += inner.lastFrame().prepareMs;
        submitMs += inner.lastFrame().submitMs;
        targetMs += inner.lastFrame().targetMs;
    }
    crown::GlRenderer& inner;
    double prepareMs = 0;
    double submitMs = 0;
    double targetMs = 0;
};

// One offscreen window and renderer for the whole run, made by the start-up measurement.
struct Drawing {
    std::unique_ptr<crown::GlWindow> window;
    std::unique_ptr<crown::GlRenderer> renderer;
    std::unique_ptr<crown::Assets> assets;
    std::string error;
};
Drawing& drawing() {
    static Drawing d;
    return d;
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double peakMemoryMegabytes() {
    rusage usage{};
    return getrusage(RUSAGE_SELF, &usage) == 0 ? static_cast<double>(usage.ru_maxrss) / 1024.0 : 0;
}

// The scene the start-up is timed to: the menu once the game has one, else the demo level.
std::string firstScene(const crown::Assets& assets) {
    return assets.buildIndexOf("menu") >= 0 ? "menu" : "campaign_demo";
}

// Start-up as the game does it: the window and context, the art, the renderer and its font, the scene and
// its first frame, finished on the GPU.
bool startUp() {
    Drawing& d = drawing();
    auto start = Clock::now();
    d.window = crown::GlWindow::open({benchScreen, true, false}, d.error);
    if (!d.window) return false;
    d.renderer = crown::GlRenderer::create(CROWN_SOURCE_ASSETS, d.error);
    if (!d.renderer) return false;
    d.assets = std::make_unique<crown::Assets>(CROWN_SOURCE_ASSETS);
    crown::World world(*d.assets);
    world.screen = d.window->drawableSize();
    world.setRenderer(d.renderer.get());
    world.ui().setTextMeasure(d.renderer->textMeasure());
    const std::string scene = firstScene(*d.assets);
    if (!world.loadSceneNow(scene, d.error)) return false;
    world.runFrame(frameSeconds);
    crown::gl::Finish();
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("start-up to the first drawn frame of %s: %.1f ms (%s)\n", scene.c_str(), ms,
                d.window->describe().c_str());
    return true;
}

// Runs frames of `world` as benchmark iterations, the GPU's share outside the timing.
void runFrames(benchmark::State& state, crown::World& world, const std::function<void(int)>& beforeFrame) {
    TimedRenderer timed(*drawing().renderer);
    world.setRenderer(&timed);
    int frame = 0;
    double ownCpuMs = 0;
    for (auto _ : state) {
        const double before = threadCpuMs();
        beforeFrame(frame++);
        world.runFrame(frameSeconds);
        ownCpuMs += threadCpuMs() - before;
        state.PauseTiming();
        crown::gl::Finish();
        state.ResumeTiming();
    }
    const crown::RenderStats& s = drawing().renderer->lastFrame();
    state.counters["drawCalls"] = s.drawCalls;
    state.counters["instances"] = s.instances;
    state.counters["glyphs"] = s.glyphs;
    state.counters["prepareMs"] = benchmark::Counter(timed.prepareMs, benchmark::Counter::kAvgIterations);
    state.counters["submitMs"] = benchmark::Counter(timed.submitMs, benchmark::Counter::kAvgIterations);
    state.counters["targetMs"] = benchmark::Counter(timed.targetMs, benchmark::Counter::kAvgIterations);
    state.counters["threadCpuMs"] = benchmark::Counter(ownCpuMs, benchmark::Counter::kAvgIterations);
    world.setRenderer(nullptr);
}

void DemoLevelFrame(benchmark::State& state) {
    crown::World world(*drawing().assets);
    world.screen = drawing().window->drawableSize();
    std::string error;
    if (!world.loadSceneNow("campaign_demo", error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    runFrames(state, world, [](int) {});
}
BENCHMARK(DemoLevelFrame)->Unit(benchmark::kMillisecond);

crown::Entity* addCamera(crown::World& world) {
    crown::Entity* cam = world.createEntity("Main Camera");
    cam->setTag("MainCamera");
    cam->setLocalPosition({0, 16, 0});
    cam->setLocalRotation(crown::Quat::euler(90, 0, 0));
    cam->add<crown::Camera>();
    return cam;
}

crown::TextMesh* addLabel(crown::Entity& parent, crown::Vec3 at, float scale, float characterSize,
                          const std::string& text) {
    crown::Entity* label = parent.world().createEntity("Label");
    label->setParent(&parent, false);
    label->setLocalPosition(at);
    label->setLocalScale({scale, scale, scale});
    label->setLocalRotation(crown::Quat::euler(90, 0, 0));
    auto* t = label->add<crown::TextMesh>();
    t->text = text;
    t->characterSize = characterSize;
    return t;
}

struct Column {
    crown::Entity* root;
    crown::MeshRenderer* body;
    crown::Vec3 centre;
    float radius, speed, phase;
};

// Bases in a grid over the map with their numbers, and columns circling between them, each with its sprite
// sheet frame turned to its heading and its number.
struct StressScene {
    explicit StressScene(crown::World& world, int columnCount) {
        addCamera(world);
        const char* sides[] = {"player", "enemy", "outlander", "neutral"};
        for (int i = 0; i < stressBases; ++i) {
            crown::Entity* base = world.createEntity("Base");
            base->setLocalPosition(
                {-19 + 2.0f * static_cast<float>(i % 20), 0, -9 + 2.0f * static_cast<float>(i / 20)});
            base->setLocalScale({1.9f, 0.001f, 1.9f});
            auto* disc = base->add<crown::MeshRenderer>();
            disc->mesh = "disc";
            const crown::Material* m = world.assets().material(
                std::string("base_") + sides[i % 4] + (i % 3 ? "_ground_f" : "_aerial_f") + std::to_string(1 + i % 3));
            if (m) disc->material = *m;
            addLabel(*base, {0, 20, 0}, 0.5f, 0.25f, std::to_string(10 + i % 90));
        }
        const crown::Material* ground = world.assets().material("troop_ground");
        const crown::Material* aerial = world.assets().material("troop_aerial");
        const crown::Color sideColours[] = {{0.5f, 0.5f, 0.5f, 1}, {1, 0, 0, 1}, {1, 0.6f, 0, 1}};
        for (int i = 0; i < columnCount; ++i) {
            Column c;
            c.root = world.createEntity("Troop");
            c.centre = {-18 + 36 * fraction(i, 0.37f), 0.21f, -9 + 18 * fraction(i, 0.61f)};
            c.radius = 0.5f + 2 * fraction(i, 0.13f);
            c.speed = (i % 2 ? 1.0f : -1.0f) * (0.6f + fraction(i, 0.29f));
            c.phase = 6.28f * fraction(i, 0.71f);
            crown::Entity* body = world.createEntity("TroopBody");
            body->setParent(c.root, false);
            body->setLocalRotation(crown::Quat::euler(90, 0, 0));
            body->setLocalScale({0.7f, 0.7f, 1});
            c.body = body->add<crown::MeshRenderer>();
            if (const crown::Material* m = i % 4 == 3 ? aerial : ground) c.body->material = *m;
            c.body->material.color = sideColours[i % 3];
            c.body->sortingOrder = 2;
            addLabel(*c.root, {0, 0.3f, 0.35f}, 1, 0.12f, std::to_string(1 + i % 40));
            columns.push_back(c);
        }
    }

    static float fraction(int i, float step) {
        float v = static_cast<float>(i) * step + 0.123f;
        return v - std::floor(v);
    }

    // Moves every column along its circle and shows the sheet frame of its heading.
    void move(int frame) {
        const float t = static_cast<float>(frame) * frameSeconds;
        for (Column& c : columns) {
            float angle = c.phase + c.speed * t / c.radius;
            c.root->setLocalPosition(c.centre + crown::Vec3{std::cos(angle), 0, std::sin(angle)} * c.radius);
            float yaw = std::atan2(-std::sin(angle) * c.speed, std::cos(angle) * c.speed) * crown::radToDeg;
            int tile = static_cast<int>(std::fmod(yaw + 360, 360) / 10) % (sheetTiles * sheetTiles);
            c.body->material.textureOffset = {static_cast<float>(tile % sheetTiles) / sheetTiles,
                                              1 - static_cast<float>(tile / sheetTiles + 1) / sheetTiles};
        }
    }

    std::vector<Column> columns;
};

void StressFrame(benchmark::State& state) {
    crown::World world(*drawing().assets);
    world.screen = drawing().window->drawableSize();
    StressScene scene(world, static_cast<int>(state.range(0)));
    runFrames(state, world, [&](int frame) { scene.move(frame); });
    state.counters["columns"] = static_cast<double>(state.range(0));
}
// The draw calls stay the same from a tenth of the columns to all of them.
BENCHMARK(StressFrame)
    ->Arg(stressColumns / 10)
    ->Arg(stressColumns / 2)
    ->Arg(stressColumns)
    ->Unit(benchmark::kMillisecond);

// Soldiers of every kind and both sides on a field, seen from a battle camera, every one animated (running,
// fighting, some summoning, some dead) so each frame evaluates every pose and skins every model on the GPU.
struct Battlefield {
    Battlefield(crown::World& world, int count) {
        crown::Entity* cam = world.createEntity("Main Camera");
        cam->setTag("MainCamera");
        cam->setLocalPosition({0, 55, -45});
        cam->setLocalRotation(crown::Quat::lookRotation(crown::Vec3{0, -55, 45}));
        cam->add<crown::Camera>()->farClipPlane = 400;
        crown::Entity* ground = world.createEntity("Ground");
        ground->setLocalRotation(crown::Quat::euler(90, 0, 0));
        ground->setLocalScale({160, 160, 1});
        auto* grass = ground->add<crown::MeshRenderer>();
        grass->material.color = {0.33f, 0.55f, 0.24f, 1};
        const char* kinds[] = {"swordsman", "archer", "wizard", "skeleton", "heavy"};
        const int across = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
        // However many soldiers, the army covers the same ground, so all of them stay in view.
        const float gap = 60.0f / static_cast<float>(across);
        for (int i = 0; i < count; ++i) {
            crown::Entity* s = world.createEntity("Soldier");
            s->setLocalPosition({(static_cast<float>(i % across) - across / 2.0f) * gap, 0,
                                 (static_cast<float>(i / across) - across / 2.0f) * gap});
            s->setLocalRotation(crown::Quat::euler(0, static_cast<float>(i * 37 % 360), 0));
            s->setLocalScale({gap / 1.5f, gap / 1.5f, gap / 1.5f});
            auto* a = s->add<crown::Animator>();
            a->controller = "soldier";
            a->rig = kinds[i % 5];
            a->rebind();
            if (i % 3 == 0) a->setBool("Attacking", true);
            if (i % 17 == 2) a->setBool("Spawning", true);
            if (i % 23 == 5) a->setTrigger("Die");
            crown::Entity* model = world.createEntity("Model");
            model->setParent(s, false);
            auto* r = model->add<crown::SkinnedMeshRenderer>();
            r->model = kinds[i % 5];
            r->material.color = i % 2 ? crown::Color{0.88f, 0.18f, 0.14f, 1} : crown::Color{0.2f, 0.42f, 0.95f, 1};
        }
    }
};

void SoldierFrame(benchmark::State& state) {
    crown::World world(*drawing().assets);
    world.screen = drawing().window->drawableSize();
    Battlefield field(world, static_cast<int>(state.range(0)));
    runFrames(state, world, [](int) {});
    state.counters["soldiers"] = static_cast<double>(state.range(0));
    state.counters["skinned"] = drawing().renderer->lastFrame().skinned;
}
// The draw calls stay the same from 100 soldiers to 4,000.
BENCHMARK(SoldierFrame)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// Arguments: how often the minimap camera draws (0: there is none; 1: every frame; 2: every other frame) and
// the edge of its square render texture in pixels.
void MinimapFrame(benchmark::State& state) {
    crown::World world(*drawing().assets);
    world.screen = drawing().window->drawableSize();
    Battlefield field(world, 1000);
    if (state.range(0) > 0) {
        crown::Entity* above = world.createEntity("Minimap camera");
        above->setLocalPosition({0, 80, 0});
        above->setLocalRotation(crown::Quat::euler(90, 0, 0));
        auto* minimap = above->add<crown::Camera>();
        minimap->orthographic = true;
        minimap->orthographicSize = 35;
        minimap->farClipPlane = 200;
        minimap->targetTexture = "minimap";
        const auto edge = static_cast<float>(state.range(1));
        minimap->targetSize = {edge, edge};
        minimap->targetInterval = static_cast<int>(state.range(0));
    }
    runFrames(state, world, [](int) {});
    state.counters["interval"] = static_cast<double>(state.range(0));
    state.counters["targetPixels"] = static_cast<double>(state.range(1));
}
BENCHMARK(MinimapFrame)->Args({0, 256})->Args({1, 256})->Args({2, 256})->Args({1, 128})->Unit(benchmark::kMillisecond);

// A sun over the field, where the generated battle levels put theirs.
void addSun(crown::World& world) {
    crown::Entity* e = world.createEntity("Sun");
    e->setLocalRotation(crown::Quat::euler(66.73f, 324.46f, 0));
    e->add<crown::DirectionalLight>()->intensity = 0.42f;
}

// Arguments: the shadow cascades (-1: no shadows, the sun still lights; 0: one map; 2 or 4) and the fit (0 close,
// 1 stable), at the default quality's shadow distance.
void applyShadowArgs(benchmark::State& state, crown::World& world) {
    crown::GraphicsSettings& g = world.graphics();
    g.setQualityLevel(crown::GraphicsSettings::defaultLevel);
    if (state.range(0) < 0)
        g.setShadowDistance(0);
    else
        g.setShadowCascades(static_cast<int>(state.range(0)));
    g.setShadowProjection(state.range(1) ? crown::ShadowProjection::stableFit : crown::ShadowProjection::closeFit);
    state.counters["cascades"] = static_cast<double>(state.range(0));
}

// The 1,000-soldier field lit by a sun, with and without its shadows: the shadow maps' cost.
void SunFrame(benchmark::State& state) {
    crown::World world(*drawing().assets);
    world.screen = drawing().window->drawableSize();
    Battlefield field(world, 1000);
    addSun(world);
    applyShadowArgs(state, world);
    runFrames(state, world, [](int) {});
}
BENCHMARK(SunFrame)->Args({-1, 1})->Args({0, 1})->Args({2, 1})->Args({4, 1})->Args({4, 0})->Unit(
    benchmark::kMillisecond);

// The first battle ground level as generated (its castles, trees, ground and sun) behind its start panel.
void BattleLevelFrame(benchmark::State& state) {
    crown::World world(*drawing().assets);
    world.screen = drawing().window->drawableSize();
    std::string error;
    if (!world.loadSceneNow("scene1", error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    applyShadowArgs(state, world);
    runFrames(state, world, [](int) {});
}
BENCHMARK(BattleLevelFrame)->Args({-1, 1})->Args({2, 1})->Args({4, 1})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    crown::registerGameComponents();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!startUp()) {
        std::fprintf(stderr, "render_bench: %s\n", drawing().error.c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("peak memory: %.1f MB\n", peakMemoryMegabytes());
    // The renderer's GL objects go before the window and its context.
    drawing().renderer.reset();
    drawing().window.reset();
    return 0;
}
