#pragma once
// For tests that look at what the game executable draws: starting it as a player would, offscreen, and reading
// back the picture it writes.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "../prefs/prefsTestSupport.h"

namespace crown::test {

struct GameRun {
    int exitCode = -1;  // 128 + the signal when it was killed
    std::string err;
};

// Runs the game with `args`, its output dropped and its errors kept; `set` puts variables into its
// environment, `unset` takes them out. Its cache of generated art is in `folder` unless `set` names one. A
// game that cannot be started fails the test.
GameRun runGame(const TempFolder& folder, std::vector<std::string> args,
                const std::map<std::string, std::string>& set = {}, const std::vector<std::string>& unset = {});

// The arguments for one `width` x `height` frame written to `png` after `seconds` of play, on the repository's
// assets with the preferences kept in memory; `start` says what the game opens (e.g. {"--scene", "splash"}).
std::vector<std::string> screenshotArgs(const std::string& png, int width, int height, const std::string& seconds,
                                        const std::vector<std::string>& start);

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // x, y in pixels with the origin at the bottom left, as screen points are.
    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(height - 1 - y) * width + x) * 3]; }
};

// The picture as RGB; an empty one, and a failed test, when it cannot be read.
Picture readPng(const std::string& path);

}  // namespace crown::test
