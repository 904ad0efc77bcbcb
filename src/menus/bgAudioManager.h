#pragma once
// A scene's own background music: one track drawn at random, looped.
#include <string>
#include <vector>

#include "platform/core/component.h"

class bgAudioManager : public crown::Component {
    CROWN_COMPONENT(bgAudioManager)
public:
    std::vector<std::string> bgMusicArray;

    void start() override;

private:
    std::string currentMusic;
};
