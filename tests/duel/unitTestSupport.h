#pragma once
// One device of a duel with the repository's assets: either the room's master (in a room of its own on the
// offline service) or a client copy (outside any room, so that nothing it does is the master's), with a flat
// walkable field and a camera. Soldiers come from the real templates.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "duel/Unit.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/scene/assets.h"

namespace crown::test {

constexpr float duelFrameSeconds = 1.0f / 60;

// The four tags of the duel's templates.
inline const std::string masterUnitTag = "Master unit";
inline const std::string clientUnitTag = "Client unit";
inline const std::string masterCastleTag = "Master castle";
inline const std::string clientCastleTag = "Client castle";

enum class Role { master, client };

class DuelDevice {
public:
    explicit DuelDevice(Role role);

    // A soldier from `templateName`; on the master a networked spawn belonging to the side `local` tells.
    Unit& soldier(const std::string& templateName, Vec3 at, bool local = true);
    // A castle part with `tag`, the child of a castle entity.
    Entity& castlePart(const std::string& tag, Vec3 at);
    Entity& camera(Vec3 at, Vec3 lookAt);
    void runFrames(int count);
    void runSeconds(float seconds);

    Assets assets;
    World world;
    LogCapture log;
};

template <class Case>
requires requires(const Case& c) {
    c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace crown::test
