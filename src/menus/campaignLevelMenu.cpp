/*
 * Turns stored progress into a menu once, at start, and then turns taps into scene loads. The
 * static queries read furthest levels and best times from the preference store; showLevels uses
 * them for locks, records and badges, and tapped asks them again before it lets a scene start. The
 * per-level lists run in parallel: index i is level i + 1 in each. Every way out that starts with
 * a tap passes through enterScene, which holds the entering flag so that update ignores taps until
 * a load is refused.
 */
#include "menus/campaignLevelMenu.h"

#include "menus/menuAdverts.h"
#include "menus/menuSupport.h"
#include "navigation/nowLoading.h"
#include "platform/audio/audio.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/prefs/preferenceStore.h"
#include "platform/render/renderers.h"
#include "platform/scene/checker.h"
#include "platform/text/numberText.h"
#include "progress/progressKeys.h"

namespace {

constexpr int lastLevel = campaignLevelMenu::levelCount;
constexpr int secondsPerMinute = 60;

void setShown(const crown::Ref<crown::Entity>& e, bool shown) {
    if (e) e->setActive(shown);
}

void setText(const crown::Ref<crown::Entity>& e, const std::string& text) {
    if (!e) return;
    if (auto* mesh = e->get<crown::TextMesh>()) mesh->text = text;
}

// The fraction is cut off, not rounded: 125.9 becomes 125, which splits into 125 / 60 = 2 minutes
// and 125 % 60 = 5 seconds.
std::string clockText(float seconds) {
    int whole = static_cast<int>(seconds);
    return crown::twoDigits(whole / secondsPerMinute) + ":" + crown::twoDigits(whole % secondsPerMinute);
}

// The lists are matched by index alone, so a list of the wrong length would leave a level without
// its button, scene or lock. The message gives the length found and the length needed.
template <class T>
void checkTen(crown::CheckContext& ctx, const char* field, const std::vector<T>& list) {
    if (list.size() != static_cast<size_t>(lastLevel))
        ctx.fail(field, "has " + std::to_string(list.size()) + " entries; it needs one per level, " +
                            std::to_string(lastLevel));
}

}  // namespace

void campaignLevelMenu::declare(crown::ClassBuilder<campaignLevelMenu>& b) {
    b.field("campaign", &campaignLevelMenu::campaign)
        .field("levelScenes", &campaignLevelMenu::levelScenes)
        .field("levelGoldSeconds", &campaignLevelMenu::levelGoldSeconds)
        .field("levelButtons", &campaignLevelMenu::levelButtons)
        .field("levelLocks", &campaignLevelMenu::levelLocks)
        .field("levelRecords", &campaignLevelMenu::levelRecords)
        .field("levelGoldBadges", &campaignLevelMenu::levelGoldBadges)
        .field("otherCampaignMenu", &campaignLevelMenu::otherCampaignMenu)
        .field("otherCampaignButton", &campaignLevelMenu::otherCampaignButton)
        .field("otherCampaignLock", &campaignLevelMenu::otherCampaignLock)
        .field("otherCampaignLabel", &campaignLevelMenu::otherCampaignLabel)
        .field("endlessScene", &campaignLevelMenu::endlessScene)
        .field("endlessButton", &campaignLevelMenu::endlessButton)
        .field("menuTapSfx", &campaignLevelMenu::menuTapSfx)
        .field("loadSeconds", &campaignLevelMenu::loadSeconds)
        .check([](campaignLevelMenu& c, crown::CheckContext& ctx) {
            if (c.campaign != 1 && c.campaign != 2) ctx.fail("campaign", "must be 1 or 2");
            checkTen(ctx, "levelScenes", c.levelScenes);
            checkTen(ctx, "levelGoldSeconds", c.levelGoldSeconds);
            checkTen(ctx, "levelButtons", c.levelButtons);
            checkTen(ctx, "levelLocks", c.levelLocks);
            checkTen(ctx, "levelRecords", c.levelRecords);
            checkTen(ctx, "levelGoldBadges", c.levelGoldBadges);
            for (const std::string& scene : c.levelScenes)
                if (scene.empty()) ctx.fail("levelScenes", "has an empty scene name");
            for (int32_t gold : c.levelGoldSeconds)
                if (gold < 1)
                    ctx.fail("levelGoldSeconds", "has " + std::to_string(gold) + "; gold times are at least 1 s");
            if (c.otherCampaignMenu.empty()) ctx.fail("otherCampaignMenu", "names no scene");
            if (c.loadSeconds < 0) ctx.fail("loadSeconds", "is negative");
        });
}

// Level 1 is open even with no progress stored. With a stored furthest level of 4, levels 1 to 4
// are open and 5 is not; a level of 0 or below is refused whatever the store holds.
bool campaignLevelMenu::levelOpen(const crown::PreferenceStore& prefs, int c, int level) {
    return level == 1 || (level >= 1 && level <= progressKeys::read(prefs, progressKeys::playerLevelForCampaign(c)));
}

bool campaignLevelMenu::secondCampaignOpen(const crown::PreferenceStore& prefs) {
    // Winning level 9 already lifts the first campaign's furthest level to 10, so only the record of level 10
    // tells that the campaign has been won. A store that has progress in the second campaign keeps it open.
    return bestTime(prefs, 1, lastLevel) > 0 || progressKeys::read(prefs, progressKeys::playerLevelForCampaign(2)) > 0;
}

// The order of arguments turns round here: callers pass campaign then level, while userRecord
// takes level then campaign.
float campaignLevelMenu::bestTime(const crown::PreferenceStore& prefs, int c, int level) {
    return progressKeys::read(prefs, progressKeys::userRecord(level, c));
}

// Levels pause the game and their exits leave it paused: the menu runs the clock again.
void campaignLevelMenu::awake() {
    world().time.timeScale = 1;
    world().audio().setMasterVolume(1);
}

void campaignLevelMenu::start() {
    menuAdverts::BannerGoster();
    showLevels();
}

// Runs from start only, so the display shows progress as it stood when the menu opened. Each list
// is checked for its own length, and a short one just leaves its missing entries out.
void campaignLevelMenu::showLevels() {
    const crown::PreferenceStore& prefs = world().prefs();
    for (int i = 0; i < lastLevel; ++i) {
        const size_t at = static_cast<size_t>(i);
        const int level = i + 1;
        const bool open = levelOpen(prefs, campaign, level);
        // A locked level counts as not won whatever record is stored, so no gold badge appears
        // beside its lock.
        const float best = open ? bestTime(prefs, campaign, level) : 0;
        // A missing gold time becomes 0, which no best time above 0 can meet, so the badge stays
        // hidden.
        const int gold = at < levelGoldSeconds.size() ? levelGoldSeconds[at] : 0;
        if (at < levelLocks.size()) setShown(levelLocks[at], !open);
        if (at < levelRecords.size())
            setText(levelRecords[at], !open ? "" : best > 0 ? "Best " + clockText(best) : "Not won yet");
        // The limit itself earns gold: with a gold time of 60, a best of 60 shows the badge and 61
        // does not. The test for best > 0 is needed because an unwon level reads 0, which would
        // otherwise pass as a very fast win.
        if (at < levelGoldBadges.size()) setShown(levelGoldBadges[at], best > 0 && best <= static_cast<float>(gold));
    }
    const bool otherOpen = otherCampaignOpen();
    setShown(otherCampaignLock, !otherOpen);
    setShown(otherCampaignLabel, otherOpen);
}

// The store is asked only from the first campaign's menu; from the second, the way back to the
// first is open without any condition.
bool campaignLevelMenu::otherCampaignOpen() const {
    return campaign != 1 || secondCampaignOpen(world().prefs());
}

void campaignLevelMenu::update() {
    if (entering) return;
    if (crown::Entity* hit = menuSupport::tappedEntity(world(), ray, hitInfo)) tapped(hit);
}

// Level buttons are searched first, and a hit on one ends the search even when its level is
// locked, so such a tap does nothing. The endless button has no lock to check.
void campaignLevelMenu::tapped(crown::Entity* hit) {
    for (size_t i = 0; i < levelButtons.size() && i < levelScenes.size(); ++i) {
        if (levelButtons[i].get() != hit) continue;
        if (levelOpen(world().prefs(), campaign, static_cast<int>(i) + 1))
            startRoutine(enterScene(levelScenes[i], true));
        return;
    }
    if (otherCampaignButton && otherCampaignButton.get() == hit && otherCampaignOpen())
        startRoutine(enterScene(otherCampaignMenu, false));
    else if (endlessButton && endlessButton.get() == hit)
        startRoutine(enterScene(endlessScene, true));
}

// The scene name is taken by value because the routine still needs it after the wait; a reference
// could outlive the caller's string. The endless scene also passes isLevel as true, so it gets the
// same advert changes as a numbered level.
crown::Routine campaignLevelMenu::enterScene(std::string scene, bool isLevel) {
    entering = true;
    menuSupport::playSfx(entity(), menuTapSfx);
    nowLoading::canFade = true;
    co_await crown::waitSeconds(loadSeconds);
    if (!nowLoading::loadOrCallOff(world(), scene)) {
        // A refused load leaves the player in this menu, so taps must be accepted again. After a
        // load that goes ahead the flag stays set, which keeps a second tap from starting another.
        entering = false;
        co_return;
    }
    // The banner belongs to the menus; a level is played without it, and entering play is a moment for a video
    // advert, as when a level is chosen on the battle ground. Only a load that goes ahead changes them; it comes
    // at the end of the frame, so the adverts still come first.
    if (isLevel) {
        menuAdverts::BannerGizle();
        menuAdverts::ShowReelAd();
    }
}
