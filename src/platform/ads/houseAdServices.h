#pragma once
// The desktop's own adverts: a strip at the top for the banner and a full-screen card with a close box for
// interstitials and videos, each ready 1.5 s of unscaled time after it was asked for. The window draws
// overlay(); a card stays until the player taps its close box (or presses the back key), and while it is up
// no tap or back key reaches the game and the game stands still.
#include "platform/ads/simulatedAdServices.h"

namespace crown {

class HouseAdServices final : public SimulatedAdServices {
public:
    HouseAdServices() { showSeconds = -1; }
    bool holdsGame() const override { return overlay().cardVisible; }

protected:
    void handleInput(World& world) override;

private:
    // Whether this service raised input.pointerOverInterface last frame, so it lowers only what it raised.
    bool raisedPointerFlag = false;
};

}  // namespace crown
