#include "platform/ads/houseAdServices.h"

#include <algorithm>

#include "platform/core/world.h"

namespace crown {
namespace {

// The card closes on the press itself: the press is then taken out of the frame, so its release reaches
// nobody, and a card never lingers because the release was lost.
bool pressedInside(const InputState& input, const PixelRect& rect) {
    for (const Touch& t : input.touches)
        if (t.phase == TouchPhase::Began && rect.contains(t.position)) return true;
    return input.getMouseButtonDown(mouseLeft) && rect.contains(input.mousePosition);
}

// Takes every touch, mouse button and the back key out of the frame. The input source then ignores the rest
// of those presses, so their ends do not become taps once the card is gone.
void swallowEverything(InputState& input) {
    input.touches.clear();
    for (int b = 0; b < 3; ++b) input.mouseDown[b] = input.mouseUp[b] = input.mouseHeld[b] = false;
    const auto back = static_cast<size_t>(Key::Escape);
    input.keysDown.reset(back);
    input.keysHeld.reset(back);
    input.keysUp.reset(back);
}

// Presses that start on the banner belong to it, as on a phone; a press that started on the game stays the
// game's wherever it ends. True when the pointer is over the strip.
bool swallowBannerPresses(InputState& input, const PixelRect& strip) {
    size_t before = input.touches.size();
    std::erase_if(input.touches,
                  [&](const Touch& t) { return t.phase == TouchPhase::Began && strip.contains(t.position); });
    bool over = input.touches.size() != before;
    if (strip.contains(input.mousePosition)) {
        over = true;
        for (int b = 0; b < 3; ++b)
            if (input.mouseDown[b]) input.mouseDown[b] = input.mouseHeld[b] = false;
    }
    return over;
}

}  // namespace

void HouseAdServices::handleInput(World& world) {
    InputState& input = world.input;
    bool blocking = false;
    if (overlay().cardVisible) {
        // Like a phone's back button, the back key closes the card on top.
        if (pressedInside(input, overlay().closeRect) || input.getKeyDown(Key::Escape)) closeTopAdvert();
        swallowEverything(input);
        blocking = true;
    } else if (overlay().bannerVisible) {
        blocking = swallowBannerPresses(input, overlay().bannerRect);
    }
    if (blocking) {
        input.pointerOverInterface = true;
        raisedPointerFlag = true;
    } else if (raisedPointerFlag) {
        input.pointerOverInterface = false;
        raisedPointerFlag = false;
    }
}

}  // namespace crown
