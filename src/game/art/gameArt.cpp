/*
 * Builds one table that ties each texture's name and size to the function that draws it, and hands
 * the whole table to the texture library. The table is made once, on the first request, and then
 * shared by everyone who asks. Registration walks it, gives the library each name, generator and
 * cache key, and then registers the soldier rigs and castle models. Drawing does not happen here:
 * the recipes only hold callable generators. A new texture therefore needs just one more entry,
 * with a name no other entry uses.
 */
#include "game/art/gameArt.h"

#include <utility>

#include "game/art/baseArt.h"
#include "game/art/castleModels.h"
#include "game/art/columnArt.h"
#include "game/art/cursorArt.h"
#include "game/art/effectArt.h"
#include "game/art/fieldArt.h"
#include "game/art/interfaceArt.h"
#include "game/art/menuArt.h"
#include "game/art/phoneArt.h"
#include "game/art/settingsArt.h"
#include "game/art/shopArt.h"
#include "game/art/soldierArt.h"
#include "platform/cache/diskCache.h"

namespace crown {
namespace {

using namespace art;

// Images of a single colour look the same at any size, so a few pixels are enough.
constexpr int plainSize = 4;
// Part of every texture's cache key: raise it whenever any drawing changes, so that art kept from an earlier
// drawing is drawn anew. (Another build of the program never trusts the cache anyway.)
constexpr uint64_t artVersion = 1;

// A recipe for art drawn to a size: the size is written once and handed to the drawing.
template <class Make>
void addSized(std::vector<TextureRecipe>& r, std::string name, int width, int height, Make make) {
    // The lambda copies the size and the maker because it runs long after this call has returned;
    // references to the parameters would dangle.
    r.push_back({std::move(name), width, height, [=] { return make(width, height); }});
}

// The width and height in an entry must match what its generator really draws, since they are
// written separately here; sharing the art headers' constants keeps them together. Four sides, two
// kinds and three fortifications make 24 base discs, and their loop variables are captured by
// value so that each generator keeps its own.
std::vector<TextureRecipe> buildRecipes() {
    std::vector<TextureRecipe> r;
    // Base discs: base_<side>_<kind>_f<fortification>.
    for (Side side : {Side::neutral, Side::player, Side::enemy, Side::outlander})
        for (BaseKind kind : {BaseKind::ground, BaseKind::aerial})
            for (int f = 1; f <= 3; ++f)
                r.push_back({std::string("base_") + sideWord(side) + "_" + kindWord(kind) + "_f" + std::to_string(f),
                             baseDiscSize, baseDiscSize, [=] { return makeBaseDisc(side, kind, f); }});
    // Both sheets have one size and layout and differ only in the kind captured by the generator.
    r.push_back({"troop_ground_sheet", headingSheetSize, headingSheetSize,
                 [] { return makeHeadingSheet(ColumnKind::ground); }});
    r.push_back({"troop_aerial_sheet", headingSheetSize, headingSheetSize,
                 [] { return makeHeadingSheet(ColumnKind::aerial); }});

    // Generators that take no arguments go into the table directly, with no lambda around them.
    r.push_back({"campaign_ground", fieldWidth, fieldHeight, makeCampaignGround});
    r.push_back({"cloud", cloudWidth, cloudHeight, makeCloud});
    r.push_back({"selection_ring", ringSize, ringSize, makeSelectionRing});
    r.push_back({"wave_circle", ringSize, ringSize, makeWaveMarker});
    r.push_back({"selected_unit_bubble", bubbleSize, bubbleSize, makeUnitBubble});
    r.push_back({"capture_flash", flashSize, flashSize, makeCaptureFlash});
    r.push_back({"explosion", flashSize, flashSize, makeExplosion});
    r.push_back({"explosion_sheet", explosionSheetSize, explosionSheetSize, makeExplosionSheet});
    r.push_back({"particle", particleSize, particleSize, makeParticle});
    r.push_back({"spark", particleSize, particleSize, makeSpark});
    r.push_back({"smoke", smokeSize, smokeSize, makeSmokePuff});
    r.push_back({"cursor_deploy", cursorSize, cursorSize, makeDeployCursor});
    r.push_back({"cursor_select", cursorSize, cursorSize, makeSelectCursor});
    // The phone controls of the battle ground.
    for (auto [name, way] :
         {std::pair{"phone_arrow_up", ArrowWay::up}, std::pair{"phone_arrow_down", ArrowWay::down},
          std::pair{"phone_arrow_left", ArrowWay::left}, std::pair{"phone_arrow_right", ArrowWay::right}})
        r.push_back({name, phoneButtonSize, phoneButtonSize, [arrow = way] { return makeCameraArrow(arrow); }});
    r.push_back({"phone_deploy_units", phoneButtonSize, phoneButtonSize, makeDeployUnits});
    r.push_back({"phone_select_units", phoneButtonSize, phoneButtonSize, makeSelectUnits});
    r.push_back({"phone_move_units", phoneButtonSize, phoneButtonSize, makeMoveUnits});

    // Buttons, each drawn at the shape of the button that wears it.
    struct ButtonSize {
        const char* name;
        ButtonLook look;
        int width, height;
    };
    // The shape also decides the nails: 512 by 204 is wider than 1.6 times its height and gets one
    // at each end, while 320 by 288 gets four in the corners. Frame and corner sizes follow the
    // height, so a new height changes those as well.
    static constexpr ButtonSize buttons[] = {
        {"button", ButtonLook::wood, 512, 204},
        {"button_pressed", ButtonLook::pressed, 512, 204},
        {"button_parchment", ButtonLook::parchment, 512, 204},
        {"button_wood", ButtonLook::wood, 512, 176},
        {"button_small", ButtonLook::wood, 256, 128},
        {"button_level", ButtonLook::wood, 320, 288},
    };
    // The look is copied into the generator, while addSized supplies the width and height when it
    // is called.
    for (const ButtonSize& b : buttons)
        addSized(r, b.name, b.width, b.height, [look = b.look](int w, int h) { return makeButton(look, w, h); });
    addSized(r, "button_back", 512, 184, makeBackButton);
    addSized(r, "panel_background", 1024, 384, makeMenuBackground);
    addSized(r, "panel_title", 1024, 298, makeTitleBanner);
    // A square drawing needs one size only, so the second argument is dropped.
    addSized(r, "panel_spinner", 256, 256, [](int size, int) { return makeSpinner(size); });
    // The same size as button_level; change the two together if the cover is to keep the button's
    // proportions.
    addSized(r, "panel_locked", 320, 288, makeLockedCover);
    addSized(r, "panel_gold_badge", 256, 256, [](int size, int) { return makeGoldSeal(size); });
    r.push_back({"panel_wide", widePanelWidth, widePanelHeight, makeWidePanel});
    r.push_back({"results_panel", resultsPanelWidth, resultsPanelHeight, makeResultsPanel});
    r.push_back({"icon_gear", gearIconSize, gearIconSize, makeGearIcon});
    r.push_back({"badge_gold", badgeSize, badgeSize, [] { return makeBadge(BadgeMetal::gold); }});
    r.push_back({"badge_silver", badgeSize, badgeSize, [] { return makeBadge(BadgeMetal::silver); }});
    // The rank number becomes part of the name, so the names run from rank_0 to rank_ followed by
    // rankCount - 1.
    for (int rank = 0; rank < rankCount; ++rank)
        r.push_back({"rank_" + std::to_string(rank), rankSize, rankSize, [rank] { return makeRankShield(rank); }});
    r.push_back({"xp_bar", barWidth, barHeight, makeExperienceBar});
    r.push_back({"scan_line", barWidth, barHeight, makeScanLine});
    for (UnitKind kind : unitKinds)
        r.push_back({"unit_" + std::string(unitKindWord(kind)), portraitWidth, portraitHeight,
                     [kind] { return makeUnitPortrait(kind); }});
    r.push_back({"gem", gemSize, gemSize, makeGem});

    // Plain images: the fade plane and anything drawn in its material colour alone.
    for (const char* plain : {"fade_plane", "white"})
        addSized(r, plain, plainSize, plainSize, [](int w, int h) { return solidImage(w, h, white); });
    return r;
}

}  // namespace

// The static local is built on the first call, safely even if threads race for it, and the
// reference stays valid until the program shuts down.
const std::vector<TextureRecipe>& gameTextureRecipes() {
    static const std::vector<TextureRecipe> recipes = buildRecipes();
    return recipes;
}

uint64_t textureCacheKey(const TextureRecipe& recipe) {
    // The name says what is drawn (side, kind, walls, look); the size says at how many pixels.
    uint64_t key = hashText(recipe.name, artVersion);
    key = hashNumber(static_cast<uint64_t>(recipe.width), key);
    return hashNumber(static_cast<uint64_t>(recipe.height), key);
}

void registerGameArt() {
    TextureLibrary& library = TextureLibrary::instance();
    // The loop goes over the static table, so the recipes outlive the loop and no temporary is
    // involved.
    for (const TextureRecipe& recipe : gameTextureRecipes())
        library.add(recipe.name, recipe.make, textureCacheKey(recipe));
    registerSoldierRigs();
    registerCastleModels();
}

}  // namespace crown
