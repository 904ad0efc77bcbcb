#pragma once
// What the main menu, the mode selection and the quit menu share: sound switched on when they open, one tap
// read per tick on the named 3D buttons, the pressed-flat load and the short back-key load.
#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/math/vec.h"
#include "platform/physics/physics.h"

namespace crown {
class Entity;
}

class MenuScreen : public crown::Component {
public:
    std::string menuTapSfx;

    void awake() override;
    void start() override;

    void inputManager();
    crown::Routine loadLevel(std::string _level);
    crown::Routine quitLevel(std::string _level);
    void playSfx(std::string _sfx);

protected:
    // How long the pressed button shows before its scene loads.
    virtual float loadLevelSeconds() const = 0;
    // Acts on the tapped button's name; names a screen does not know do nothing.
    virtual void buttonTapped(const std::string& name) = 0;
    // The sound, then a page of the settings' links opened at once; the menu stays where it is.
    void openPage(const char* settingsKey);

    template <class T>
    static void declareShared(crown::ClassBuilder<T>& b) {
        b.template field<std::string>("menuTapSfx", &T::menuTapSfx)
            .method("inputManager", &T::inputManager)
            .method("playSfx", &T::playSfx);
    }

private:
    crown::Ref<crown::Entity> objectTapped;
    crown::RaycastHit hitInfo;
    crown::Ray ray;
    // The tapped button's own scale, put back when its scene turns out not to be in the build.
    crown::Vec3 pressedFrom{};
    crown::Ref<crown::Entity> pressedButton;
};
