#pragma once

namespace crown {

void registerBattlegroundComponents();

}  // namespace crown
