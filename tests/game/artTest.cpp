// The game's generated textures: every name the assets use exists, every image comes out at its declared
// size with something in it, base discs show their side, kind and walls, and the heading sheets turn
// their sprite to each frame's heading without spilling into the next frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "assetNames.h"
#include "campaign/troopMover.h"
#include "crownBuildPaths.h"
#include "game/art/baseArt.h"
#include "game/art/columnArt.h"
#include "game/art/gameArt.h"

namespace crown {
namespace {

// Checks generated textures by reading their pixels back. Registration runs once for the suite,
// after which tests look images up by name in the shared TextureLibrary or call a recipe directly.
// Disc tests compare pixels with a table of side colours. Sheet tests cut a sheet into cells and
// compare what they hold with the heading functions in art and troopMover, so a change to the
// frame layout or to the yaw rounding must be made on both sides. Thresholds leave room for soft
// edges and resampling, so these tests don't pin exact pixels.
struct Pixel {
    float r, g, b, a;
};

// Rows are stored one after another, four bytes a pixel: in an image 256 wide, x 3 and y 2 start
// at byte (2 * 256 + 3) * 4 = 2060. Nothing checks the range, so callers must keep x and y inside
// the image.
Pixel pixelAt(const Image& img, int x, int y) {
    const uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

class ArtTest : public ::testing::Test {
protected:
    // GoogleTest calls this once before the suite's first test, so the lookups by name below
    // depend on it.
    static void SetUpTestSuite() { registerGameArt(); }

    // A missing name throws instead of returning null, which ends that test with the name in the
    // message and spares callers a null check.
    static const Image& texture(const std::string& name) {
        const Image* img = TextureLibrary::instance().get(name);
        if (!img) throw std::runtime_error("no texture named " + name);
        return *img;
    }
};

TEST_F(ArtTest, EveryTextureTheAssetsNameIsRegistered) {
    const test::AssetNames names = test::scanAssetNames(CROWN_SOURCE_ASSETS);
    // Without a minimum, a scan that found nothing would let the loop below pass without checking
    // a single name.
    ASSERT_GT(names.textures.size(), 30u) << "the scan found hardly any texture names; is it reading the assets?";
    for (const auto& [name, file] : names.textures)
        EXPECT_TRUE(TextureLibrary::instance().has(name))
            << "\"" << name << "\" is used in " << file << " but nothing draws it";
}

TEST_F(ArtTest, EveryTextureHasItsDeclaredSizeAndSomethingInIt) {
    for (const TextureRecipe& recipe : gameTextureRecipes()) {
        SCOPED_TRACE(recipe.name);
        const Image& img = texture(recipe.name);
        ASSERT_EQ(img.width, recipe.width);
        ASSERT_EQ(img.height, recipe.height);
        ASSERT_EQ(img.rgba.size(), static_cast<size_t>(img.width) * img.height * 4);
        size_t seen = 0;
        // Starts at 3 and steps by 4 to visit alpha bytes alone; an alpha of 8 or less out of 255
        // counts as empty.
        for (size_t i = 3; i < img.rgba.size(); i += 4) seen += img.rgba[i] > 8;
        EXPECT_GT(seen, img.rgba.size() / 4 / 50) << "less than 2% of the image shows";
    }
}

TEST_F(ArtTest, DrawingIsRepeatable) {
    for (const char* name : {"base_enemy_aerial_f2", "cloud", "troop_ground_sheet", "button_wood"}) {
        const auto& recipes = gameTextureRecipes();
        auto it = std::find_if(recipes.begin(), recipes.end(), [&](const TextureRecipe& r) { return r.name == name; });
        ASSERT_NE(it, recipes.end()) << name;
        // Calls the recipe twice rather than asking the library, so two separate drawings are
        // compared byte for byte.
        EXPECT_EQ(it->make().rgba, it->make().rgba) << name;
    }
}

struct SideCase {
    art::Side side;
    float r, g, b;
};
// The closest two colours, enemy and outlander, are about 0.42 apart. A centre within 0.08 of its
// own colour therefore stays at least 0.33 from the others, which leaves room for the 0.3 limit in
// the centre test.
constexpr std::array<SideCase, 4> sides{{{art::Side::neutral, 0.62f, 0.62f, 0.62f},
                                         {art::Side::player, 0.2f, 0.5f, 1.0f},
                                         {art::Side::enemy, 0.86f, 0.16f, 0.14f},
                                         {art::Side::outlander, 0.98f, 0.56f, 0.12f}}};

// Must follow the registered naming pattern, as in base_enemy_aerial_f2; a mismatch makes
// texture() throw.
std::string discName(art::Side side, art::BaseKind kind, int fortification) {
    return std::string("base_") + art::sideWord(side) + "_" + art::kindWord(kind) + "_f" +
           std::to_string(fortification);
}

// Straight-line distance in RGB; alpha is left out, so the centre test checks opacity separately.
float distance(Pixel p, const SideCase& s) {
    return std::sqrt((p.r - s.r) * (p.r - s.r) + (p.g - s.g) * (p.g - s.g) + (p.b - s.b) * (p.b - s.b));
}

TEST_F(ArtTest, BaseDiscCentreIsItsSideColour) {
    for (const SideCase& own : sides)
        for (art::BaseKind kind : {art::BaseKind::ground, art::BaseKind::aerial})
            for (int f = 1; f <= 3; ++f) {
                const std::string name = discName(own.side, kind, f);
                SCOPED_TRACE(name);
                const Image& img = texture(name);
                const Pixel centre = pixelAt(img, img.width / 2, img.height / 2);
                EXPECT_FLOAT_EQ(centre.a, 1.0f);
                EXPECT_LT(distance(centre, own), 0.08f);
                for (const SideCase& other : sides) {
                    if (other.side == own.side) continue;
                    EXPECT_GT(distance(centre, other), 0.3f) << art::sideWord(other.side);
                }
            }
}

// Pixels clearly lighter than the disc's own colour: the stone of its walls and its emblem.
size_t lightPixels(const Image& img, const SideCase& side) {
    // Brightness is a weighted sum in which green counts most. For the enemy colour it is about
    // 0.37, so a pixel must exceed about 0.49 to count as light.
    const float own = 0.3f * side.r + 0.59f * side.g + 0.11f * side.b;
    size_t n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            Pixel p = pixelAt(img, x, y);
            // The alpha limit keeps soft edges and translucent pixels out of the count.
            if (p.a > 0.9f && 0.3f * p.r + 0.59f * p.g + 0.11f * p.b > own + 0.12f) ++n;
        }
    return n;
}

TEST_F(ArtTest, MoreFortificationShowsMoreWall) {
    for (const SideCase& side : sides)
        for (art::BaseKind kind : {art::BaseKind::ground, art::BaseKind::aerial}) {
            SCOPED_TRACE(discName(side.side, kind, 1));
            size_t one = lightPixels(texture(discName(side.side, kind, 1)), side);
            size_t two = lightPixels(texture(discName(side.side, kind, 2)), side);
            size_t three = lightPixels(texture(discName(side.side, kind, 3)), side);
            // Growth is relative, in whole numbers: 300 light pixels at level 1 demand more than
            // 400 at level 2, and 400 there demand more than 480 at level 3. Light emblem pixels
            // are part of each total.
            EXPECT_GT(two, one + one / 3);
            EXPECT_GT(three, two + two / 5);
        }
}

TEST_F(ArtTest, GroundAndAerialDiscsDifferOnlyInTheirEmblem) {
    for (const SideCase& side : sides) {
        const Image& ground = texture(discName(side.side, art::BaseKind::ground, 2));
        const Image& aerial = texture(discName(side.side, art::BaseKind::aerial, 2));
        size_t differ = 0, differBelowEmblem = 0;
        for (int y = 0; y < ground.height; ++y)
            for (int x = 0; x < ground.width; ++x) {
                Pixel a = pixelAt(ground, x, y), b = pixelAt(aerial, x, y);
                // Small differences, under 0.3 summed over the three channels, are ignored; alpha
                // isn't compared.
                if (std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) < 0.3f) continue;
                ++differ;
                // y grows downwards, so this is the lower half of the disc, where the two kinds
                // must match. The emblem may therefore only differ in the upper half or on the
                // middle row.
                if (y > ground.height / 2) ++differBelowEmblem;
            }
        EXPECT_GT(differ, 200u) << art::sideWord(side.side) << ": the two kinds look the same";
        EXPECT_EQ(differBelowEmblem, 0u) << art::sideWord(side.side) << ": the kinds differ away from the emblem";
    }
}

// ---- Heading sheets ----------------------------------------------------------------------------------------

struct Cell {
    int x0, y0, x1, y1;  // x1, y1 excluded
    float cx() const { return (x0 + x1) / 2.0f; }
    float cy() const { return (y0 + y1) / 2.0f; }
};

// The cell size may be fractional, so edges are rounded from the exact position instead of adding
// up a rounded width. A 100-pixel sheet in 3 columns would get edges 0, 33, 67 and 100: neighbours
// share an edge, with no gap or overlap. Rows use the same size, as the sheet is square.
Cell cellOf(int frame) {
    const float size = static_cast<float>(art::headingSheetSize) / art::headingSheetColumns;
    int col = frame % art::headingSheetColumns, row = frame / art::headingSheetColumns;
    return {static_cast<int>(std::round(col * size)), static_cast<int>(std::round(row * size)),
            static_cast<int>(std::round((col + 1) * size)), static_cast<int>(std::round((row + 1) * size))};
}

constexpr float bodyAlpha = 0.6f;  // above any shadow, which stays below half opacity

TEST_F(ArtTest, EachFrameStandsForTheYawsTheColumnsPickItFor) {
    for (int k = 0; k < art::headingFrames; ++k) {
        EXPECT_EQ(troopMover::frameForYaw(art::headingOfFrame(k), art::headingFrames), k) << "frame " << k;
        // Its yaws run from 5 degrees either side of its heading.
        EXPECT_EQ(troopMover::frameForYaw(std::fmod(art::headingOfFrame(k) + 4.9f, 360.0f), art::headingFrames), k);
        // Adding 355.1 is the same as subtracting 4.9 but keeps the value positive, since fmod
        // keeps the sign of its input: heading 10 gives 365.1, then 5.1.
        EXPECT_EQ(troopMover::frameForYaw(std::fmod(art::headingOfFrame(k) + 355.1f, 360.0f), art::headingFrames), k);
    }
}

TEST_F(ArtTest, HeadingFramesAreFilledAndKeepToTheirCells) {
    for (const char* name : {"troop_ground_sheet", "troop_aerial_sheet"}) {
        const Image& sheet = texture(name);
        for (int k = 0; k < art::headingFrames; ++k) {
            SCOPED_TRACE(std::string(name) + " frame " + std::to_string(k));
            const Cell c = cellOf(k);
            size_t body = 0, border = 0;
            for (int y = c.y0; y < c.y1; ++y)
                for (int x = c.x0; x < c.x1; ++x) {
                    float a = pixelAt(sheet, x, y).a;
                    body += a > bodyAlpha;
                    // Marks a band two pixels wide inside the cell. Any alpha above zero there
                    // fails the test, faint shadow included, because it could bleed into the
                    // neighbouring frame.
                    bool nearEdge = x < c.x0 + 2 || y < c.y0 + 2 || x >= c.x1 - 2 || y >= c.y1 - 2;
                    border += nearEdge && a > 0;
                }
            EXPECT_GT(body, static_cast<size_t>((c.x1 - c.x0) * (c.y1 - c.y0) / 12));
            EXPECT_EQ(border, 0u);
        }
    }
}

// The long axis of a frame's body, in degrees clockwise from up, modulo 180.
float longAxisOf(const Image& sheet, int frame) {
    // The first pass sums the body's offsets to find its centre of mass, the second sums squared
    // offsets around that centre. The order matters, as the second pass divides by the finished
    // count. With no body pixels the division is never reached and the result is 90.
    const Cell c = cellOf(frame);
    double n = 0, sxx = 0, syy = 0, sxy = 0, mx = 0, my = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int y = c.y0; y < c.y1; ++y)
            for (int x = c.x0; x < c.x1; ++x) {
                if (pixelAt(sheet, x, y).a <= bodyAlpha) continue;
                double dx = x + 0.5 - c.cx(), dy = y + 0.5 - c.cy();
                if (pass == 0) {
                    n += 1;
                    mx += dx;
                    my += dy;
                } else {
                    dx -= mx / n;
                    dy -= my / n;
                    sxx += dx * dx;
                    syy += dy * dy;
                    sxy += dx * dy;
                }
            }
    // Angle of the main axis in image terms (x right, y down), then as a heading (clockwise from up).
    double theta = 0.5 * std::atan2(2 * sxy, sxx - syy);
    // The quarter turn changes the zero direction from right to up. An upright body has theta 90,
    // giving 180, which wraps to 0; a level one has theta 0 and gives 90.
    double heading = theta * 180 / 3.14159265358979 + 90;
    return static_cast<float>(std::fmod(heading + 360, 180));
}

// Axes repeat every 180 degrees, so 179 and 1 are 2 apart: 178 + 540 leaves 178 after the modulo,
// and the smaller of 178 and 2 is taken. Adding 540 keeps the input to fmod positive for the
// angles passed here.
float axisError(float a, float b) {
    float d = std::fabs(std::fmod(a - b + 540.0f, 180.0f) - 0.0f);
    return std::min(d, 180 - d);
}

TEST_F(ArtTest, HeadingFramesPointTheSpriteAlongTheirHeading) {
    for (const char* name : {"troop_ground_sheet", "troop_aerial_sheet"}) {
        const Image& sheet = texture(name);
        // An axis has no front or back, so headings 30 and 210 both expect 30; a sprite drawn back
        // to front would pass here.
        for (int k = 0; k < art::headingFrames; ++k)
            EXPECT_LT(axisError(longAxisOf(sheet, k), std::fmod(art::headingOfFrame(k), 180.0f)), 4.0f)
                << name << " frame " << k;
    }
}

TEST_F(ArtTest, EveryFrameIsTheFirstTurnedByItsHeading) {
    for (const char* name : {"troop_ground_sheet", "troop_aerial_sheet"}) {
        const Image& sheet = texture(name);
        const Cell first = cellOf(0);
        // Frame 0 is the reference, so comparing starts at 1.
        for (int k = 1; k < art::headingFrames; ++k) {
            const Cell c = cellOf(k);
            const double turn = (art::headingOfFrame(k) - art::headingOfFrame(0)) * 3.14159265358979 / 180;
            const double cs = std::cos(turn), sn = std::sin(turn);
            size_t both = 0, either = 0;
            for (int y = c.y0; y < c.y1; ++y)
                for (int x = c.x0; x < c.x1; ++x) {
                    double dx = x + 0.5 - c.cx(), dy = y + 0.5 - c.cy();
                    // Back to frame 0: turn anticlockwise by the difference in heading.
                    int fx = static_cast<int>(std::floor(first.cx() + dx * cs + dy * sn));
                    // With a turn of 90 degrees, a pixel 10 to the right of the centre maps to 10
                    // above it in frame 0.
                    int fy = static_cast<int>(std::floor(first.cy() - dx * sn + dy * cs));
                    bool here = pixelAt(sheet, x, y).a > bodyAlpha;
                    // The bounds come first so that a corner turned out of frame 0 counts as
                    // empty, instead of reading a neighbouring frame or outside the image.
                    bool there = fx >= first.x0 && fx < first.x1 && fy >= first.y0 && fy < first.y1 &&
                                 pixelAt(sheet, fx, fy).a > bodyAlpha;
                    both += here && there;
                    either += here || there;
                }
            // Shared body area over combined area: 900 shared of 1000 gives 0.9 and passes. If
            // both frames were empty, 0 / 0 is NaN, which fails the comparison.
            EXPECT_GT(static_cast<double>(both) / static_cast<double>(either), 0.85) << name << " frame " << k;
        }
    }
}

}  // namespace
}  // namespace crown
