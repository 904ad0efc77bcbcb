/*
 * Keeps one process-wide list of bots and picks the first whose `applies` accepts the world, so
 * registration order decides between bots that know the same scene.
 */
#include "platform/run/bots.h"

#include <algorithm>

namespace crown {
namespace {

std::vector<Bot>& bots() {
    static std::vector<Bot> list;
    return list;
}

}  // namespace

void registerBot(std::string name, std::function<bool(World&)> applies,
                 std::function<std::unique_ptr<InputSource>(World&)> make) {
    auto& list = bots();
    auto same = std::find_if(list.begin(), list.end(), [&](const Bot& b) { return b.name == name; });
    // Built only after the search, because the lambda above compares against `name`, which this
    // line moves from.
    Bot bot{std::move(name), std::move(applies), std::move(make)};
    if (same != list.end())
        *same = std::move(bot);
    else
        list.push_back(std::move(bot));
}

const Bot* findBot(World& world) {
    for (const Bot& b : bots())
        if (b.applies && b.make && b.applies(world)) return &b;
    return nullptr;
}

const std::vector<Bot>& registeredBots() {
    return bots();
}

}  // namespace crown
