/*
 * Shows the cursor the world asks for, doing work only when the world's change count differs from
 * the last one seen here. A change either builds a colour cursor from a library image or, for the
 * system pointer and for failures, goes through release. At most one cursor made here is kept
 * between calls, and it is freed only once another is showing in its place.
 */
#include "platform/backend/sdl/sdlCursor.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "platform/render/textureLibrary.h"

namespace crown {
namespace {

// Rounds to the nearest pixel and keeps it inside the image, since SDL refuses a hot spot off the
// surface: for a size of 32, 31.6 rounds to 32 and becomes 31, and -2 becomes 0.
int hotSpotPixel(float at, int size) {
    return std::clamp(static_cast<int>(std::lround(at)), 0, std::max(0, size - 1));
}

}  // namespace

SdlCursor::~SdlCursor() {
    release();
}

void SdlCursor::follow(const World& world) {
    if (world.cursorChanges() == changesSeen) return;
    // Noted before show runs, so a texture that fails is tried again at the next change and not
    // every frame.
    changesSeen = world.cursorChanges();
    show(world.cursor());
}

void SdlCursor::release() {
    if (!made) return;
    // SDL keeps drawing the current cursor, so the system's goes up before ours is freed.
    SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_FreeCursor(made);
    made = nullptr;
}

void SdlCursor::show(const MouseCursor& cursor) {
    if (cursor.isSystem()) {
        release();
        return;
    }
    const Image* image = TextureLibrary::instance().get(cursor.texture);
    // SDL will read four bytes for each pixel, so a buffer shorter than that (4096 bytes for 32 by
    // 32) must not reach it.
    const bool usable =
        image && !image->empty() &&
        image->rgba.size() >= static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 4;
    if (!usable) {
        if (complainedAbout.insert(cursor.texture).second)
            std::cerr << "crownmarch: there is no cursor texture named \"" << cursor.texture
                      << "\"; the system pointer stays\n";
        release();
        return;
    }
    // SDL copies the pixels into the cursor, so the surface only lends the image for the call.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image->rgba.data()), image->width, image->height, 32,
                                           image->width * 4, SDL_PIXELFORMAT_RGBA32);
    SDL_Cursor* fresh = surface ? SDL_CreateColorCursor(surface, hotSpotPixel(cursor.hotSpot.x, image->width),
                                                        hotSpotPixel(cursor.hotSpot.y, image->height))
                                : nullptr;
    if (surface) SDL_FreeSurface(surface);
    if (!fresh) {
        if (complainedAbout.insert(cursor.texture).second)
            std::cerr << "crownmarch: the cursor texture \"" << cursor.texture
                      << "\" cannot be made a pointer: " << SDL_GetError() << "; the system pointer stays\n";
        release();
        return;
    }
    SDL_SetCursor(fresh);
    if (made) SDL_FreeCursor(made);
    made = fresh;
}

}  // namespace crown
