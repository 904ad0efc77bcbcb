#pragma once

namespace crown {

// Adds what the run's last level selection showed (each lock cover by level, shown or not) to the run's report,
// under "levelselect", for runs that visited it.
void registerLevelSelectReport();

}  // namespace crown
