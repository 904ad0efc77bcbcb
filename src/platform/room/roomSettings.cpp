/*
 * Builds the room server's address from the settings, starting from RoomAddress's own defaults and
 * replacing the host or port only with a value that passes its check.
 */
#include "platform/room/roomSettings.h"

#include "platform/log/log.h"
#include "platform/settings/settings.h"

namespace crown {

RoomAddress roomAddressFromSettings(const Settings& settings) {
    RoomAddress out;
    if (settings.has("room.address")) {
        const std::string host = settings.getString("room.address");
        if (host.empty())
            Log::write("Settings: room.address must be a host name or address; using " + out.host);
        else
            out.host = host;
    }
    if (settings.has("room.port")) {
        // The fallback -1 lies outside 1 to 65535, so it takes the same log line as a number out
        // of range.
        const int port = settings.getInt("room.port", -1);
        if (port < 1 || port > 65535)
            Log::write("Settings: room.port must be a whole number from 1 to 65535; using " + std::to_string(out.port));
        else
            out.port = static_cast<uint16_t>(port);
    }
    out.embedWhenLocal = settings.getBool("room.embeddedServer", out.embedWhenLocal);
    return out;
}

}  // namespace crown
