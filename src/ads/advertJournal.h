#pragma once
// What happened with adverts during a run, with the game time and scene of each moment: the placement
// operations the game called and every line the advert services logged. Headless runs report it under
// "adverts", so a run can be held against the moments the menus and levels are meant to show adverts at.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace crown {
class World;
}

namespace advertJournal {

struct Entry {
    double time = 0;  // game seconds since the start
    std::string scene;
    std::string event;
};

// Starts recording `world`'s advert log lines (once per run; a later call moves to the new world).
void attach(crown::World& world);
void detach(const crown::World& world);
// Records a placement operation, or any other advert event.
void note(std::string_view event);

const std::vector<Entry>& entries();
// Entries beyond the journal's limit that were counted but not kept (holding the back key calls an advert
// operation on every tick).
uint64_t dropped();
void clear();

// The report section "adverts".
void registerReport();

}  // namespace advertJournal
