#pragma once
// A campaign's level menu: its ten levels, open ones tappable and locked ones covered, each open level's best
// time and gold badge, the way to the other campaign and to the endless level. The back button and the back
// key to the main menu come from a backToButton in the same scene.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/physics/physics.h"

namespace crown {
class Entity;
class PreferenceStore;
}  // namespace crown

class campaignLevelMenu : public crown::Component {
    CROWN_COMPONENT(campaignLevelMenu)
public:
    static constexpr int levelCount = 10;

    int32_t campaign = 1;
    // One entry per level, in order.
    std::vector<std::string> levelScenes;
    std::vector<int32_t> levelGoldSeconds;
    std::vector<crown::Ref<crown::Entity>> levelButtons;
    std::vector<crown::Ref<crown::Entity>> levelLocks;
    std::vector<crown::Ref<crown::Entity>> levelRecords;  // a TextMesh each
    std::vector<crown::Ref<crown::Entity>> levelGoldBadges;

    std::string otherCampaignMenu;
    crown::Ref<crown::Entity> otherCampaignButton;
    crown::Ref<crown::Entity> otherCampaignLock;
    // The name on the open tile; the lock carries the name of its own, placed clear of its padlock.
    crown::Ref<crown::Entity> otherCampaignLabel;
    std::string endlessScene = "endless-01";
    crown::Ref<crown::Entity> endlessButton;

    std::string menuTapSfx;
    float loadSeconds = 0.5f;

    void awake() override;
    void start() override;
    void update() override;

    // Level `level` (1 to 10) of campaign `c` can be played: the first always, the others once opened.
    static bool levelOpen(const crown::PreferenceStore& prefs, int c, int level);
    // The second campaign opens once the first one's last level has been won.
    static bool secondCampaignOpen(const crown::PreferenceStore& prefs);
    // Whole seconds of the best win of a level; 0 when it has not been won.
    static float bestTime(const crown::PreferenceStore& prefs, int c, int level);

    crown::Routine enterScene(std::string scene, bool isLevel);

private:
    void showLevels();
    bool otherCampaignOpen() const;
    void tapped(crown::Entity* entity);

    bool entering = false;
    crown::RaycastHit hitInfo;
    crown::Ray ray;
};
