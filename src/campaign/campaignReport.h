#pragma once

namespace crown {

// Adds the campaign match (result, end time and the statistics) to the headless run's report, under
// "campaign", for runs whose scene has a match monitor.
void registerCampaignReport();

}  // namespace crown
