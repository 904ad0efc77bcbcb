#pragma once
// The world-and-level selection: hides the lock ("lock" L) of each open level of the world shown, and loads the
// level a button names ("scene" followed by the button's text, such as "1:3").
#include <cstdint>
#include <string>

#include "platform/core/component.h"

class LevelSelectScript : public crown::Component {
    CROWN_COMPONENT(LevelSelectScript)
public:
    void awake() override;

    void CheckLockedLevels();
    void Selectlevel(std::string worldLevel);

private:
    int32_t worldIndex = 0;
    int32_t levelIndex = 0;
};
