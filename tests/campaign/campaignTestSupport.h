#pragma once
// A world with the repository's assets and a small campaign scene written inline.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "campaign/baseManager.h"
#include "platform/core/world.h"
#include "platform/scene/assets.h"

namespace crown::test {

constexpr float frameSeconds = 1.0f / 60;

// A base from the campaign/base template; `fields` is the inside of its baseManager "fields" object.
std::string baseEntity(const std::string& id, const std::string& fields, Vec3 position = {});
// A path entity from `from` to `to` with `waypointCount` waypoint children.
std::string pathEntity(const std::string& id, int from, int to, int waypointCount = 2);
std::string sceneText(std::initializer_list<std::string> entities);

class CampaignScene {
public:
    CampaignScene();

    // Loads the scene and fails the test on any load issue.
    void load(const std::string& text);
    baseManager& base(std::string_view id);
    Entity& entity(std::string_view id);
    void runFrames(int count);

    Assets assets;
    World world;
};

}  // namespace crown::test
