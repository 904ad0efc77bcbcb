#pragma once

namespace crown {

// Declares the progress components (results panel, experience and rank) to the registry and adds their
// section to the report of headless runs.
void registerProgressComponents();

}  // namespace crown
