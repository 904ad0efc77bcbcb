// The yardstick of the start-up benchmark: the least a program can do to show one frame with the game's kind
// of window. It opens an SDL2 window with an OpenGL 3.3 core context of the game's size, clears it, presents
// one frame and exits. It links SDL2 alone, so its time is what any such program pays before drawing.
//
// usage: bare_window [--window WxH]
// Unknown arguments are ignored, so benchmark runners that pass their own flags to every program can start it.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

namespace {

using ClearColorFn = void (*)(float, float, float, float);
using ClearFn = void (*)(unsigned);
using FinishFn = void (*)();

constexpr unsigned glColorBufferBit = 0x00004000;
constexpr unsigned glDepthBufferBit = 0x00000100;

int fail(const char* what) {
    std::fprintf(stderr, "bare_window: %s: %s\n", what, SDL_GetError());
    SDL_Quit();
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    int width = 1280, height = 720;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--window") == 0 && std::sscanf(argv[i + 1], "%dx%d", &width, &height) != 2) {
            std::fprintf(stderr, "bare_window: --window needs WIDTHxHEIGHT\n");
            return 2;
        }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail("cannot start SDL video");
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow("bare window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) return fail("cannot open a window");
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return fail("cannot create an OpenGL 3.3 core context");
    auto clearColor = reinterpret_cast<ClearColorFn>(SDL_GL_GetProcAddress("glClearColor"));
    auto clear = reinterpret_cast<ClearFn>(SDL_GL_GetProcAddress("glClear"));
    auto finish = reinterpret_cast<FinishFn>(SDL_GL_GetProcAddress("glFinish"));
    if (!clearColor || !clear || !finish) return fail("the OpenGL driver lacks glClear");
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    clearColor(0.2f, 0.3f, 0.4f, 1);
    clear(glColorBufferBit | glDepthBufferBit);
    SDL_GL_SwapWindow(window);
    // Like the game's unseen windows, the frame counts as shown once the driver has finished it.
    finish();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
