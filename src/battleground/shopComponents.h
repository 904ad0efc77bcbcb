#pragma once

namespace crown {

// The unit shop and the deploy buttons' statistics.
void registerShopComponents();

}  // namespace crown
