#pragma once
// The room server's settings: every limit it holds its clients to, with defaults fit for a small public server.
// The file is a JSON object of these keys (any subset); an unknown key, a value of the wrong kind or one out of
// its range is an error that names the key.
#include <string>
#include <string_view>

namespace crown::room {

struct ServerSettings {
    std::string address = "0.0.0.0";  // where to listen; "127.0.0.1" keeps the server to this machine
    int port = 5055;                  // 0 picks any free port (tests, the embedded server)
    int maxRooms = 2000;
    int maxClients = 4000;  // at most 40000, on one ENet host per 2048
    int maxMessageBytes = 4096;
    int messagesPerSecond = 300;  // per client, over one second's burst; above it the client is disconnected
    int maxNicknameBytes = 32;
    double joinTimeoutSeconds = 10;   // from connecting to Hello
    double idleTimeoutSeconds = 120;  // nothing received for this long closes the connection
    double dropTimeoutSeconds = 10;   // no acknowledgement for this long: the connection is lost
    int maxFaults = 10;               // refused messages before the connection is closed
    int maxViewsPerRoom = 4096;       // networked entities alive in one room
    double statusSeconds = 60;        // a status line this often; 0 for none
    std::string logFile;              // also append the log to this file; empty for none
};

// Reads settings from a JSON text over the defaults in `out`. On error returns false with a message that names
// `label` and the key.
bool parseServerSettings(std::string_view text, const std::string& label, ServerSettings& out, std::string& error);
bool loadServerSettingsFile(const std::string& path, ServerSettings& out, std::string& error);

// The settings as the JSON text the file takes, every key with its value.
std::string serverSettingsText(const ServerSettings& settings);

}  // namespace crown::room
