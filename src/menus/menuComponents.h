#pragma once

namespace crown {

// Declares the splash, the loading fade, back navigation, the menus, the music, the campaign's menus and the
// battle ground's level selection (with its section of the run's report).
void registerMenuComponents();

}  // namespace crown
