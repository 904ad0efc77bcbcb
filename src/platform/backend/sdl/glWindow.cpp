#include "platform/backend/sdl/glWindow.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "platform/backend/sdl/glApi.h"

// Present only in sanitizer builds.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

// Read by the leak checker of sanitizer builds: the system's GL driver keeps a few blocks of its own to the end.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:_dri.so\nleak:libLLVM\nleak:libEGL_mesa\nleak:libglapi\n";
}

namespace crown {
namespace {

constexpr const char* windowTitle = "Crownmarch";

// Software rasterisers draw every sample on the CPU: four samples cost four times the fill of every frame, and
// Mesa's llvmpipe takes a twentieth of a second to set them up at start. Windows they draw are not smoothed.
bool softwareRasteriser() {
    const GLubyte* text = gl::GetString(GL_RENDERER);
    const std::string_view name = text ? reinterpret_cast<const char*>(text) : "";
    for (std::string_view software : {"llvmpipe", "softpipe", "SWR", "Software Rasterizer", "Software Renderer"})
        if (name.find(software) != std::string_view::npos) return true;
    return false;
}

void setContextAttributes(int samples) {
    SDL_GL_ResetAttributes();
#ifdef CROWN_GLES
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
}

}  // namespace

std::unique_ptr<GlWindow> GlWindow::open(const WindowSettings& settings, std::string& error) {
    // The offscreen driver must be chosen before SDL starts its video.
    if (settings.offscreen) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // A tap is a touch, a click is a click: neither is also reported as the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start SDL video") + (settings.offscreen ? " (offscreen driver)" : "") + ": " +
                SDL_GetError();
        return nullptr;
    }
    // With no display SDL falls back to drawing nowhere; a window nobody can see or close is no use to a player.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (!settings.offscreen && driver &&
        (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy") &&
        !(asked && std::string_view(asked) == driver)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        error =
            "there is no display to open a window on (no X11 or Wayland session); use --headless, or "
            "--screenshot FILE.png to draw offscreen";
        return nullptr;
    }
    std::unique_ptr<GlWindow> w(new GlWindow());
    w->unseen = driver && (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy");
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (!settings.offscreen) flags |= SDL_WINDOW_RESIZABLE;
    // The window's own frame is never multisampled: smoothing is done in a frame of our own (below), so that
    // it can be left out where it costs more than it gives.
    setContextAttributes(0);
    w->window = SDL_CreateWindow(windowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings.size.width,
                                 settings.size.height, flags);
    if (w->window) w->context = SDL_GL_CreateContext(w->window);
    if (!w->context) {
        error = "cannot create an OpenGL " +
#ifdef CROWN_GLES
                std::string("ES 3.0") +
#else
                std::string("3.3 core") +
#endif
                " context" + (settings.offscreen ? " offscreen (EGL)" : "") + ": " + SDL_GetError();
        return nullptr;
    }
    if (!gl::load(error)) return nullptr;
    w->offscreen = settings.offscreen;
    w->canSmooth = settings.offscreen || !softwareRasteriser();
    w->mayWait = settings.vsync && !settings.offscreen;
    // Until the picture's settings are applied, the default quality level's smoothing and sync. An offscreen
    // frame is always ours (samples or not), as it is read back from it.
    const QualityLevel& start = GraphicsSettings::levels()[GraphicsSettings::defaultLevel];
    w->wantedSamples = w->canSmooth ? start.antiAliasing : 0;
    if (settings.offscreen) {
        if (!w->makeDrawTarget(w->wantedSamples, error)) return nullptr;
    } else if (w->wantedSamples > 0) {
        std::string unsmoothed;
        if (!w->makeDrawTarget(w->wantedSamples, unsmoothed)) w->dropDrawTarget();
    }
    w->setSwapInterval(start.vSyncCount);
    return w;
}

// The values themselves are compared, not the settings' revision: a window outlives worlds, and a new world's
// settings may sit where an old one's were, at the same revision.
void GlWindow::applyGraphics(const GraphicsSettings& graphics) {
    setSampleCount(graphics.current().antiAliasing);
    setSwapInterval(graphics.current().vSyncCount);
}

void GlWindow::setSampleCount(int wanted) {
    wanted = canSmooth ? std::max(wanted, 0) : 0;
    if (wanted == wantedSamples) return;
    wantedSamples = wanted;
    dropDrawTarget();
    // A window without smoothing draws straight into its own frame; an offscreen one always needs ours.
    if (!offscreen && wanted == 0) return;
    std::string error;
    if (makeDrawTarget(wanted, error)) return;
    std::cerr << "crownmarch: " << error << "; drawing " << (offscreen ? "with no multisampling" : "unsmoothed")
              << " instead\n";
    dropDrawTarget();
    if (offscreen && !makeDrawTarget(0, error)) std::cerr << "crownmarch: " << error << '\n';
}

void GlWindow::setSwapInterval(int count) {
    count = mayWait && !unseen ? std::max(count, 0) : 0;
    if (count == wantedSwaps && swapsSet) return;
    wantedSwaps = count;
    swapsSet = true;
    // Waiting for every second refresh is an extension some drivers lack; every refresh is then the nearest.
    if (SDL_GL_SetSwapInterval(wantedSwaps) != 0 && wantedSwaps > 1) SDL_GL_SetSwapInterval(1);
}

int GlWindow::swapInterval() const {
    return SDL_GL_GetSwapInterval();
}

bool GlWindow::makeDrawTarget(int wanted, std::string& error) {
    GLint most = 0;
    gl::GetIntegerv(GL_MAX_SAMPLES, &most);
    samples = std::min(wanted, std::max(0, static_cast<int>(most)));
    gl::GenRenderbuffers(1, &colourBuffer);
    gl::GenRenderbuffers(1, &depthBuffer);
    if (offscreen) gl::GenRenderbuffers(1, &resolvedColour);
    sizeStorage(drawableSize());
    bool complete = true;
    if (offscreen) {
        gl::GenFramebuffers(1, &resolveTarget);
        gl::BindFramebuffer(GL_FRAMEBUFFER, resolveTarget);
        gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolvedColour);
        complete = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    gl::GenFramebuffers(1, &drawTarget);
    gl::BindFramebuffer(GL_FRAMEBUFFER, drawTarget);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourBuffer);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    complete = complete && gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!complete) {
        error = "cannot make a frame of " + std::to_string(targetSize.width) + "x" + std::to_string(targetSize.height) +
                " pixels with " + std::to_string(samples) + "x multisampling";
        return false;
    }
    // Stays bound: every frame is drawn here.
    return true;
}

void GlWindow::dropDrawTarget() {
    for (GLuint* fb : {&drawTarget, &resolveTarget})
        if (*fb) gl::DeleteFramebuffers(1, fb);
    for (GLuint* rb : {&colourBuffer, &depthBuffer, &resolvedColour})
        if (*rb) gl::DeleteRenderbuffers(1, rb);
    drawTarget = resolveTarget = colourBuffer = depthBuffer = resolvedColour = 0;
    samples = 0;
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlWindow::sizeStorage(Screen size) {
    targetSize = size;
    auto storage = [&](GLuint buffer, int count, GLenum format) {
        gl::BindRenderbuffer(GL_RENDERBUFFER, buffer);
        gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, count, format, size.width, size.height);
    };
    storage(colourBuffer, samples, GL_RGBA8);
    storage(depthBuffer, samples, GL_DEPTH_COMPONENT24);
    if (resolvedColour) storage(resolvedColour, 0, GL_RGBA8);
}

void GlWindow::fitDrawTarget() {
    if (!drawTarget) return;
    const Screen size = drawableSize();
    if (size.width != targetSize.width || size.height != targetSize.height) sizeStorage(size);
}

GlWindow::~GlWindow() {
    // The GL driver is unloaded with the window, and what it still holds would read as leaked once its code is
    // gone; so the leak check of a sanitizer build runs now, while the driver can still be told apart from us.
    if (__lsan_do_leak_check) __lsan_do_leak_check();
    if (context) dropDrawTarget();
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Screen GlWindow::drawableSize() const {
    Screen s;
    SDL_GL_GetDrawableSize(window, &s.width, &s.height);
    return s;
}

Screen GlWindow::windowSize() const {
    Screen s;
    SDL_GetWindowSize(window, &s.width, &s.height);
    return s;
}

void GlWindow::swap() {
    // A frame that is never shown (our offscreen target, or a window of SDL's offscreen driver) is finished
    // here instead: with nothing waiting for them, a software driver's frames would pile up with their buffers.
    if (offscreen || unseen) {
        gl::Finish();
        return;
    }
    if (drawTarget) {
        // The smoothed frame is resolved into the window's own, then drawing goes back to it.
        gl::BindFramebuffer(GL_READ_FRAMEBUFFER, drawTarget);
        gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        gl::BlitFramebuffer(0, 0, targetSize.width, targetSize.height, 0, 0, targetSize.width, targetSize.height,
                            GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    SDL_GL_SwapWindow(window);
    if (drawTarget) gl::BindFramebuffer(GL_FRAMEBUFFER, drawTarget);
}

void GlWindow::toggleFullScreen() {
    bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

std::string GlWindow::describe() const {
    auto text = [](GLenum name) {
        const GLubyte* s = gl::GetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string version = text(GL_VERSION);
    return text(GL_RENDERER) + ", " + (version.starts_with("OpenGL") ? version : "OpenGL " + version) +
           (samples > 0 ? ", " + std::to_string(samples) + "x multisampling" : std::string(", no multisampling")) +
           ", vertical sync " + std::to_string(swapInterval()) + ", SDL video " + (driver ? driver : "?");
}

std::vector<uint8_t> GlWindow::readFrame(int& width, int& height) const {
    Screen s = drawableSize();
    width = s.width;
    height = s.height;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    if (drawTarget) {
        gl::BindFramebuffer(GL_READ_FRAMEBUFFER, drawTarget);
        gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveTarget);
        gl::BlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl::BindFramebuffer(GL_READ_FRAMEBUFFER, resolveTarget);
    }
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (drawTarget) gl::BindFramebuffer(GL_FRAMEBUFFER, drawTarget);
    // OpenGL's rows start at the bottom; images start at the top.
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = &rgba[static_cast<size_t>(height - 1 - y) * width * 4];
        uint8_t* dst = &rgb[static_cast<size_t>(y) * width * 3];
        for (int x = 0; x < width; ++x) {
            dst[x * 3 + 0] = src[x * 4 + 0];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
    }
    return rgb;
}

}  // namespace crown
