#pragma once
// Scenes and random draws for the two commanders' tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "campaignTestSupport.h"
#include "platform/log/log.h"
#include "platform/random/random.h"

namespace crown::test {

// A base that does not grow, so decisions see exactly the populations a test sets.
std::string fixedBase(const std::string& id, const std::string& side, int nodeID, int population,
                      const std::vector<int>& reach = {}, const std::vector<std::string>& paths = {},
                      Vec3 position = {}, const std::string& type = "ground");

std::string sceneOf(const std::vector<std::string>& entities);

// An entity named `name` carrying one component of `type`; `fields` is the inside of its fields object.
std::string commanderEntity(const std::string& id, const std::string& type, const std::string& fields);

// The first seed from 1 up for which `draws`, replaying the commander's draws on a fresh source, says yes.
std::optional<uint64_t> seedWhere(const std::function<bool(Random&)>& draws, uint64_t tries = 20000);

// The lines of `log` that start with `prefix`.
std::vector<std::string> linesStartingWith(const LogCapture& log, const std::string& prefix);

// "Attack at (<now>) with (<amount>) Unit" as the commanders write it at the world's current time.
std::string attackLine(const World& world, int amount);

// The number after `prefix` in `name`, or -1 when the name does not start with it.
int numberAfter(const std::string& name, const std::string& prefix);

}  // namespace crown::test
