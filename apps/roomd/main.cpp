// roomd: the room server of the online duel. Reads its settings file, listens, and runs until SIGTERM or SIGINT,
// when it closes every room with a reason to each client.
//   roomd [--settings FILE] [--address ADDRESS] [--port N] [--print-settings]
// Exit codes: 0 after a clean stop, 1 when it cannot listen, 2 for a bad option or a bad settings file.
#include <fmt/format.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/log/log.h"
#include "platform/room/server/roomServer.h"
#include "platform/room/server/serverSettings.h"

namespace {

std::atomic<bool> stopRequested{false};

extern "C" void requestStop(int) {
    stopRequested = true;
}

constexpr const char* usage =
    "usage: roomd [--settings FILE] [--address ADDRESS] [--port N] [--print-settings]\n"
    "  --settings FILE    a JSON object of settings laid over the defaults (see --print-settings)\n"
    "  --address ADDRESS  where to listen (default 0.0.0.0)\n"
    "  --port N           the UDP port (default 5055; 0 picks a free one)\n"
    "  --print-settings   print the settings in effect as JSON and exit\n";

int badUsage(std::string_view why) {
    std::fprintf(stderr, "roomd: %.*s\n%s", static_cast<int>(why.size()), why.data(), usage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    crown::room::ServerSettings settings;
    std::string settingsPath;
    std::string address;
    std::string port;
    bool print = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (arg == "--settings") {
            if (!value(settingsPath)) return badUsage("--settings needs a file");
        } else if (arg == "--address") {
            if (!value(address)) return badUsage("--address needs an address");
        } else if (arg == "--port") {
            if (!value(port)) return badUsage("--port needs a number");
        } else if (arg == "--print-settings") {
            print = true;
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(usage, stdout);
            return 0;
        } else {
            return badUsage(fmt::format("unknown option \"{}\"", arg));
        }
    }

    std::string error;
    if (!settingsPath.empty() && !crown::room::loadServerSettingsFile(settingsPath, settings, error)) {
        std::fprintf(stderr, "roomd: bad settings: %s\n", error.c_str());
        return 2;
    }
    // Options go through the same checks as the file, so their errors name the key too.
    if (!address.empty()) {
        std::string json = fmt::format("{{\"address\": \"{}\"}}", address);
        if (address.find_first_of("\"\\") != std::string::npos ||
            !crown::room::parseServerSettings(json, "--address", settings, error)) {
            std::fprintf(stderr, "roomd: bad option: %s\n",
                         error.empty() ? "--address: not an address" : error.c_str());
            return 2;
        }
    }
    if (!port.empty()) {
        bool digits = port.find_first_not_of("0123456789") == std::string::npos && port.size() <= 6;
        if (!digits ||
            !crown::room::parseServerSettings(fmt::format("{{\"port\": {}}}", port), "--port", settings, error)) {
            std::fprintf(stderr, "roomd: bad option: %s\n",
                         digits ? error.c_str() : fmt::format("--port: \"{}\" is not a port number", port).c_str());
            return 2;
        }
    }
    if (print) {
        std::puts(crown::room::serverSettingsText(settings).c_str());
        return 0;
    }

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    crown::Log::addStdout();
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    crown::room::RoomServer server(settings);
    if (!server.start(error)) {
        std::fprintf(stderr, "roomd: %s\n", error.c_str());
        return 1;
    }
    server.run(stopRequested);
    return 0;
}
