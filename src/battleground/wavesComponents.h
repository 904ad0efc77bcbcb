#pragma once

namespace crown {

// The enemy's waves, the generated ground, the battle rules of the scene checker and the battle report.
void registerWavesComponents();

}  // namespace crown
