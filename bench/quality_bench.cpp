// The picture's quality levels against their cost: a battle of 1,000 battle-ground soldiers (two armies meeting
// on a textured field, navigation, targeting, combat, every soldier animated and skinned) drawn offscreen at
// 1280 x 720 at each level, from the lowest to the highest. Each iteration is one frame: the game's ticks and the
// renderer's walk, batching and draws; threadCpuMs is this thread's CPU time, which with Mesa's software renderer
// holds part of its drawing (the GPU's finishing is outside the timing). Then the peak memory of each level, each
// measured in a process of its own (this program started again for one level), beside a process that only opens
// the window and the renderer, so the difference is the battle's and the level's.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "platform/backend/sdl/glApi.h"
#include "platform/backend/sdl/glRenderer.h"
#include "platform/backend/sdl/glWindow.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/graphicsSettings.h"
#include "platform/render/renderers.h"
#include "platform/scene/assets.h"

extern char** environ;

namespace {

constexpr crown::Screen benchScreen{1280, 720};
constexpr float frameSeconds = 1.0f / 60;
constexpr int soldiers = 1000;
constexpr float fieldSize = 200;
constexpr int armyColumns = 50;
constexpr float columnSpacing = 1.5f, rowSpacing = 1.6f, gap = 4;
#ifdef NDEBUG
constexpr bool shortRun = false;
#else
// A build with assertions (the sanitizer build that ./test runs briefly) only checks that everything runs.
constexpr bool shortRun = true;
#endif
constexpr int meetingFrames = shortRun ? 2 : 60;  // the armies walk into each other before frames are timed
constexpr int memoryFrames = shortRun ? 3 : 30;
constexpr const char* memoryOption = "--peak-memory-of-level=";
constexpr int bareWindow = -1;

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The process's own high-water mark of resident memory. (getrusage's maximum is no use in a child: Linux keeps
// the parent's across the start of a new program.)
double peakMemoryMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

struct Drawing {
    std::unique_ptr<crown::GlWindow> window;
    std::unique_ptr<crown::GlRenderer> renderer;
    std::unique_ptr<crown::Assets> assets;
    std::string error;

    bool open() {
        window = crown::GlWindow::open({benchScreen, true, false}, error);
        if (!window) return false;
        renderer = crown::GlRenderer::create(CROWN_SOURCE_ASSETS, error);
        if (!renderer) return false;
        assets = std::make_unique<crown::Assets>(CROWN_SOURCE_ASSETS);
        return true;
    }
    ~Drawing() {
        renderer.reset();  // its GL objects go before the window and its context
        window.reset();
    }
};
Drawing& drawing() {
    static Drawing d;
    return d;
}

// Two armies of swordsmen and heavies in blocks facing each other across a gap on a flat field, under a battle
// camera: within a second they meet and fight along the whole front. The field wears the campaign's ground art,
// tiled, so the texture limit and the filtering have a slanted texture to work on.
struct DrawnBattle {
    crown::World world;
    int spawned = 0;

    explicit DrawnBattle(crown::Assets& assets) : world(assets) {
        world.screen = drawing().window->drawableSize();
        crown::Entity* ground = world.createEntity("Terrain");
        ground->setTag(std::string(crown::NavigationSystem::groundTag));
        const float half = fieldSize / 2;
        auto* collider = ground->add<crown::MeshCollider>();
        collider->vertices = {{-half, 0, -half}, {half, 0, -half}, {-half, 0, half}, {half, 0, half}};
        collider->triangles = {0, 2, 1, 1, 2, 3};
        crown::Entity* field = world.createEntity("Field");
        field->setLocalRotation(crown::Quat::euler(90, 0, 0));
        field->setLocalScale({fieldSize, fieldSize, 1});
        auto* grass = field->add<crown::MeshRenderer>();
        grass->mesh = "quad";
        grass->material.texture = "campaign_ground";
        grass->material.textureScale = {8, 8};
        crown::Entity* camera = world.createEntity("Main Camera");
        camera->setTag("MainCamera");
        camera->setPosition({0, 35, -70});
        camera->setRotation(crown::Quat::lookRotation(crown::Vec3{0, -35, 70}));
        camera->add<crown::Camera>()->farClipPlane = 400;
        world.navigation().setMaxAgents(soldiers + 16);
        world.navigation().buildFromScene();
        for (int n = 0; n < soldiers; ++n) {
            const int side = n % 2, k = n / 2;
            const bool heavy = k % 10 == 9;
            const char* kind = heavy ? (side ? "battleground/heavy_enemy" : "battleground/heavy_player")
                                     : (side ? "battleground/swordsman_enemy" : "battleground/swordsman_player");
            const float x = (static_cast<float>(k % armyColumns) - armyColumns / 2.0f) * columnSpacing;
            const float z = (side ? 1.0f : -1.0f) * (gap + rowSpacing * static_cast<float>(k / armyColumns));
            if (world.spawn(kind, {x, 0, z}, crown::Quat::euler(0, side ? 180.0f : 0, 0))) ++spawned;
        }
    }

    // One frame as the window plays it: the settings that changed are applied, then the game and its drawing.
    void frame() {
        drawing().window->applyGraphics(world.graphics());
        world.runFrame(frameSeconds);
    }
};

void QualityFrame(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    DrawnBattle battle(*drawing().assets);
    battle.world.setRenderer(drawing().renderer.get());
    battle.world.graphics().setQualityLevel(level);
    for (int f = 0; f < meetingFrames; ++f) battle.frame();
    crown::gl::Finish();
    double ownCpuMs = 0;
    for (auto _ : state) {
        const double before = threadCpuMs();
        battle.frame();
        ownCpuMs += threadCpuMs() - before;
        state.PauseTiming();
        crown::gl::Finish();
        state.ResumeTiming();
    }
    const crown::RenderStats& s = drawing().renderer->lastFrame();
    state.SetLabel(crown::GraphicsSettings::levels()[static_cast<size_t>(level)].name);
    state.counters["soldiers"] = battle.spawned;
    state.counters["skinned"] = s.skinned;
    state.counters["drawCalls"] = s.drawCalls;
    state.counters["samples"] = drawing().window->sampleCount();
    state.counters["prepareMs"] = s.prepareMs;
    state.counters["submitMs"] = s.submitMs;
    state.counters["threadCpuMs"] = benchmark::Counter(ownCpuMs, benchmark::Counter::kAvgIterations);
    battle.world.setRenderer(nullptr);
}
BENCHMARK(QualityFrame)->ArgName("level")->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// In a process of its own: the battle drawn at one level for a while (or only the window and the renderer), and
// the peak memory printed.
int measurePeakMemory(int level) {
    if (!drawing().open()) {
        std::fprintf(stderr, "quality_bench: %s\n", drawing().error.c_str());
        return 1;
    }
    if (level != bareWindow) {
        DrawnBattle battle(*drawing().assets);
        battle.world.setRenderer(drawing().renderer.get());
        battle.world.graphics().setQualityLevel(level);
        for (int f = 0; f < memoryFrames; ++f) battle.frame();
        crown::gl::Finish();
        battle.world.setRenderer(nullptr);
    }
    std::printf("%.1f\n", peakMemoryMegabytes());
    drawing().renderer.reset();
    drawing().window.reset();
    return 0;
}

// This program again for one level; its peak memory in MB, or a negative number when it failed.
double peakMemoryOfLevel(const char* self, int level) {
    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string option = memoryOption + std::to_string(level);
    char* args[] = {const_cast<char*>(self), option.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self, &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::atof(text.c_str());
}

bool printPeakMemories(const char* self) {
    const double bare = peakMemoryOfLevel(self, bareWindow);
    if (bare < 0) {
        std::fprintf(stderr, "quality_bench: the process measuring the bare window failed\n");
        return false;
    }
    std::printf("\nPeak memory, each in a process of its own (%d soldiers, %d frames at %dx%d):\n", soldiers,
                memoryFrames, benchScreen.width, benchScreen.height);
    std::printf("  %-8s %8.1f MB\n", "window", bare);
    const auto levels = crown::GraphicsSettings::levels();
    for (int level = 0; level < static_cast<int>(levels.size()); ++level) {
        const double peak = peakMemoryOfLevel(self, level);
        if (peak < 0) {
            std::fprintf(stderr, "quality_bench: the process measuring level %d failed\n", level);
            return false;
        }
        std::printf("  %-8s %8.1f MB  (+%.1f MB over the window)\n", levels[static_cast<size_t>(level)].name.c_str(),
                    peak, peak - bare);
        std::fflush(stdout);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    crown::registerGameComponents();
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], memoryOption, std::strlen(memoryOption)) == 0)
            return measurePeakMemory(std::atoi(argv[i] + std::strlen(memoryOption)));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!drawing().open()) {
        std::fprintf(stderr, "quality_bench: %s\n", drawing().error.c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    drawing().renderer.reset();
    drawing().window.reset();
    return printPeakMemories("/proc/self/exe") ? 0 : 1;
}
