// libFuzzer target: any bytes as the user's settings file laid over the shipped defaults, as the defaults
// themselves, and as a file on disk read the way the game reads it at start-up. Nothing may crash or trip the
// sanitizers; a broken file must come back as log lines with the defaults in place.
//   settings_fuzz -dict=tests/fuzz/settings_fuzz.dict tests/fuzz/corpus/settings_fuzz
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "crownBuildPaths.h"
#include "platform/log/log.h"
#include "platform/settings/settings.h"

namespace {

// Keys of every kind the game reads, and some that only a fuzzed file could hold.
constexpr const char* probedKeys[] = {"links.store",
                                      "adverts.bannerID",
                                      "adverts.testModeReelAds",
                                      "development.keys",
                                      "adverts",
                                      "a.b.c",
                                      "",
                                      "links..store",
                                      "adverts.reelAdsInitializer.testMode"};

std::string readShippedDefaults() {
    std::ifstream in(std::string(CROWN_SOURCE_ASSETS) + "/settings.json", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every read must give a value of its kind without trouble.
size_t probe(const crown::Settings& settings) {
    size_t total = 0;
    for (const char* key : probedKeys) {
        total += settings.has(key);
        total += settings.getString(key, "fallback").size();
        total += settings.getBool(key, true);
        total += static_cast<size_t>(settings.getInt(key, 7) & 1);
        total += settings.getNumber(key, 0.5) > 0;
    }
    return total;
}

struct ScratchFile {
    std::string path =
        (std::filesystem::temp_directory_path() / ("settings_fuzz_" + std::to_string(getpid()) + ".json")).string();
    ~ScratchFile() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string defaults = readShippedDefaults();
    static const ScratchFile scratch;
    static const std::string defaultsPath = std::string(CROWN_SOURCE_ASSETS) + "/settings.json";
    static const bool quiet = (crown::Log::clearSinks(), true);
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    crown::LogCapture log;

    crown::Settings asUser;
    asUser.loadTexts(defaults, "defaults", text, "user");
    probe(asUser);

    crown::Settings asDefaults;
    asDefaults.loadTexts(text, "defaults", "", "user");
    probe(asDefaults);

    {
        std::ofstream out(scratch.path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    crown::Settings fromDisk;
    fromDisk.load(defaultsPath, scratch.path);
    probe(fromDisk);
    return 0;
}
