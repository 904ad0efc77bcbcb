// libFuzzer target: any bytes as the preference store's file, opened both as the game's own file (kept aside
// when unusable) and as a file the user named (refused when it was never a store), then read, written alone
// and in a transaction, and opened again. Nothing may crash or trip the sanitizers; a store that opens must
// keep what was written to it.
//   prefs_fuzz tests/fuzz/corpus/prefs_fuzz
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/log/log.h"
#include "platform/prefs/sqlitePreferenceStore.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* probedKeys[] = {"userExperience", "userMoney", "currentRank", "totalGameplayTime", "music", ""};

// One scratch folder per process, emptied before every input (a kept-aside file must not steer the next).
struct ScratchFolder {
    fs::path path = fs::temp_directory_path() / ("prefs_fuzz_" + std::to_string(getpid()));
    ScratchFolder() { fs::create_directories(path); }
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    void empty() const {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(path, ec)) fs::remove_all(entry.path(), ec);
    }
};

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void exercise(crown::PreferenceStore& store) {
    size_t total = 0;
    for (const char* key : probedKeys) {
        total += static_cast<size_t>(store.getInt(key) & 1);
        total += store.getFloat(key) > 0;
        total += store.getString(key).size();
        total += store.hasKey(key);
    }
    (void)total;
    store.setInt("userExperience", store.getInt("userExperience") / 2 + 1);
    {
        crown::PreferenceTransaction transaction(store);
        store.setInt("userMoney", 12);
        store.setString("currentRank", "Soldier [lvl 0]");
        store.setFloat("totalGameplayTime", 3.5f);
        if (!transaction.commit()) return;
    }
    if (store.getInt("userMoney") != 12 || store.getString("currentRank") != "Soldier [lvl 0]") __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchFolder scratch;
    static const bool quiet = (crown::Log::clearSinks(), true);
    (void)quiet;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const fs::path file = scratch.path / "prefs.sqlite";
    crown::LogCapture log;

    scratch.empty();
    writeFile(file, bytes);
    {
        std::string refusal;
        auto named = crown::SqlitePreferenceStore::openNamed(file.string(), refusal);
        if (named) {
            exercise(*named);
        } else if (refusal.empty()) {
            __builtin_trap();  // a refusal always says why
        }
    }

    scratch.empty();
    writeFile(file, bytes);
    {
        auto own = crown::SqlitePreferenceStore::open(file.string());
        if (!own) __builtin_trap();  // the game's own file always gives a store, in memory at worst
        exercise(*own);
    }
    {
        // What the first open left behind opens again.
        auto again = crown::SqlitePreferenceStore::open(file.string());
        if (!again) __builtin_trap();
        again->getInt("userMoney");
    }
    return 0;
}
