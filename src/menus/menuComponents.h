#pragma once

namespace crown {

// Declares the splash, the loading fade, back navigation, the menus, the music and the campaign's menus.
void registerMenuComponents();

}  // namespace crown
