#pragma once
// Game time as components read it.
#include <cstdint>

namespace crown {

struct Time {
    // Seconds of game time this frame (0 while the time scale is 0); the physics step inside physics ticks.
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1;
    // Scaled seconds since the game started and since the active level loaded.
    double time = 0;
    double levelLoadTime = 0;
    double unscaledTime = 0;
    uint64_t frameCount = 0;
    bool inPhysicsStep = false;

    float timeSinceLevelLoad() const { return static_cast<float>(time - levelLoadTime); }
    float sinceStart() const { return static_cast<float>(time); }
};

}  // namespace crown
