#pragma once
// A player for campaign levels, used by headless runs (--bot), tests and benchmarks. It plays the player's side
// only with mouse taps, as a person would: it looks at the bases and columns on the field, decides, and taps.
#include <cstdint>
#include <memory>

#include "platform/input/input.h"

namespace crown {

class World;

class CampaignBot final : public InputSource {
public:
    struct Counts {
        int64_t taps = 0;
        int64_t sendsOrdered = 0;    // taps on a destination after a selection
        int64_t selectionsLost = 0;  // selections the game cleared before the bot could use them
        int64_t plans = 0;
    };

    explicit CampaignBot(World& world);
    ~CampaignBot() override;
    CampaignBot(const CampaignBot&) = delete;
    CampaignBot& operator=(const CampaignBot&) = delete;

    void fill(InputState& state, World& world) override;
    const Counts& counts() const;

    // Tracing of the bot's decisions to stderr; off unless CROWNMARCH_BOT_TRACE is set to a non-empty value.
    void setTrace(bool on);

    class Mind;

private:
    std::unique_ptr<Mind> mind;
};

// True when the world's scene is a campaign level (it has the entity "___SceneGraph").
bool isCampaignLevel(World& world);

// Registers the bot "campaign" with the headless runner's bots.
void registerCampaignBot();

}  // namespace crown
