// The game's art kept between runs, seen from outside as a player's starts would see it: the first start
// draws its textures and keeps them, the next reads them back and shows the very same picture, damaged or
// foreign entries are drawn anew without a word, and a start with the cache turned off keeps nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "screenshotSupport.h"

namespace crown {
namespace {

using test::GameRun;
using test::Picture;
using test::readPng;
using test::runGame;
using test::screenshotArgs;

// Starts the game on its menu scene and judges the texture cache from three things: the counts the
// game prints, the picture it writes and the files left in the cache folder. menuShot() makes one
// start and returns its counts, found by countsIn(), together with its picture, while
// entriesUnder() lists the kept files. The starts of the first test share one folder, so each
// works with what the earlier ones left there and their order matters.
struct ArtCounts {
    // -1 means that no counts were found in the output, which keeps such a run apart from one that
    // drew 0 textures.
    int drawn = -1;
    int fromCache = -1;
};

// Takes the first match anywhere in the output, so other messages around it do no harm. From
// "textures: 12 drawn, 3 from the cache" it gives drawn = 12 and fromCache = 3.
ArtCounts countsIn(const std::string& err) {
    std::smatch m;
    ArtCounts c;
    if (std::regex_search(err, m, std::regex(R"(textures: (\d+) drawn, (\d+) from the cache)"))) {
        c.drawn = std::stoi(m[1]);
        c.fromCache = std::stoi(m[2]);
    }
    return c;
}

struct Shot {
    ArtCounts counts;
    Picture picture;
};

// The name must differ between starts in the same folder, because it names the picture file.
Shot menuShot(const test::TempFolder& folder, const std::string& name, const std::map<std::string, std::string>& env) {
    const std::string png = folder.file(name + ".png");
    GameRun run = runGame(folder, screenshotArgs(png, 640, 360, "0.05", {"--scene", "menu"}), env);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    Shot s;
    s.counts = countsIn(run.err);
    EXPECT_GE(s.counts.drawn, 0) << "no texture counts in: " << run.err;
    s.picture = readPng(png);
    return s;
}

std::vector<std::filesystem::path> entriesUnder(const std::string& folder) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    // With the error code passed in, a folder that does not exist gives an empty list instead of
    // an exception.
    for (auto& e : std::filesystem::recursive_directory_iterator(folder, ec))
        if (e.is_regular_file()) out.push_back(e.path());
    return out;
}

TEST(ArtCache, ASecondStartReadsTheArtBackAndDamagedEntriesAreDrawnAnew) {
    test::TempFolder folder;
    const std::map<std::string, std::string> env{{"CROWNMARCH_CACHE_DIR", folder.file("cache")}};

    const Shot first = menuShot(folder, "first", env);
    // If nothing had been drawn, the later comparisons with this count would hold for 0 and prove
    // nothing.
    ASSERT_GT(first.counts.drawn, 0);
    EXPECT_EQ(first.counts.fromCache, 0);
    const std::vector<std::filesystem::path> kept = entriesUnder(folder.file("cache/textures"));
    ASSERT_EQ(static_cast<int>(kept.size()), first.counts.drawn) << "every drawn texture is kept";

    const Shot second = menuShot(folder, "second", env);
    EXPECT_EQ(second.counts.drawn, 0);
    EXPECT_EQ(second.counts.fromCache, first.counts.drawn);
    // Compared inside EXPECT_TRUE so that a failure does not print the pixels of both pictures.
    EXPECT_TRUE(second.picture.rgb == first.picture.rgb) << "the art read back draws the same picture";

    // Every entry damaged a different way: cut short, a changed pixel, emptied, another program's file.
    for (size_t i = 0; i < kept.size(); ++i) {
        const std::string path = kept[i].string();
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        // The kinds of damage take turns over the entries, so all four occur once there are at
        // least four entries.
        switch (i % 4) {
            case 0:
                bytes.resize(bytes.size() / 2);
                break;
            case 1:
                // An exclusive or with a value other than zero is sure to change the byte, and the
                // length stays the same. The damage can therefore be noticed only from the
                // contents.
                bytes[bytes.size() - 3] ^= 0x5a;
                break;
            case 2:
                bytes.clear();
                break;
            default:
                bytes = "#!/bin/sh\necho not an image\n";
                break;
        }
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the game starts again.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    const Shot damaged = menuShot(folder, "damaged", env);
    EXPECT_EQ(damaged.counts.drawn, first.counts.drawn) << "every damaged entry is drawn anew";
    EXPECT_EQ(damaged.counts.fromCache, 0);
    EXPECT_TRUE(damaged.picture.rgb == first.picture.rgb);

    const Shot mended = menuShot(folder, "mended", env);
    EXPECT_EQ(mended.counts.drawn, 0) << "the entries drawn anew were written back";
}

TEST(ArtCache, TurnedOffItKeepsNothing) {
    test::TempFolder folder;
    // The cache folder is named here as well, so its absence afterwards comes from the switch and
    // not from a missing setting.
    const Shot shot =
        menuShot(folder, "off", {{"CROWNMARCH_CACHE_DIR", folder.file("cache")}, {"CROWNMARCH_NO_CACHE", "1"}});
    EXPECT_GT(shot.counts.drawn, 0);
    EXPECT_EQ(shot.counts.fromCache, 0);
    EXPECT_FALSE(std::filesystem::exists(folder.file("cache")));
}

}  // namespace
}  // namespace crown
