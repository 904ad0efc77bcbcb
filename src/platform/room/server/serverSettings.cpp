/*
 * Turns a JSON object into ServerSettings and back through one table of keys. An entry pairs a
 * JSON name with a read function, which checks the value and stores it, and a write function,
 * which returns it, so both directions share the same names. Parsing works on a copy of the
 * caller's settings and hands it over only when the whole text was accepted; keys missing from the
 * text keep the value the caller passed in. Errors are built from the label, the key and the
 * reason.
 */
#include "platform/room/server/serverSettings.h"

#include <fmt/format.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "platform/room/wire.h"

namespace crown::room {
namespace {

using Json = nlohmann::ordered_json;

// One key of the file: how to read it into the settings and how to write it back.
struct Key {
    // Compared by content with the name in the JSON; the table passes literals, so the pointer
    // stays valid.
    const char* name;
    // On failure returns false and sets only the end of the sentence ("must be ..."); the parser
    // puts the label and key in front.
    std::function<bool(const Json&, ServerSettings&, std::string&)> read;
    std::function<Json(const ServerSettings&)> write;
};

// The range is compared as a double before the cast, because casting a double that does not fit an
// int is undefined. For port, 5055.0 is stored as 5055, while 5055.5 differs from its floor and
// 65536 is above the range, so both are refused.
Key wholeKey(const char* name, int ServerSettings::*field, int low, int high) {
    return {name,
            [=](const Json& v, ServerSettings& s, std::string& why) {
                // JSON has one kind of number: a whole one may come as 12 or 12.0.
                if (!v.is_number() || !std::isfinite(v.get<double>()) ||
                    v.get<double>() != std::floor(v.get<double>()) || v.get<double>() < low || v.get<double>() > high) {
                    why = fmt::format("must be a whole number from {} to {}, not {}", low, high, v.dump());
                    return false;
                }
                s.*field = static_cast<int>(v.get<double>());
                return true;
            },
            [=](const ServerSettings& s) { return Json(s.*field); }};
}

// Zero lies below these ranges and passes only with zeroAllowed: statusSeconds takes 0 or 0.1 to
// 86400, so 0.05 is refused.
Key secondsKey(const char* name, double ServerSettings::*field, double low, double high, bool zeroAllowed) {
    return {name,
            [=](const Json& v, ServerSettings& s, std::string& why) {
                bool ok =
                    v.is_number() && std::isfinite(v.get<double>()) &&
                    ((v.get<double>() >= low && v.get<double>() <= high) || (zeroAllowed && v.get<double>() == 0));
                if (!ok) {
                    why = fmt::format("must be a number of seconds from {} to {}{}, not {}", low, high,
                                      zeroAllowed ? " (or 0 for none)" : "", v.dump());
                    return false;
                }
                s.*field = v.get<double>();
                return true;
            },
            [=](const ServerSettings& s) { return Json(s.*field); }};
}

Key textKey(const char* name, std::string ServerSettings::*field, bool emptyAllowed) {
    return {name,
            [=](const Json& v, ServerSettings& s, std::string& why) {
                // The type is tested first, since get<std::string>() throws on a value of another
                // type.
                if (!v.is_string() || (!emptyAllowed && v.get<std::string>().empty())) {
                    why = fmt::format("must be {}text, not {}", emptyAllowed ? "" : "a non-empty ", v.dump());
                    return false;
                }
                s.*field = v.get<std::string>();
                return true;
            },
            [=](const ServerSettings& s) { return Json(s.*field); }};
}

const std::vector<Key>& keys() {
    // Built on the first call and then kept, so pointers to its entries stay valid. Its order is
    // the order of the written text, because Json keeps insertion order.
    static const std::vector<Key> list = {
        textKey("address", &ServerSettings::address, false),
        wholeKey("port", &ServerSettings::port, 0, 65535),
        wholeKey("maxRooms", &ServerSettings::maxRooms, 1, 100000),
        wholeKey("maxClients", &ServerSettings::maxClients, 1, 40000),
        wholeKey("maxMessageBytes", &ServerSettings::maxMessageBytes, 64, static_cast<int>(maxMessageBytes)),
        wholeKey("messagesPerSecond", &ServerSettings::messagesPerSecond, 1, 100000),
        wholeKey("maxNicknameBytes", &ServerSettings::maxNicknameBytes, 1, 255),
        secondsKey("joinTimeoutSeconds", &ServerSettings::joinTimeoutSeconds, 0.1, 3600, false),
        secondsKey("idleTimeoutSeconds", &ServerSettings::idleTimeoutSeconds, 0.1, 86400, false),
        secondsKey("dropTimeoutSeconds", &ServerSettings::dropTimeoutSeconds, 0.2, 600, false),
        wholeKey("maxFaults", &ServerSettings::maxFaults, 1, 100000),
        wholeKey("maxViewsPerRoom", &ServerSettings::maxViewsPerRoom, 1, 99999),
        secondsKey("statusSeconds", &ServerSettings::statusSeconds, 0.1, 86400, true),
        textKey("logFile", &ServerSettings::logFile, true),
    };
    return list;
}

}  // namespace

bool parseServerSettings(std::string_view text, const std::string& label, ServerSettings& out, std::string& error) {
    // The last argument turns exceptions off: bad text gives a discarded value, tested next.
    Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        error = fmt::format("{}: not valid JSON", label);
        return false;
    }
    if (!json.is_object()) {
        error = fmt::format("{}: must be a JSON object of settings, not {}", label, json.type_name());
        return false;
    }
    ServerSettings read = out;
    for (auto& [name, value] : json.items()) {
        const Key* key = nullptr;
        for (auto& k : keys()) {
            if (name == k.name) key = &k;
        }
        if (!key) {
            error = fmt::format("{}: unknown key \"{}\"", label, name);
            return false;
        }
        std::string why;
        if (!key->read(value, read, why)) {
            error = fmt::format("{}: key \"{}\" {}", label, name, why);
            return false;
        }
    }
    out = read;
    return true;
}

bool loadServerSettingsFile(const std::string& path, ServerSettings& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = fmt::format("{}: cannot be read", path);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file opens but fails here as not valid JSON; an empty object {} changes nothing.
    return parseServerSettings(text.str(), path, out, error);
}

std::string serverSettingsText(const ServerSettings& settings) {
    Json json = Json::object();
    for (auto& k : keys()) json[k.name] = k.write(settings);
    return json.dump(2);
}

}  // namespace crown::room
