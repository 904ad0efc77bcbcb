/*
 * Runs one battle from its start panel to its result. Creation looks up the scene's entities by
 * name, the start step stops time, clears the shared flags and takes the castles' full strengths,
 * and each tick then sums strengths, adds up time, judges the match and updates the screen. The
 * judges raise the static flags gameOver and victory, and a later step of the same tick opens the
 * matching panel, so surrender can end a match by raising a flag too. The tick's order matters,
 * because the judges read the strengths and the time refreshed just before them.
 */
#include "battleground/Manager.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "ads/ReklamScript.h"
#include "battleground/Castle.h"
#include "battleground/Character.h"
#include "battleground/CharacterManager.h"
#include "battleground/Settings.h"
#include "battleground/battleReport.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/prefs/preferenceStore.h"
#include "platform/render/camera.h"
#include "platform/ui/uiComponents.h"
#include "progress/progressKeys.h"

int32_t Manager::enemiesKilled = 0;
bool Manager::gameOver = false;
bool Manager::victory = false;
crown::Ref<crown::Entity> Manager::StartMenu;

namespace {

constexpr int firstLevel = 1;
constexpr int lastLevel = 17;
constexpr std::string_view levelScenePrefix = "scene";
constexpr std::string_view levelSelectScene = "levelselect";

// The text of a label: on the entity itself or, for a button, on the first text below it.
crown::UiText* labelOf(const crown::Ref<crown::Entity>& e) {
    // Searches the children as well, so a button entity can be passed in place of its text; an
    // empty reference gives null, which setLabel ignores.
    return e ? e->getInChildren<crown::UiText>(true) : nullptr;
}

void setLabel(const crown::Ref<crown::Entity>& e, std::string_view text) {
    if (crown::UiText* label = labelOf(e); label && label->text != text) label->text.assign(text);
}

// A bar's fill: the image below it that fills, else its own image.
crown::UiImage* fillOf(const crown::Entity& bar) {
    // The bar's own image counts at once only if it has a fill method; a plain background image
    // lets the search go on to the children.
    if (crown::UiImage* own = bar.get<crown::UiImage>(); own && own->fillMethod != crown::UiFillMethod::none)
        return own;
    // The recursive call falls back to a child's plain image when nothing under that child fills,
    // so its result is tested again before it is accepted.
    for (crown::Entity* child : bar.children())
        if (crown::UiImage* fill = fillOf(*child); fill && fill->fillMethod != crown::UiFillMethod::none) return fill;
    return bar.get<crown::UiImage>();
}

// An entity anywhere below `parent` by name, however deep the panel's layout nests it.
crown::Entity* findBelow(const crown::Entity& parent, std::string_view name) {
    // Depth first, a child before its own subtree, and the first match wins; `parent` itself is
    // not compared.
    for (crown::Entity* child : parent.children()) {
        if (child->name() == name) return child;
        if (crown::Entity* found = findBelow(*child, name)) return found;
    }
    return nullptr;
}

// Looks at the entity's own switch and not at its parents', and an empty reference counts as not
// shown.
bool shown(const crown::Ref<crown::Entity>& e) {
    return e && e->activeSelf();
}

void show(const crown::Ref<crown::Entity>& e, bool on) {
    if (e) e->setActive(on);
}

// The level number of a battle-ground scene name ("scene4" is 4), or 0 for any other scene.
int levelOfScene(std::string_view scene) {
    // The rest of the name must be a plain number: "scene04" fails on the leading zero, "scene4b"
    // because the parse stops before the "b", and "scene18" parses but lies above lastLevel. All
    // of them give 0, which showVictory takes as no level to record.
    if (!scene.starts_with(levelScenePrefix)) return 0;
    std::string_view digits = scene.substr(levelScenePrefix.size());
    if (digits.empty() || digits.front() == '0') return 0;
    int level = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), level);
    if (error != std::errc{} || end != digits.data() + digits.size()) return 0;
    return level >= firstLevel && level <= lastLevel ? level : 0;
}

// Whole units of a strength, the fraction cut off.
std::string wholeText(float strength) {
    // A strength of 0.4 therefore reads "0" on screen while judgeDefeat, which tests the uncut
    // number, still lets the side fight on.
    return std::to_string(static_cast<long long>(std::trunc(strength)));
}

// Parts at or below zero lives are left out, so overkill on one part takes nothing from the
// others: lives of 100, 40 and -15 give 140, not 125. The caller lends `scratch` so that its
// storage is used again on the next tick.
float livingLivesOf(crown::World& world, std::string_view tag, std::vector<crown::Entity*>& scratch) {
    float sum = 0;
    world.findAllWithTag(tag, scratch);
    for (crown::Entity* e : scratch)
        if (const Castle* part = e->get<Castle>(); part && part->lives > 0) sum += part->lives;
    return sum;
}

}  // namespace

// The registered names are strings of their own: renaming a member in C++ leaves the name here as
// it was, and whatever binds by that name depends on it staying the same.
void Manager::declare(crown::ClassBuilder<Manager>& b) {
    b.field("destroyCastle", &Manager::destroyCastle)
        .field("killEnemies", &Manager::killEnemies)
        .field("timeSeconds", &Manager::timeSeconds)
        .field("menuTapSfx", &Manager::menuTapSfx)
        .field("fadespeed", &Manager::fadespeed)
        .field("Minimap", &Manager::Minimap)
        .field("minimapZoomSlider", &Manager::minimapZoomSlider)
        .field("fading", &Manager::fading)
        .method("startGame", &Manager::startGame)
        .method("openMissionPanel", &Manager::openMissionPanel)
        .method("surrender", &Manager::surrender)
        .method("endGame", &Manager::endGame)
        .method("restart", &Manager::restart)
        .method("showHideUnits", &Manager::showHideUnits)
        .method("showHideMinimap", &Manager::showHideMinimap)
        .method("setMinimapSize", &Manager::setMinimapSize)
        .method("playSfx", &Manager::playSfx)
        .method("GetCastleStrength", &Manager::GetCastleStrength);
}

// Searches hidden entities too, since most of these panels spend part of the match switched off. A
// name the scene lacks leaves its reference empty, and the later uses test for that.
void Manager::awake() {
    crown::World& w = world();
    characterButtons = w.findEvenHidden("Character panel");
    showHideUnitsButton = w.findEvenHidden("Show/hide units");
    showHideMinimapButton = w.findEvenHidden("Show/hide minimap");
    unitsLabel = w.findEvenHidden("Amount of units label");
    playerCastleStrengthText = w.findEvenHidden("Player castle strength text");
    enemyCastleStrengthText = w.findEvenHidden("Enemy castle strength text");
    playerCastleStrengthBar = w.findEvenHidden("Player castle strength bar");
    enemyCastleStrengthBar = w.findEvenHidden("Enemy castle strength bar");
    crown::Entity* minimapCameraEntity = w.findEvenHidden("Minimap camera");
    miniMapCamera = minimapCameraEntity ? minimapCameraEntity->get<crown::Camera>() : nullptr;
    GameOverMenu = w.findEvenHidden("Game over panel");
    VictoryMenu = w.findEvenHidden("Victory panel");
    GamePanel = w.findEvenHidden("Game panel");
    missionPanel = w.findEvenHidden("Mission");
    // Static so that the phone controls can ask whether the panel is up; each level's manager
    // replaces the reference left by the level before.
    StartMenu = w.findEvenHidden("Start panel");
}

void Manager::start() {
    // Here the slider takes its value from the camera, so it starts at the zoom set in the scene;
    // setMinimapSize carries the value the other way.
    if (crown::UiSlider* zoom = minimapZoomSlider ? minimapZoomSlider->get<crown::UiSlider>() : nullptr;
        zoom && miniMapCamera)
        zoom->setValue(miniMapCamera->orthographicSize);
    // Holds the battle still behind the start panel until startGame sets the scale to 1.
    world().time.timeScale = 0;
    show(StartMenu, true);
    show(GameOverMenu, false);
    show(VictoryMenu, false);
    show(GamePanel, false);
    // These are static and would otherwise carry the last match's result into this one, opening a
    // result panel on the first tick.
    gameOver = false;
    victory = false;
    enemiesKilled = 0;
    // The sums must be fresh before they are copied: the copies are the full length of both
    // strength bars for the rest of the match.
    GetCastleStrength();
    playerCastleStrengthStart = playerCastleStrength;
    enemyCastleStrengthStart = enemyCastleStrength;
    if (missionPanel) setLabel(findBelow(*missionPanel, "Mission text"), missionText());
    show(missionPanel, false);
    time = 0;
    firstTick = true;
}

void Manager::update() {
    // Comes first because both judges below read the strengths it refreshes.
    showCastleStrength();
    // The first tick's frame ran at the time scale the scene loaded with, before the start panel stopped time:
    // none of it is play.
    if (!firstTick) time += world().time.deltaTime;
    firstTick = false;
    judgeDefeat();
    judgeVictory();
    // The test of the panel makes the opening happen once, though the flag stays raised: on the
    // next tick the panel is shown, so neither the ad nor the write to the store is repeated.
    if (gameOver && GameOverMenu && !shown(GameOverMenu)) showGameOver();
    if (victory && VictoryMenu && !shown(VictoryMenu)) showVictory();
    fadeStartPanel();
    showMinimapWhenFree();
    countUnits();
    // Comes last, so that the record is handed the state after this tick's judging.
    battlegroundRecord::note(*this);
}

// A castle mission takes the whole text, whatever kills or seconds are set beside it. Otherwise 10
// kills and 0 seconds give "Kill 10 enemies.", and 10 kills with 60 seconds give the text of two
// lines.
std::string Manager::missionText() const {
    const std::string kills = std::to_string(killEnemies);
    const std::string seconds = std::to_string(timeSeconds);
    if (destroyCastle) return "Destroy castle of the opponent";
    if (killEnemies <= 0 && timeSeconds <= 0) return "No mission";
    if (killEnemies <= 0) return "Battle at least " + seconds + " seconds.";
    if (timeSeconds <= 0) return "Kill " + kills + " enemies.";
    return "- Kill " + kills + " enemies. \n- Battle at least " + seconds + " seconds.";
}

// Both sums borrow the same scratch vector, one after the other; nothing may keep its contents
// between calls.
void Manager::GetCastleStrength() {
    enemyCastleStrength = livingLivesOf(world(), "Enemy Castle", castleParts);
    playerCastleStrength = livingLivesOf(world(), "Player Castle", castleParts);
}

void Manager::showCastleStrength() {
    GetCastleStrength();
    setLabel(playerCastleStrengthText, wholeText(playerCastleStrength));
    setLabel(enemyCastleStrengthText, wholeText(enemyCastleStrength));
    fillBar(playerCastleStrengthBar, playerCastleStrength, playerCastleStrengthStart);
    fillBar(enemyCastleStrengthBar, enemyCastleStrength, enemyCastleStrengthStart);
}

// A side that had no castle at the start shows an empty bar rather than a fill that is not a number.
void Manager::fillBar(const crown::Ref<crown::Entity>& bar, float strength, float startStrength) {
    // A strength of 150 against 200 at the start fills the bar to 0.75.
    crown::UiImage* image = bar ? fillOf(*bar) : nullptr;
    if (!image) return;
    image->fillAmount = startStrength > 0 ? strength / startStrength : 0;
}

// A sum of zero is a defeat whatever the cause, so a level needs at least one living part tagged
// "Player Castle", or its first tick ends the match.
void Manager::judgeDefeat() {
    if (playerCastleStrength > 0) return;
    world().time.timeScale = 0;
    gameOver = true;
}

// The time and kill rules hold whether or not the castle is to be destroyed too.
void Manager::judgeVictory() {
    // With a target of 0 the kill test holds from the start, which is why each rule below also
    // asks whether its target is set. For 10 kills and 60 seconds, 10 kills after 45 seconds do
    // not win yet; the first tick with time above 60 does. With no target and no castle to
    // destroy, none of the rules can hold.
    const bool castleDestroyed = destroyCastle && enemyCastleStrength <= 0;
    const bool killedEnough = enemiesKilled >= killEnemies;
    const bool foughtLongEnough = time > static_cast<float>(timeSeconds);
    const bool killAndTime = killEnemies > 0 && timeSeconds > 0 && killedEnough && foughtLongEnough;
    const bool timeOnly = killEnemies <= 0 && timeSeconds > 0 && foughtLongEnough;
    const bool killOnly = killEnemies > 0 && timeSeconds <= 0 && killedEnough;
    if (!castleDestroyed && !killAndTime && !timeOnly && !killOnly) return;
    world().time.timeScale = 0;
    victory = true;
}

void Manager::showGameOver() {
    show(GamePanel, false);
    show(GameOverMenu, true);
    ReklamScript::ShowReelAd();
}

void Manager::showVictory() {
    show(GamePanel, false);
    show(VictoryMenu, true);
    currentLevel = world().activeSceneName();
    // A scene outside the numbered levels gives 0 and leaves the store untouched.
    if (int level = levelOfScene(currentLevel))
        progressKeys::write(world().prefs(), progressKeys::savedLevel(level), 1);
    ReklamScript::ShowReelAd();
}

// The fade runs on scaled time, so it needs the time scale startGame sets. From alpha 1, a
// fadespeed of 0.5 takes two seconds. Without a start panel or a canvas group there is nothing to
// fade, and the game panel opens on the same tick.
void Manager::fadeStartPanel() {
    if (!fading) return;
    crown::UiCanvasGroup* group = StartMenu ? StartMenu->get<crown::UiCanvasGroup>() : nullptr;
    if (group && group->alpha > 0) group->alpha -= world().time.deltaTime * fadespeed;
    if (group && group->alpha > 0) return;
    fading = false;
    show(StartMenu, false);
    show(GamePanel, true);
}

// The minimap would cover the panels that lie over the match.
void Manager::showMinimapWhenFree() {
    if (!Minimap) return;
    // The player's wish in showMinimap is kept apart from what is visible, so the minimap comes
    // back by itself once the covering panel closes.
    const bool free = !shown(StartMenu) && !Settings::menuShown() && !shown(GameOverMenu) && !shown(VictoryMenu);
    Minimap->setActive(showMinimap && free);
}

void Manager::countUnits() {
    crown::UiText* label = labelOf(unitsLabel);
    if (!label) return;
    world().findAllWithTag("Knight", units);
    size_t selected = 0;
    for (crown::Entity* e : units)
        if (const Character* c = e->get<Character>(); c && c->selected) ++selected;
    // The count is kept here because the next search refills the same vector with the enemies.
    const size_t knights = units.size();
    world().findAllWithTag("Enemy", units);
    unitCountText.assign("Player Units: ");
    unitCountText.append(std::to_string(knights));
    unitCountText.append("  |  Enemy Units: ");
    unitCountText.append(std::to_string(units.size()));
    unitCountText.append("  |  Selected Units: ");
    unitCountText.append(std::to_string(selected));
    if (label->text != unitCountText) label->text = unitCountText;
}

// Time must run before the fade can progress, and the start panel stays up until fadeStartPanel
// has finished with it.
void Manager::startGame() {
    playSfx(menuTapSfx);
    world().time.timeScale = 1;
    fading = true;
    if (CharacterManager* deployment = entity().get<CharacterManager>()) deployment->addCharacterButtons();
}

void Manager::openMissionPanel() {
    show(missionPanel, true);
}

// Raises the same flag as a lost castle; the next update finds it and opens the panel.
void Manager::surrender() {
    world().time.timeScale = 0;
    gameOver = true;
}

void Manager::endGame() {
    world().loadScene(levelSelectScene);
}

void Manager::restart() {
    world().loadScene(world().activeSceneName());
}

// The label names what the next press does: "-" while the panel is open, "+" while it is hidden.
void Manager::showHideUnits() {
    if (!characterButtons) return;
    characterButtons->setActive(!characterButtons->activeSelf());
    setLabel(showHideUnitsButton, characterButtons->activeSelf() ? "-" : "+");
}

// Changes the wish and the label; showMinimapWhenFree switches the entity itself on the next tick.
void Manager::showHideMinimap() {
    showMinimap = !showMinimap;
    setLabel(showHideMinimapButton, showMinimap ? "-" : "+");
}

void Manager::setMinimapSize() {
    crown::UiSlider* zoom = minimapZoomSlider ? minimapZoomSlider->get<crown::UiSlider>() : nullptr;
    if (zoom && miniMapCamera) miniMapCamera->orthographicSize = zoom->value;
}

// While the source is still playing, the clip is exchanged but play is not called, so quick taps
// do not restart a sound.
void Manager::playSfx(std::string clip) {
    crown::AudioSource* source = entity().get<crown::AudioSource>();
    if (!source) return;
    source->clip = std::move(clip);
    if (!source->isPlaying()) source->play();
}
