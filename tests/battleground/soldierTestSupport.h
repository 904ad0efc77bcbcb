#pragma once
// A world with the repository's assets in which soldiers, castle parts and ground are made in code, so that each
// case builds only what it needs.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "battleground/Character.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/scene/assets.h"

namespace crown::test {

constexpr float battleFrameSeconds = 1.0f / 60;

struct SoldierParts {
    bool agent = true;
    bool health = true;
    bool selectedObject = true;
    bool dust = false;
    bool collider = true;
};

class BattleWorld {
public:
    BattleWorld();

    // A soldier of side `tag` ("Knight" or "Enemy") fighting the other side; started by one frame's run.
    Character& soldier(const std::string& name, const std::string& tag, Vec3 at, SoldierParts parts = {});
    Entity& castlePart(const std::string& name, const std::string& tag, Vec3 at, float lives, float size);
    // A flat square of walkable ground centred on `centre`; `navMesh` also builds the navigation mesh.
    Entity& ground(float size, Vec3 centre = {}, bool navMesh = false);
    Entity& camera(Vec3 at, Vec3 lookAt);
    void runFrames(int count);
    void runSeconds(float seconds);

    Assets assets;
    World world;
    LogCapture log;
};

// A mouse button that goes down once, in the first frame it is read, with the pointer at `at`.
class MousePress : public InputSource {
public:
    MousePress(Vec2 at, int button) : at(at), button(button) {}
    void fill(InputState& s, World&) override {
        s.mousePosition = at;
        if (!done) s.mouseDown[button] = true;
        done = true;
    }

private:
    Vec2 at;
    int button;
    bool done = false;
};

// Table cases print as their names.
template <class Case>
requires requires(const Case& c) {
    c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// The opposing tags of a side.
std::string opponentOf(const std::string& tag);
std::string opposingCastleOf(const std::string& tag);

}  // namespace crown::test
