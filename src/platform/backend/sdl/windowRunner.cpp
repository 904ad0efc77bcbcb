#include "platform/backend/sdl/windowRunner.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "platform/ads/houseAdServices.h"
#include "platform/audio/clipLibrary.h"
#include "platform/backend/sdl/glApi.h"
#include "platform/backend/sdl/glRenderer.h"
#include "platform/backend/sdl/glWindow.h"
#include "platform/backend/sdl/pngWriter.h"
#include "platform/backend/sdl/sdlAudio.h"
#include "platform/backend/sdl/sdlCursor.h"
#include "platform/backend/sdl/sdlInput.h"
#include "platform/cache/diskCache.h"
#include "platform/os/osServices.h"
#include "platform/render/graphicsSettings.h"
#include "platform/render/textureLibrary.h"
#include "platform/run/wallClockPacer.h"
#include "platform/settings/settings.h"
#include "platform/ui/systemOverlay.h"

namespace crown {
namespace {

constexpr float fixedFrameSeconds = 1.0f / 60;
// A frame that took longer (a stall, a dragged window) counts as this long, so the game never leaps.
constexpr float longestFrameSeconds = 0.1f;

// Ends SDL once everything made with it is gone: the first member of a frontend, so the last destroyed.
struct SdlSession {
    SdlSession() = default;
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;
    ~SdlSession() { SDL_Quit(); }
};

// Art and sounds an earlier run made are read back from the user's cache folder instead of made again; only
// runs that draw or play need them at all.
void useCacheOfGeneratedData() {
    const std::string folder = DiskCache::defaultFolder();
    std::shared_ptr<const DiskCache> cache = folder.empty() ? nullptr : std::make_shared<DiskCache>(folder);
    TextureLibrary::instance().setCache(cache);
    ClipLibrary::instance().setCache(cache);
}

// The window and its renderer, made in the order the drawing depends on.
struct DrawingStack {
    std::unique_ptr<GlWindow> window;
    std::unique_ptr<GlRenderer> renderer;

    bool open(World& world, const WindowSettings& settings, const std::string& assetsRoot, std::string& error) {
        useCacheOfGeneratedData();
        window = GlWindow::open(settings, error);
        if (!window) return false;
        loadGraphicsSettings(Settings::global(), world.graphics());
        renderer = GlRenderer::create(assetsRoot, error);
        return renderer != nullptr;
    }
    // Before each frame: the smoothing and sync the settings ask for now (the renderer applies the rest).
    void beginFrame(World& world) {
        window->applyGraphics(world.graphics());
        window->fitDrawTarget();
    }
    ~DrawingStack() {
        renderer.reset();  // its GL objects go while the context is still there
        window.reset();
    }
};

// The desktop's house adverts and the overlay that draws them, with the system's notices, over the game, so a
// window or a screenshot shows what a player would see. runGame's world is gone before the frontend that holds
// this, so the world's pointer to the adverts never dangles.
struct HouseOverlay {
    HouseAdServices ads;
    SystemOverlay overlay;

    void attach(World& world, GlRenderer& renderer) {
        world.setAdServices(&ads);
        renderer.setOverlay([this](World& w) { return &overlay.build(w); });
    }
};

class WindowFrontend final : public RunFrontend {
public:
    explicit WindowFrontend(const RunOptions& o) : options(o) {}
    ~WindowFrontend() override {
        // The desktop services outlive the window; sharing must not reach for a clipboard that is gone.
        if (clipboardUser) clipboardUser->setClipboardWriter({});
        // The window is the last thing the game does before it exits.
        SdlAudioDevice::stopForExit(std::move(sound));
    }

    bool attach(World& world, std::string& error) override {
        if (!drawing.open(world, {options.screen, false, true}, options.assetsRoot, error)) return false;
        std::cerr << "crownmarch: drawing with " << drawing.window->describe() << '\n';
        world.setRenderer(drawing.renderer.get());
        world.ui().setTextMeasure(drawing.renderer->textMeasure());
        house.attach(world, *drawing.renderer);
        hookClipboard(world);
        sound = SdlAudioDevice::open();
        if (sound) world.setAudioDevice(sound.get());
        world.screen = drawing.window->drawableSize();
        last = std::chrono::steady_clock::now();
        return true;
    }

    InputSource* liveInput() override { return &input; }

    bool beginFrame(World& world, float& frameSeconds) override {
        // Typing goes to the interface only while one of its fields is being edited (a phone then shows its keys).
        if (bool wanted = world.ui().wantsTextInput(); wanted != typing) {
            typing = wanted;
            if (typing)
                SDL_StartTextInput();
            else
                SDL_StopTextInput();
        }
        if (!pollEvents()) return false;
        drawing.beginFrame(world);
        world.screen = drawing.window->drawableSize();
        auto now = std::chrono::steady_clock::now();
        float elapsed = std::chrono::duration<float>(now - last).count();
        last = now;
        frameSeconds = firstFrame ? fixedFrameSeconds : std::clamp(elapsed, 0.0f, longestFrameSeconds);
        firstFrame = false;
        return true;
    }

    void endFrame(World& world) override {
        cursor.follow(world);
        drawing.window->swap();
    }

    bool fixedFrames() const override { return false; }
    bool playsOnline() const override { return true; }

private:
    // Only the desktop's own services copy through the window; a run that records its requests keeps doing so.
    void hookClipboard(World& world) {
        clipboardUser = dynamic_cast<DesktopOsServices*>(&world.os());
        if (!clipboardUser) return;
        clipboardUser->setClipboardWriter([](std::string_view text) {
            if (SDL_SetClipboardText(std::string(text).c_str()) == 0) return true;
            std::cerr << "crownmarch: the window's clipboard refused the text: " << SDL_GetError() << '\n';
            return false;
        });
    }

    bool pollEvents() {
        Screen pixels = drawing.window->drawableSize(), points = drawing.window->windowSize();
        PointerSpace space{points.width, points.height, pixels.width, pixels.height};
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) return false;
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) return false;
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input.releaseAll();
            if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_F11 && !e.key.repeat)
                drawing.window->toggleFullScreen();
            input.handle(e, space);
        }
        return true;
    }

    SdlSession session;
    const RunOptions& options;
    std::unique_ptr<SdlAudioDevice> sound;
    DrawingStack drawing;
    HouseOverlay house;
    SdlCursor cursor;
    DesktopOsServices* clipboardUser = nullptr;
    SdlInput input;
    std::chrono::steady_clock::time_point last;
    bool firstFrame = true;
    bool typing = true;  // SDL starts with text input on
};

class ScreenshotFrontend final : public RunFrontend {
public:
    ScreenshotFrontend(const RunOptions& o, std::string path) : options(o), pngPath(std::move(path)), pacer(o.pace) {}

    bool attach(World& world, std::string& error) override {
        if (!drawing.open(world, {options.screen, true, false}, options.assetsRoot, error)) return false;
        world.setRenderer(drawing.renderer.get());
        world.ui().setTextMeasure(drawing.renderer->textMeasure());
        house.attach(world, *drawing.renderer);
        world.screen = drawing.window->drawableSize();
        pacer.start();
        return true;
    }

    bool beginFrame(World& world, float& frameSeconds) override {
        SDL_PumpEvents();
        drawing.beginFrame(world);
        world.screen = drawing.window->drawableSize();
        frameSeconds = options.online ? pacer.nextFrame() : fixedFrameSeconds;
        return true;
    }

    // Online, a shot of one device of a duel: its frames follow the wall clock as the other device's do.
    bool fixedFrames() const override { return !options.online; }
    bool playsOnline() const override { return options.online; }

    void endFrame(World&) override {
        drawing.window->swap();
        ++framesDrawn;
    }

    bool finish(World& world, std::string& error) override {
        // A run of no seconds still shows its scene as loaded.
        if (framesDrawn == 0) {
            drawing.beginFrame(world);
            drawing.renderer->drawFrame(world);
        }
        gl::Finish();
        int width = 0, height = 0;
        std::vector<uint8_t> rgb = drawing.window->readFrame(width, height);
        if (!writePng(pngPath, width, height, rgb, error)) return false;
        const RenderStats& s = drawing.renderer->lastFrame();
        const TextureLibrary::Counts art = TextureLibrary::instance().counts();
        std::cerr << "crownmarch: wrote " << pngPath << " (" << width << "x" << height << ", " << s.drawCalls
                  << " draw calls, " << s.instances << " instances; textures: " << art.generated << " drawn, "
                  << art.readFromCache << " from the cache; " << drawing.window->describe() << ")\n";
        return true;
    }

private:
    SdlSession session;
    const RunOptions& options;
    std::string pngPath;
    WallClockPacer pacer;
    DrawingStack drawing;
    HouseOverlay house;
    int framesDrawn = 0;
};

}  // namespace

int runWindow(const RunOptions& options) {
    int code = exitNormal;
    {
        WindowFrontend frontend(options);
        code = runGame(options, frontend);
    }
    // A closed window is the end of the game. The store, the report and the GL driver's caches are closed by
    // now; what the process still holds (the art, the libraries' own state) goes with it at once instead of
    // being taken apart piece by piece.
    std::fflush(nullptr);
    std::_Exit(code);
}

int runScreenshot(const RunOptions& options, const std::string& pngPath) {
    ScreenshotFrontend frontend(options, pngPath);
    return runGame(options, frontend);
}

}  // namespace crown
