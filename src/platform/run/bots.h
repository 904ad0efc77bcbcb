#pragma once
// Bots: input sources that play a scene through the input layer, found by asking each which scenes it knows.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/input/input.h"

namespace crown {

class World;

struct Bot {
    std::string name;
    // Whether the bot can play the world's current scene.
    std::function<bool(World&)> applies;
    // A fresh player for the current scene; made again after every scene change.
    std::function<std::unique_ptr<InputSource>(World&)> make;
};

// Bots are asked in the order they were registered; registering a name again replaces that bot in place.
void registerBot(std::string name, std::function<bool(World&)> applies,
                 std::function<std::unique_ptr<InputSource>(World&)> make);
// The first registered bot that applies to the world's current scene, or null.
const Bot* findBot(World& world);
const std::vector<Bot>& registeredBots();

}  // namespace crown
