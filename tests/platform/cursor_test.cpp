// The mouse cursor the game asks for: a texture with its hot spot, or the system pointer; headless runs keep
// it for tests, and the window rebuilds its pointer only when the look really changed.
#include <gtest/gtest.h>

#include <string>

#include "../ads/adTestSupport.h"
#include "platform/core/world.h"
#include "platform/scene/assets.h"

namespace crown {
namespace {

// The order matters: the assets read from the folder and the world uses the assets, so each is
// built after what it needs and destroyed before it.
struct CursorWorld {
    test::AdAssetsFolder folder;
    Assets assets{folder.root()};
    World world{assets};
};

TEST(Cursor, StartsAsTheSystemPointer) {
    CursorWorld w;
    EXPECT_TRUE(w.world.cursor().isSystem());
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(w.world.cursor().hotSpot, (Vec2{0, 0}));
    EXPECT_EQ(w.world.cursorChanges(), 0u);
}

TEST(Cursor, KeepsTextureAndHotSpotAndCountsOnlyRealChanges) {
    CursorWorld w;
    struct Step {
        const char* what;
        std::string texture;  // empty: reset
        Vec2 hotSpot;
        // The running total after the step, not its own share. All rows act on one world, so their
        // order matters.
        uint64_t changes;
    };
    const Step steps[] = {
        {"a texture", "deploy_cursor", {4, 6}, 1},
        {"the same again", "deploy_cursor", {4, 6}, 1},
        {"another hot spot", "deploy_cursor", {16, 16}, 2},
        {"another texture", "select_cursor", {16, 16}, 3},
        {"the system pointer", "", {}, 4},
        {"the system pointer again", "", {}, 4},
        {"the system pointer with a hot spot", "", {9, 9}, 4},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // The last row has no texture but a hot spot of (9, 9), so it goes through setCursor. It
        // must still end as the plain system pointer with a zero hot spot, leaving the total at 4.
        if (s.texture.empty() && s.hotSpot == Vec2{})
            w.world.resetCursor();
        else
            w.world.setCursor(s.texture, s.hotSpot);
        EXPECT_EQ(w.world.cursor().texture, s.texture);
        EXPECT_EQ(w.world.cursor().isSystem(), s.texture.empty());
        EXPECT_EQ(w.world.cursor().hotSpot, s.texture.empty() ? Vec2{} : s.hotSpot);
        EXPECT_EQ(w.world.cursorChanges(), s.changes);
    }
}

TEST(Cursor, StaysAcrossFramesAndSceneLoads) {
    CursorWorld w;
    std::string error;
    ASSERT_TRUE(w.world.loadSceneNow("adsPlain", error)) << error;
    w.world.setCursor("deploy_cursor", {3, 5});
    // This load is carried out during the frames below, unlike loadSceneNow. The two recorded
    // scene changes prove that it happened; otherwise an unchanged cursor would show nothing.
    ASSERT_TRUE(w.world.loadScene("adsPlain"));
    for (int i = 0; i < 3; ++i) w.world.runFrame(test::adFrameSeconds);
    ASSERT_EQ(w.world.sceneChanges().size(), 2u) << "the scene was loaded again";
    EXPECT_EQ(w.world.cursor(), (MouseCursor{"deploy_cursor", {3, 5}}));
    EXPECT_EQ(w.world.cursorChanges(), 1u);
}

}  // namespace
}  // namespace crown
