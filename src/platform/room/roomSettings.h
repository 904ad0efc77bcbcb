#pragma once
// Where the game finds its room server: the "room" section of the game's settings file.
//   "room": {"address": "127.0.0.1", "port": 5055, "embeddedServer": true}
// With the address on this machine and nothing answering there, the game starts a server of its own on it.
#include "platform/room/enetLink.h"

namespace crown {

class Settings;

// The address from `settings`; a value of the wrong kind or out of range gives one log line naming the key and the
// default is used.
RoomAddress roomAddressFromSettings(const Settings& settings);

}  // namespace crown
