#pragma once
// The window's mouse pointer, following world.cursor(): a colour cursor made from a TextureLibrary image, or
// the system's own pointer. A texture that does not exist (or that SDL cannot turn into a cursor) is named once
// on stderr and the system pointer stays.
#include <cstdint>
#include <set>
#include <string>

#include "platform/core/world.h"

struct SDL_Cursor;

namespace crown {

class SdlCursor {
public:
    SdlCursor() = default;
    // Puts the system pointer back and frees the one made here; SDL must still be running.
    ~SdlCursor();
    SdlCursor(const SdlCursor&) = delete;
    SdlCursor& operator=(const SdlCursor&) = delete;

    // Rebuilds the pointer when the world's cursor changed since the last call.
    void follow(const World& world);

private:
    void show(const MouseCursor& cursor);
    void release();

    SDL_Cursor* made = nullptr;
    uint64_t changesSeen = 0;
    std::set<std::string, std::less<>> complainedAbout;
};

}  // namespace crown
