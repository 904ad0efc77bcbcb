#pragma once
// The first scene of the build: a loading sign turns for three seconds, then the main menu opens.
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace crown {
class Entity;
}

class SplashScreen : public crown::Component {
    CROWN_COMPONENT(SplashScreen)
public:
    crown::Ref<crown::Entity> loadingspinner;

    void start() override;
    void update() override;

    crown::Routine loadMenu();
};
