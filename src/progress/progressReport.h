#pragma once

namespace crown {

// Adds the "results" section to the report of a headless run: what the level's results panel showed and saved.
void registerProgressReport();

}  // namespace crown
