#pragma once
// The SDL window with its OpenGL context: a real window for play, or an offscreen one (SDL's offscreen video
// driver on EGL, no display needed) for screenshots and benchmarks.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/world.h"

struct SDL_Window;

namespace crown {

struct WindowSettings {
    Screen size;  // in screen points; the drawable may hold more pixels on high-density screens
    bool offscreen = false;
    bool vsync = true;  // whether the frames may wait for the display at all (the count is a graphics setting)
};

class GlWindow {
public:
    // Starts SDL's video, opens the window and makes its context current. Null with the reason on failure.
    static std::unique_ptr<GlWindow> open(const WindowSettings& settings, std::string& error);
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    SDL_Window* handle() const { return window; }
    Screen drawableSize() const;
    Screen windowSize() const;
    // Shows the frame; a frame nobody will see is finished instead.
    void swap();
    // Before a frame is drawn: a window resized since the last frame gets a frame of our own of its new size.
    void fitDrawTarget();
    void toggleFullScreen();
    // Before a frame is drawn: the smoothing and vertical sync of the picture's settings, where they changed. The
    // frame of our own is made again with the new sample count (at most the driver's); a window drawn by a
    // software rasteriser stays unsmoothed, as four samples would cost it four times every frame's fill.
    void applyGraphics(const GraphicsSettings& graphics);
    // The multisamples frames are drawn with now (0: none) and the display refreshes a swap waits for.
    int sampleCount() const { return samples; }
    int swapInterval() const;
    // The GL renderer and version, the multisampling and SDL's video driver, for the start-up line.
    std::string describe() const;

    // The last drawn frame as RGB bytes, rows from the top. Call before swap().
    std::vector<uint8_t> readFrame(int& width, int& height) const;

private:
    GlWindow() = default;
    // Frames are drawn into a multisampled target of our own, resolved into the window at each swap (or, for
    // an offscreen window, when read, as drivers rarely smooth their offscreen surfaces).
    bool makeDrawTarget(int wanted, std::string& error);
    void setSampleCount(int wanted);
    void setSwapInterval(int count);
    void sizeStorage(Screen size);
    void dropDrawTarget();

    SDL_Window* window = nullptr;
    void* context = nullptr;
    int samples = 0;
    bool offscreen = false;
    bool unseen = false;  // SDL's video driver shows nothing
    bool canSmooth = true;
    bool mayWait = true;
    int wantedSamples = 0, wantedSwaps = 0;
    bool swapsSet = false;
    Screen targetSize;
    unsigned drawTarget = 0, resolveTarget = 0;
    unsigned colourBuffer = 0, depthBuffer = 0, resolvedColour = 0;
};

}  // namespace crown
