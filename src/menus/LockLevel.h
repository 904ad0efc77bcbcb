#pragma once
// The locks of the world-and-level selection: makes sure every lock key "scene" W ":" L exists, writing 0 (shut)
// under the missing ones; keys already there keep what they hold.
#include <cstdint>

#include "platform/core/component.h"

class LockLevel : public crown::Component {
    CROWN_COMPONENT(LockLevel)
public:
    static int32_t worlds;
    static int32_t levels;

    void start() override;

    void LockLevels();

private:
    int32_t worldIndex = 0;
    int32_t levelIndex = 0;
};
