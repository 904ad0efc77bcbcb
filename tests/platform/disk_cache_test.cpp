// The cache of generated art and sounds: an entry comes back only when it is whole and made for the key
// asked for; anything else (missing, stale, cut short, changed, not a file) reads as absent, so the texture
// or clip is made again and the entry written anew. Where the cache lives and how it is turned off.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/clipLibrary.h"
#include "platform/cache/diskCache.h"
#include "platform/render/textureLibrary.h"
#include "prefs/prefsTestSupport.h"

namespace crown {
namespace {

using test::ScopedEnvironment;
using test::TempFolder;

// Each test works in a temporary folder and compares what was put into a DiskCache with what a
// later read gets out of it. The two file helpers go round the cache, so a test can take an
// entry's bytes, change them and put them back under the path entryPath gives. The later tests set
// a TextureLibrary or a ClipLibrary on top and count how often the generator runs: no run and the
// right content prove that the entry came from disk. Libraries made one after another over the
// same folder stand for separate runs of the program.
std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file: trunc drops the old content, so a shortened entry keeps no tail of the
// longer one. The stream closes when the function ends, so the bytes are out before the caller
// reads the path again.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The pattern depends on the index alone, so two calls with the same size give equal images and a
// cached one can be compared with a fresh one. Values wrap at eight bits: index 37 gives 37 * 7 +
// 3 = 262, stored as 6.
Image checkerImage(int w, int h) {
    Image img;
    img.width = w;
    img.height = h;
    // The cast comes first so that the whole product is worked out in size_t; 5 by 3 pixels give
    // 60 bytes.
    img.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < img.rgba.size(); ++i) img.rgba[i] = static_cast<uint8_t>(i * 7 + 3);
    return img;
}

TEST(DiskCache, AnEntryComesBackOnlyWholeAndForItsOwnKey) {
    TempFolder folder;
    DiskCache cache(folder.file("cache"));
    const std::vector<uint8_t> bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    ASSERT_TRUE(cache.write("textures", "panel", 42, bytes));
    const std::string path = cache.entryPath("textures", "panel");
    // Kept unchanged as the starting point of each damage below, so that damages do not add up.
    const std::vector<uint8_t> good = fileBytes(path);
    ASSERT_FALSE(good.empty());

    EXPECT_EQ(cache.read("textures", "panel", 42), bytes);
    EXPECT_FALSE(cache.read("textures", "panel", 43)) << "made for another key";
    EXPECT_FALSE(cache.read("sounds", "panel", 42)) << "another kind";
    EXPECT_FALSE(cache.read("textures", "other", 42)) << "never written";

    struct Damage {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> apply;
    };
    // Each row makes one kind of change, so a refusal can be put down to it. They cover content,
    // header, length in both directions and a file that has nothing to do with the format.
    const Damage damages[] = {
        {"the last byte changed", [](std::vector<uint8_t>& b) { b.back() ^= 0x40; }},
        {"a byte of the header changed", [](std::vector<uint8_t>& b) { b[2] ^= 1; }},
        {"cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }},
        {"cut inside the header", [](std::vector<uint8_t>& b) { b.resize(10); }},
        {"a byte too many", [](std::vector<uint8_t>& b) { b.push_back(0); }},
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
        {"the size claims far more", [](std::vector<uint8_t>& b) { b[8 + 8 + 7] = 0x7f; }},
        {"not ours at all", [](std::vector<uint8_t>& b) { b.assign(200, 'x'); }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        std::vector<uint8_t> damaged = good;
        d.apply(damaged);
        writeFile(path, damaged);
        EXPECT_FALSE(cache.read("textures", "panel", 42));
    }
    // The file has to go first, because create_directory cannot make a folder where a file of that
    // name stands.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_FALSE(cache.read("textures", "panel", 42)) << "a folder where the entry should be";
}

// The second constructor argument stamps the entries. Both caches look in one folder, and kind,
// name and key agree, so the stamps 1001 and 1002 are the only thing that can tell the entry
// apart.
TEST(DiskCache, AnotherBuildOfTheProgramDoesNotTrustTheEntries) {
    TempFolder folder;
    DiskCache thisBuild(folder.file("cache"), 1001);
    DiskCache otherBuild(folder.file("cache"), 1002);
    ASSERT_TRUE(thisBuild.write("sounds", "tap", 7, {9, 9, 9}));
    EXPECT_TRUE(thisBuild.read("sounds", "tap", 7));
    EXPECT_FALSE(otherBuild.read("sounds", "tap", 7)) << "another build may make the clip differently";
    // This program's own cache is stamped with this program.
    DiskCache own(folder.file("own"));
    // Two caches made without a stamp accept each other's entries, so the default stays the same
    // within a process. A stamp of 0 is refused like any other wrong one and does not mean "accept
    // everything".
    ASSERT_TRUE(own.write("sounds", "tap", 7, {1}));
    EXPECT_TRUE(DiskCache(folder.file("own")).read("sounds", "tap", 7));
    EXPECT_FALSE(DiskCache(folder.file("own"), 0).read("sounds", "tap", 7));
}

// Kind and name become parts of a path, so a name has to be turned into something that stays
// inside the kind's folder and is still its own. "a/b" and "a_b" would share a file if the slash
// simply became an underscore, and 300 letters are more than common file systems allow in one
// name.
TEST(DiskCache, NamesThatAreNoFileNameGetTheirOwnFiles) {
    TempFolder folder;
    DiskCache cache(folder.file("cache"));
    const std::string names[] = {"../escape", "a/b", "a_b", "", std::string(300, 'n')};
    for (size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i]);
        const std::string path = cache.entryPath("textures", names[i]);
        // Searching backwards from position 0 can only match at the very start, so a result of 0
        // means that the path begins with this folder.
        EXPECT_EQ(path.rfind(folder.file("cache/textures/"), 0), 0u) << path;
        // The search starts behind the cache folder's own path, so dots in the system's temporary
        // path cannot fail the test.
        EXPECT_EQ(path.find("..", folder.file("cache").size()), std::string::npos) << path;
        ASSERT_TRUE(cache.write("textures", names[i], 1, {static_cast<uint8_t>(i)}));
    }
    // Reading waits until every name is written. If two names shared a file, the later write would
    // have replaced the earlier number and one of these reads would differ; a read straight after
    // its own write would not show that.
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(cache.read("textures", names[i], 1), std::vector<uint8_t>{static_cast<uint8_t>(i)}) << names[i];
}

// Having no usable folder looks the same to a caller as an ordinary miss: write gives false, read
// gives nothing, and neither throws. A library can therefore go on and generate.
TEST(DiskCache, AFolderThatCannotBeWrittenIsReportedOnceAndTheGameGoesOn) {
    TempFolder folder;
    writeFile(folder.file("blocked"), {1});  // a file where the cache folder would be
    DiskCache cache(folder.file("blocked"));
    EXPECT_FALSE(cache.write("textures", "panel", 1, {1, 2}));
    EXPECT_FALSE(cache.read("textures", "panel", 1));
    DiskCache off("");
    EXPECT_FALSE(off.write("textures", "panel", 1, {1, 2}));
    EXPECT_FALSE(off.read("textures", "panel", 1));
}

TEST(DiskCache, FolderFollowsTheEnvironmentAndCanBeTurnedOff) {
    struct Case {
        const char* name;
        // No value means that the variable is absent, which is kept apart from a variable set to
        // an empty text.
        std::optional<std::string> off, own, xdg, home;
        std::string expected;
    };
    // The rows give the order of precedence: turning off wins, then the cache's own folder, then
    // an absolute XDG folder, then .cache in the home folder. The own folder is used as it stands,
    // so "/tmp/own/" becomes "/tmp/own", while crownmarch is added to the other two.
    const Case cases[] = {
        {"the user's cache folder", std::nullopt, std::nullopt, "/x/cache", "/home/p", "/x/cache/crownmarch"},
        {"trailing slashes", std::nullopt, std::nullopt, "/x/cache//", "/home/p", "/x/cache/crownmarch"},
        {"a relative XDG folder is ignored", std::nullopt, std::nullopt, "rel", "/home/p", "/home/p/.cache/crownmarch"},
        {"no XDG folder", std::nullopt, std::nullopt, std::nullopt, "/home/p", "/home/p/.cache/crownmarch"},
        {"a folder of its own", std::nullopt, "/tmp/own/", "/x/cache", "/home/p", "/tmp/own"},
        {"turned off", "1", "/tmp/own", "/x/cache", "/home/p", ""},
        {"0 leaves it on", "0", std::nullopt, "/x/cache", "/home/p", "/x/cache/crownmarch"},
        {"empty leaves it on", "", std::nullopt, "/x/cache", "/home/p", "/x/cache/crownmarch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All four variables are given in each round, so the settings of the machine running the
        // test do not decide the result. The guards last until the end of the loop body, and
        // defaultFolder has to be called while they do.
        ScopedEnvironment off("CROWNMARCH_NO_CACHE", c.off);
        ScopedEnvironment own("CROWNMARCH_CACHE_DIR", c.own);
        ScopedEnvironment xdg("XDG_CACHE_HOME", c.xdg);
        ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(DiskCache::defaultFolder(), c.expected);
    }
}

// Keys are chained: hashNumber takes the hash so far as its second argument, so both the size and
// the name count. A hash that merely added up the bytes would fail on "ab" against "ba" and on no
// byte against one zero byte.
TEST(DiskCache, HashesTellApartWhatTheKeysAreMadeOf) {
    EXPECT_NE(hashText("base_player_ground_f1"), hashText("base_player_ground_f2"));
    EXPECT_NE(hashNumber(512, hashText("button")), hashNumber(256, hashText("button")));
    EXPECT_NE(hashText("ab"), hashText("ba"));
    EXPECT_NE(hashText(""), hashText(std::string(1, '\0')));
    EXPECT_EQ(hashText("same"), hashText("same"));
    // A single byte changed deep inside a mebibyte shows that the middle of a large block counts
    // too, not just its ends.
    const std::vector<uint8_t> big(1 << 20, 5);
    std::vector<uint8_t> changed = big;
    changed[123457] = 6;
    EXPECT_NE(hashBytes(big.data(), big.size()), hashBytes(changed.data(), changed.size()));
}

// A texture library over one cache folder, counting how often its one generator draws.
struct CachedTextures {
    // Both generators capture this, so the object has to stay where it was built; a copy's library
    // would go on counting in the old object.
    explicit CachedTextures(const std::string& folder, uint64_t key = 11) : cache(std::make_shared<DiskCache>(folder)) {
        library.setCache(cache);
        library.add(
            "art",
            [this] {
                ++drawn;
                return checkerImage(5, 3);
            },
            key);
        library.add("uncached", [this] {
            ++drawn;
            return checkerImage(2, 2);
        });
    }
    std::shared_ptr<DiskCache> cache;
    TextureLibrary library;
    // Both generators raise this one count, so a test has to check it for "art" before it asks for
    // "uncached".
    int drawn = 0;
};

// The blocks depend on each other through the folder: the first writes the entry, the second reads
// it, the third damages it and has it drawn again, the fourth reads the mended one and the last
// asks with another key. Changing their order changes what each one finds.
TEST(TextureCache, ALaterRunReadsWhatAnEarlierOneDrewAndDrawsAgainWhatIsDamaged) {
    TempFolder folder;
    const Image expected = checkerImage(5, 3);
    {
        CachedTextures first(folder.file("cache"));
        const Image* img = first.library.get("art");
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->rgba, expected.rgba);
        EXPECT_EQ(first.drawn, 1);
        EXPECT_EQ(first.library.counts().generated, 1);
        ASSERT_NE(first.library.get("uncached"), nullptr);
    }
    const std::string path = DiskCache(folder.file("cache")).entryPath("textures", "art");
    EXPECT_FALSE(std::filesystem::exists(DiskCache(folder.file("cache")).entryPath("textures", "uncached")))
        << "a texture without a key is never kept";
    {
        CachedTextures second(folder.file("cache"));
        const Image* img = second.library.get("art");
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(second.drawn, 0) << "read back, not drawn";
        EXPECT_EQ(second.library.counts().readFromCache, 1);
        EXPECT_EQ(img->width, 5);
        EXPECT_EQ(img->height, 3);
        EXPECT_EQ(img->rgba, expected.rgba);
    }
    {
        std::vector<uint8_t> bytes = fileBytes(path);
        // Flipping all bits of a byte is certain to change it, whatever it held. The file keeps
        // its length, so the length alone cannot give the damage away.
        bytes[bytes.size() / 2] ^= 0xff;
        writeFile(path, bytes);
        CachedTextures damaged(folder.file("cache"));
        const Image* img = damaged.library.get("art");
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(damaged.drawn, 1) << "a damaged entry is drawn anew";
        EXPECT_EQ(img->rgba, expected.rgba);
    }
    {
        CachedTextures mended(folder.file("cache"));
        ASSERT_NE(mended.library.get("art"), nullptr);
        EXPECT_EQ(mended.drawn, 0) << "the entry drawn anew was written back";
    }
    {
        // The file on disk is whole but was made for key 11. A generator whose picture changes
        // needs a new key in the same way, or the old picture goes on being read.
        CachedTextures newerDrawing(folder.file("cache"), 12);
        ASSERT_NE(newerDrawing.library.get("art"), nullptr);
        EXPECT_EQ(newerDrawing.drawn, 1) << "an entry of another key is stale";
    }
}

// Calls the conversion directly, without the cache in front, so a bad size has to be caught by
// imageFromBytes itself. The first four bytes hold the width and the next four the height; the
// pixels follow, here 4 * 2 * 4 = 32 bytes.
TEST(TextureCache, BytesThatAreNoWholeImageAreRefused) {
    const Image img = checkerImage(4, 2);
    Image back;
    ASSERT_TRUE(imageFromBytes(imageBytes(img), back));
    EXPECT_EQ(back.width, 4);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.rgba, img.rgba);
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> apply;
    };
    const Case cases[] = {
        {"a pixel short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 4); }},
        {"a byte over", [](std::vector<uint8_t>& b) { b.push_back(1); }},
        {"no size", [](std::vector<uint8_t>& b) { b.resize(3); }},
        {"zero wide", [](std::vector<uint8_t>& b) { b[0] = b[1] = b[2] = b[3] = 0; }},
        {"far too tall", [](std::vector<uint8_t>& b) { b[7] = 0x40; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = imageBytes(img);
        c.apply(bytes);
        EXPECT_FALSE(imageFromBytes(bytes, back));
    }
}

TEST(ClipCache, ALaterRunReadsTheSamplesAndBytesThatAreNoClipAreRefused) {
    TempFolder folder;
    AudioClip made;
    made.sampleRate = 22050;
    made.channels = 2;
    // Both ends of the 16-bit range and small negative values are among the samples, so a lost
    // sign or a narrowed value would show. Six samples make three stereo frames.
    made.samples = {1, -2, 300, -32768, 32767, 0};
    int synthesised = 0;
    // Each call gives a new library over the same folder, like another run. The generator holds
    // made and synthesised by reference, so no library may outlive this test.
    auto library = [&] {
        auto lib = std::make_unique<ClipLibrary>();
        lib->setCache(std::make_shared<DiskCache>(folder.file("cache")));
        lib->add(
            "clip",
            [&] {
                ++synthesised;
                return made;
            },
            5);
        return lib;
    };
    // This library is gone at the end of the statement, so the next one can only be served from
    // disk. The pointer is compared and not kept for the same reason.
    ASSERT_NE(library()->get("clip"), nullptr);
    EXPECT_EQ(synthesised, 1);
    auto second = library();
    const AudioClip* back = second->get("clip");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(synthesised, 1) << "read back, not synthesised";
    EXPECT_EQ(back->sampleRate, 22050);
    EXPECT_EQ(back->channels, 2);
    EXPECT_EQ(back->samples, made.samples);

    std::vector<uint8_t> bytes = clipBytes(made);
    AudioClip out;
    ASSERT_TRUE(clipFromBytes(bytes, out));
    // A sample takes two bytes, so one byte less cuts the last sample in half. Two bytes less
    // leave five whole samples, which two channels cannot share evenly.
    std::vector<uint8_t> odd = bytes;
    odd.pop_back();
    EXPECT_FALSE(clipFromBytes(odd, out)) << "half a sample";
    std::vector<uint8_t> halfFrame = bytes;
    halfFrame.resize(halfFrame.size() - 2);
    EXPECT_FALSE(clipFromBytes(halfFrame, out)) << "half a stereo frame";
    // The channel count starts at byte 4, behind the four bytes of the sample rate that are
    // cleared further down.
    std::vector<uint8_t> fiveChannels = bytes;
    fiveChannels[4] = 5;
    EXPECT_FALSE(clipFromBytes(fiveChannels, out));
    std::vector<uint8_t> noRate = bytes;
    noRate[0] = noRate[1] = noRate[2] = noRate[3] = 0;
    EXPECT_FALSE(clipFromBytes(noRate, out));
}

}  // namespace
}  // namespace crown
