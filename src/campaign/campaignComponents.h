#pragma once

namespace crown {

void registerCampaignComponents();

}  // namespace crown
