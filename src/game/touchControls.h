#pragma once

namespace crown {

// On a touch screen every battle-ground level gets the phone control panel ("Mobile") from its template as it
// loads, before the level's own components are created, since they look for the panel then. On a desktop the
// same level files stay without it. The duel's battlefield gets its own panel ("Mobile multiplayer") the same way.
void registerTouchControls();

}  // namespace crown
