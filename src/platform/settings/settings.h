#pragma once
// The game's settings file: the defaults shipped in assets/settings.json, and the user's own copy whose values
// override them key by key. Keys are dotted paths into the file's objects ("links.store",
// "adverts.bannerID"). Settings are read once at start-up; the game only reads them afterwards.
#include <map>
#include <string>
#include <string_view>

namespace crown {

class Settings {
public:
    // Reads the defaults, then lays the user's file over them. A missing user file is normal. A malformed
    // file (or a value of the wrong kind) is reported in one log line naming the file and the problem; a
    // malformed user file is then ignored as a whole, so the defaults are used.
    void load(const std::string& defaultsPath, const std::string& userPath);
    // The same from texts; `defaultsLabel` and `userLabel` name them in messages. An empty user text is absent.
    void loadTexts(std::string_view defaultsText, const std::string& defaultsLabel, std::string_view userText,
                   const std::string& userLabel);

    bool has(std::string_view key) const;
    // A key that is absent or holds another kind of value reads as the fallback.
    std::string getString(std::string_view key, std::string fallback = "") const;
    bool getBool(std::string_view key, bool fallback = false) const;
    // Whole numbers only; a fraction or a number out of range reads as the fallback.
    int getInt(std::string_view key, int fallback = 0) const;
    double getNumber(std::string_view key, double fallback = 0) const;

    // The settings of this run, loaded by loadAtStartUp.
    static Settings& global();
    // Loads global() from ASSETS/settings.json and userSettingsPath().
    static void loadAtStartUp(const std::string& assetsRoot);

    enum class Kind { Bool, Number, Text };
    struct Value {
        Kind kind = Kind::Text;
        bool flag = false;
        double number = 0;
        std::string text;
    };

private:
    std::map<std::string, Value, std::less<>> values;
};

// $XDG_CONFIG_HOME/Crownmarch/settings.json, else ~/.config/Crownmarch/settings.json.
std::string userSettingsPath();

}  // namespace crown
