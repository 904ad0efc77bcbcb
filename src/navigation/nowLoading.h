#pragma once
// The fade plane: once a scene change is under way it moves into view and fades from clear to opaque.
#include <string_view>

#include "platform/core/component.h"

namespace crown {
class World;
}

class nowLoading : public crown::Component {
    CROWN_COMPONENT(nowLoading)
public:
    // A scene change has been requested and the screen is to be covered; loaders raise it.
    static bool canFade;
    bool fadeFlag = false;

    void start() override;
    void update() override;

    crown::Routine fade();

    // Loads `scene`; when it is not in the build (the load is refused with a log line and the scene goes on), the
    // fade is called off, so the player is not left in front of a covered screen.
    static bool loadOrCallOff(crown::World& world, std::string_view scene);
    static bool loadOrCallOff(crown::World& world, int buildIndex);
    // Lowers the flag; every plane that has faded goes back out of view, ready to fade again.
    static void callOffFade() { canFade = false; }

private:
    void hide();
    void setAlpha(float alpha);
    crown::RoutineHandle fading;
};
