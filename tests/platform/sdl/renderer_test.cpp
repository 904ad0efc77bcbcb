// The window renderer drawing small scenes offscreen, read back pixel by pixel: mesh and texture conventions,
// sprite sheet tiles, blending and sorting, text, particles, spot lights and batching into few draw calls.
// Needs SDL's offscreen video driver with EGL; a machine where no context can be made fails these tests.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "platform/backend/sdl/glRenderer.h"
#include "platform/backend/sdl/glWindow.h"
#include "platform/core/entity.h"
#include "platform/core/platformComponents.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/render/textureLibrary.h"
#include "platform/scene/assets.h"
#include "platform/ui/uiComponents.h"

namespace crown {
namespace {

// Each test builds a small world, runs frames through a real renderer and checks chosen pixels or
// the renderer's counters for the last frame. The fixture attaches a fresh renderer to a fresh
// world for each test, while the window is shared by the whole process. Tests add a camera and
// things to look at, then call `drawFrames`, which copies the window's picture into `pixels`; `at`
// and `countNear` read that copy, so they show nothing newer than the last `drawFrames`. Positions
// are worked out from `side`: the orthographic view is 2 units over 96 pixels, so 48 pixels are
// one unit.
constexpr int side = 96;

// Plain ints rather than bytes, so that differences such as `p.r - c.r` can go negative and
// doubled channels do not wrap.
struct Rgb {
    int r, g, b;
};

// One offscreen window for the test process: made on first use, closed at exit.
GlWindow* offscreenWindow(std::string& error) {
    // Declared before the window because opening it writes the message here. Both are initialised
    // on the first call only, so a failed open is not tried again: later calls return null with
    // the same message.
    static std::string openError;
    static std::unique_ptr<GlWindow> window = GlWindow::open({{side, side}, true, false}, openError);
    error = openError;
    return window.get();
}

// `pixels` runs row by row from the top and must hold w * h entries, which is not checked here.
// The one `alpha` goes to every pixel.
Image flatImage(int w, int h, const std::vector<Rgb>& pixels, uint8_t alpha = 255) {
    Image img;
    img.width = w;
    img.height = h;
    for (const Rgb& p : pixels)
        img.rgba.insert(img.rgba.end(),
                        {static_cast<uint8_t>(p.r), static_cast<uint8_t>(p.g), static_cast<uint8_t>(p.b), alpha});
    return img;
}

// Holds what every test needs and the last picture read back. Googletest makes a new object for
// each test, so entities and settings of the world do not carry over, but textures added to
// `TextureLibrary::instance()` are not part of it.
class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerPlatformComponents();
        std::string error;
        window = offscreenWindow(error);
        // A fatal failure here leaves `SetUp` at once and the test body is not run, so the tests
        // can use `window` and `renderer` without checking them. `TearDown` still runs.
        ASSERT_NE(window, nullptr) << "no offscreen OpenGL context: " << error;
        renderer = GlRenderer::create(CROWN_SOURCE_ASSETS, error);
        ASSERT_NE(renderer, nullptr) << error;
        world.screen = {side, side};
        world.setRenderer(renderer.get());
        // Text is laid out with the measure of the same renderer that draws it, so this has to
        // follow the renderer's creation.
        world.ui().setTextMeasure(renderer->textMeasure());
    }
    // The renderer is declared after the world and so destroyed before it; detaching it here keeps
    // the world from holding a pointer to a dead renderer. It also runs after a failed `SetUp`,
    // when nothing may have been attached.
    void TearDown() override { world.setRenderer(nullptr); }

    // An orthographic camera seeing 2 x 2 world units: from above (screen up is +z) or from -z along +z.
    Camera& camera(bool fromAbove, Color background = Color::black()) {
        Entity* e = world.createEntity("Main Camera");
        e->setTag("MainCamera");
        e->setLocalPosition(fromAbove ? Vec3{0, 5, 0} : Vec3{0, 0, -5});
        if (fromAbove) e->setLocalRotation(Quat::euler(90, 0, 0));
        auto* c = e->add<Camera>();
        c->orthographic = true;
        // Half the height of the view in world units: 1 gives 2 units over 96 pixels. The pixel
        // positions in the tests depend on it.
        c->orthographicSize = 1;
        c->backgroundColor = background;
        return *c;
    }

    // The entity takes the shape's name, and the component is returned by reference so that a test
    // can change its material or sorting order between frames. An empty `texture` leaves the plain
    // colour.
    MeshRenderer& mesh(const std::string& shape, Vec3 at, Vec3 scale, Color color, std::string texture = {},
                       Quat turn = {}) {
        Entity* e = world.createEntity(shape);
        e->setLocalPosition(at);
        e->setLocalScale(scale);
        e->setLocalRotation(turn);
        auto* r = e->add<MeshRenderer>();
        r->mesh = shape;
        r->material.color = color;
        r->material.texture = std::move(texture);
        return *r;
    }

    // A quad lying on the ground facing up, filling the top-down view.
    MeshRenderer& groundQuad(float y, Color color, std::string texture = {}) {
        // The quad lies in its own xy plane, so the size goes into x and y, and the turn then lays
        // y along the ground's z. `y` is the height above the ground: the larger, the nearer to
        // the camera at 5.
        return mesh("quad", {0, y, 0}, {2, 2, 1}, color, std::move(texture), Quat::euler(90, 0, 0));
    }

    // Advances the world by a sixtieth of a second per frame, so 30 frames are half a second of
    // play. Only the last frame is read back; the read also sets `width` and `height`, which `at`
    // needs to find a row.
    void drawFrames(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.runFrame(1.0f / 60);
        pixels = window->readFrame(width, height);
    }

    // x, y in pixels from the top left.
    Rgb at(int x, int y) const {
        // Three bytes per pixel, rows from the top: in a 96 wide frame (48, 48) starts at byte (48
        // * 96 + 48) * 3 = 13968. The position must lie inside the frame, as there is no range
        // check.
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
    // Pixels of the frame close to `c`.
    int countNear(Rgb c, int tolerance) const {
        // A pixel counts only if all three channels lie within the tolerance, limits included.
        // With black and a tolerance of 10, (10, 10, 10) counts and (11, 0, 0) does not.
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                Rgb p = at(x, y);
                if (std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance &&
                    std::abs(p.b - c.b) <= tolerance)
                    ++n;
            }
        return n;
    }

    // The order of these members matters: the world is built from `assets`, so they come first and
    // are destroyed after it.
    Assets assets{CROWN_SOURCE_ASSETS};
    World world{assets};
    GlWindow* window = nullptr;
    std::unique_ptr<GlRenderer> renderer;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
};

// Uses non-fatal checks, so one wrong pixel reports every channel that is off and the test goes on
// to its other points.
void expectNear(Rgb got, Rgb want, int tolerance, const std::string& where) {
    EXPECT_NEAR(got.r, want.r, tolerance) << where;
    EXPECT_NEAR(got.g, want.g, tolerance) << where;
    EXPECT_NEAR(got.b, want.b, tolerance) << where;
}

// Corners of a 2 x 2 texture, rows from the top: red, green / blue, yellow.
const Rgb quadrantColours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};

TEST_F(RendererTest, QuadShowsItsTextureUprightLyingFlatAndFacingMinusZ) {
    TextureLibrary::instance().add("test_quadrants", [] {
        return flatImage(2, 2, {quadrantColours[0], quadrantColours[1], quadrantColours[2], quadrantColours[3]});
    });
    for (bool fromAbove : {true, false}) {
        SCOPED_TRACE(fromAbove ? "a quad turned 90 degrees about x, seen from above"
                               : "an unturned quad seen by a camera looking along +z");
        // Clears the first case's camera and quad before the second case adds its own, and runs a
        // frame in between; otherwise two cameras and two quads would share the world.
        World& w = world;
        for (auto& e : w.allEntities()) w.destroy(e.get());
        w.runFrame(1.0f / 60);
        camera(fromAbove);
        if (fromAbove)
            groundQuad(0, Color::white(), "test_quadrants");
        else
            mesh("quad", {0, 0, 0}, {2, 2, 1}, Color::white(), "test_quadrants");
        drawFrames();
        // The quarter points, 24 and 72, are the middles of the four texels, each 48 pixels wide.
        // There a texel shows its own colour even when filtering blends it with its neighbours
        // towards the edges. The order of `seen` matches `quadrantColours`.
        const int q = side / 4;
        const Rgb seen[4] = {at(q, q), at(3 * q, q), at(q, 3 * q), at(3 * q, 3 * q)};
        if (fromAbove) {
            // Facing straight up, the material's colour shows unchanged.
            for (int i = 0; i < 4; ++i) expectNear(seen[i], quadrantColours[i], 12, "quadrant " + std::to_string(i));
        } else {
            // Lit from the side the colours are darker, but each corner keeps its hue.
            EXPECT_GT(seen[0].r, 2 * std::max(seen[0].g, seen[0].b) + 60);
            // Asks for a clear lead instead of a fixed value, since the light darkens the colour:
            // with the other channels at 10, green must be above 80.
            EXPECT_GT(seen[1].g, 2 * std::max(seen[1].r, seen[1].b) + 60);
            EXPECT_GT(seen[2].b, 2 * std::max(seen[2].r, seen[2].g) + 60);
            // Yellow needs red and green together, so the weaker of the two must beat blue.
            EXPECT_GT(std::min(seen[3].r, seen[3].g), 2 * seen[3].b + 60);
        }
    }
}

TEST_F(RendererTest, TextureOffsetAndScalePickOneTileOfASixBySixSheet) {
    // Tile (column c, row r from the top) has the colour (40c + 20, 40r + 20, 128).
    TextureLibrary::instance().add("test_sheet", [] {
        // Six by six tiles of 8 x 8 texels make the 48 x 48 sheet; dividing a texel's position by
        // 8 gives its column and row.
        std::vector<Rgb> px;
        for (int y = 0; y < 6 * 8; ++y)
            for (int x = 0; x < 6 * 8; ++x) px.push_back({40 * (x / 8) + 20, 40 * (y / 8) + 20, 128});
        return flatImage(48, 48, px);
    });
    camera(true);
    MeshRenderer& quad = groundQuad(0, Color::white(), "test_sheet");
    struct Case {
        int column, row;
    };
    // The four corners and one inner tile: a flipped or shifted v would land on another row and so
    // on another colour.
    for (Case c : {Case{0, 0}, Case{5, 0}, Case{2, 3}, Case{0, 5}, Case{5, 5}}) {
        // As the columns' heading sheet does it: the offset names the tile's bottom left, v growing upwards.
        quad.material.textureScale = {1.0f / 6, 1.0f / 6};
        // For column 2, row 3 the offset is (2/6, 1 - 4/6), a third each way, and the expected
        // colour is (100, 140, 128). The picture's middle is the tile's middle, four texels from
        // its borders, so neighbouring tiles do not bleed into the sample.
        quad.material.textureOffset = {static_cast<float>(c.column) / 6, 1 - static_cast<float>(c.row + 1) / 6};
        drawFrames();
        expectNear(at(side / 2, side / 2), {40 * c.column + 20, 40 * c.row + 20, 128}, 6,
                   "tile " + std::to_string(c.column) + "," + std::to_string(c.row));
    }
}

TEST_F(RendererTest, DiscIsACircleOfRadiusHalfLyingFlatFacingUp) {
    camera(true);
    // Scaled by 2, the radius of a half becomes 1 unit, 48 pixels, and the rim just touches the
    // view's edges. The second point is 43 pixels from the centre, still inside; (2, 2) is about
    // 65 away. A green of 0.8 reads as 204.
    mesh("disc", {0, 0, 0}, {2, 0.001f, 2}, {0, 0.8f, 0, 1});
    drawFrames();
    const int c = side / 2;
    expectNear(at(c, c), {0, 204, 0}, 6, "centre");
    expectNear(at(c + static_cast<int>(side * 0.45f), c), {0, 204, 0}, 6, "just inside the rim");
    expectNear(at(2, 2), {0, 0, 0}, 2, "corner, outside the circle");
}

TEST_F(RendererTest, TranslucentThingsBlendOverWhatIsBehindInSortingOrderThenDistance) {
    camera(true);
    groundQuad(0, {1, 0, 0, 1});
    // Nearer the camera than the red ground. At half alpha, white adds 127.5 to each channel and
    // red keeps half of itself: 255, 128, 128.
    MeshRenderer& veil = groundQuad(0.5f, {1, 1, 1, 0.5f});
    drawFrames();
    expectNear(at(side / 2, side / 2), {255, 128, 128}, 8, "half-white over red");

    // Two translucent layers at one height: the higher sorting order is drawn last, over the other.
    veil.entity().setActive(false);
    MeshRenderer& green = groundQuad(0.2f, {0, 1, 0, 0.8f});
    MeshRenderer& blue = groundQuad(0.2f, {0, 0, 1, 0.8f});
    // Green was created before blue, so creation order alone would not put it on top. Drawn last
    // it covers 80 percent: green is about 204 and the blue beneath drops from 204 to about 41.
    // Swapping the orders below must swap the result.
    green.sortingOrder = 1;
    drawFrames();
    Rgb p = at(side / 2, side / 2);
    EXPECT_GT(p.g, p.b) << "green (order 1) over blue (order 0)";
    green.sortingOrder = 0;
    blue.sortingOrder = 1;
    drawFrames();
    p = at(side / 2, side / 2);
    EXPECT_GT(p.b, p.g) << "blue (order 1) over green (order 0)";

    // Same order: the nearer one is drawn last.
    blue.sortingOrder = 0;
    // With equal orders distance decides: green is now 4.6 units from the camera at height 5, blue
    // 4.8.
    green.entity().setLocalPosition({0, 0.4f, 0});
    drawFrames();
    p = at(side / 2, side / 2);
    EXPECT_GT(p.g, p.b) << "green, nearer the camera, over blue";
}

TEST_F(RendererTest, AlikeThingsShareOneDrawCallWhateverTheirNumber) {
    TextureLibrary::instance().add("test_white", [] { return flatImage(1, 1, {{255, 255, 255}}); });
    // Its alpha of 128 makes a thing see-through through the texture alone, with the material's
    // own alpha left at 1.
    TextureLibrary::instance().add("test_soft", [] { return flatImage(1, 1, {{255, 255, 255}}, 128); });
    camera(true);
    struct Case {
        const char* what;
        std::vector<std::string> textures;  // one per kind of thing, used in turn
        float alpha;
        // The calls wanted once there are enough things to use every texture of the case.
        int drawCalls;
    };
    const Case cases[] = {
        {"opaque, one texture", {"test_white"}, 1, 1},
        {"translucent, one texture", {"test_white"}, 0.5f, 1},
        {"soft-edged texture", {"test_soft"}, 1, 1},
        {"two textures in turn", {"test_white", "test_soft"}, 1, 2},
    };
    for (const Case& c : cases) {
        // The entities of the previous round are destroyed first, all but the camera, so that the
        // counters hold only this round's things.
        for (int count : {1, 10, 300}) {
            for (auto& e : world.allEntities())
                if (!e->get<Camera>()) world.destroy(e.get());
            for (int i = 0; i < count; ++i)
                mesh("quad", {-0.9f + 0.006f * static_cast<float>(i), 0, 0}, {0.1f, 0.1f, 1}, {1, 1, 1, c.alpha},
                     c.textures[static_cast<size_t>(i) % c.textures.size()], Quat::euler(90, 0, 0));
            drawFrames();
            const RenderStats& s = renderer->lastFrame();
            // Each thing must still be counted, so few draw calls cannot come from leaving things
            // out. Even the last of 300 lies in view, at x = -0.9 + 0.006 * 299 = 0.894.
            EXPECT_EQ(s.meshes, count) << c.what;
            // A single thing uses just one texture, so the two-texture case needs 1 call for it,
            // but 2 for 10 or 300 things, although the textures alternate from one to the next.
            EXPECT_EQ(s.drawCalls, std::min(count, c.drawCalls)) << c.what << ", " << count << " things";
        }
    }
}

TEST_F(RendererTest, TextIsDrawnInItsColourOnTheSideItsAlignmentSays) {
    camera(true);
    Entity* e = world.createEntity("Label");
    // Turned like the ground quads, to face the camera above.
    e->setLocalRotation(Quat::euler(90, 0, 0));
    auto* text = e->add<TextMesh>();
    text->text = "88";
    text->color = {1, 1, 0, 1};
    text->fontSize = 48;
    text->characterSize = 0.4f;  // an em of 1.2 units, most of the 2-unit view
    struct Case {
        const char* alignment;
        bool left, right;  // yellow pixels wanted left / right of the middle
    };
    // The alignment says which edge of the text sits at the entity: "left" starts there and runs
    // right, so its yellow pixels are right of the middle.
    for (Case c : {Case{"center", true, true}, Case{"left", false, true}, Case{"right", true, false}}) {
        text->alignment = c.alignment;
        drawFrames();
        EXPECT_EQ(renderer->lastFrame().glyphs, 2) << c.alignment;
        int leftCount = 0, rightCount = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                Rgb p = at(x, y);
                if (p.r > 200 && p.g > 200 && p.b < 80) {
                    // Two columns on each side of the middle are left out, so a glyph edge
                    // reaching just past it does not count for the wrong side.
                    if (x < side / 2 - 2) ++leftCount;
                    if (x > side / 2 + 2) ++rightCount;
                }
            }
        // Compares two truths, so it fails both when a wanted side has 20 yellow pixels or fewer
        // and when an unwanted one has more.
        EXPECT_EQ(leftCount > 20, c.left) << c.alignment << ": " << leftCount << " yellow pixels left of the middle";
        EXPECT_EQ(rightCount > 20, c.right) << c.alignment << ": " << rightCount << " yellow pixels right of it";
    }
}

TEST_F(RendererTest, ParticlesAreDrawnWhileTheEffectPlaysAndFadeAfterItStops) {
    camera(true);
    Entity* e = world.createEntity("Smoke");
    auto* fx = e->add<ParticleEffect>();
    fx->effect = "smoke";
    // Looping keeps the effect going until `stop`, so its end is the test's doing and not that of
    // a duration running out.
    fx->loop = true;
    fx->color = {1, 1, 1, 1};
    fx->play();
    drawFrames(30);
    const int whileOn = renderer->lastFrame().particles;
    EXPECT_GT(whileOn, 3);
    EXPECT_GT(countNear({0, 0, 0}, 10), 0);
    EXPECT_LT(countNear({0, 0, 0}, 10), side * side) << "some smoke shows over the black background";
    fx->stop();
    // Two seconds for the particles still alive to run out; afterwards the whole picture must be
    // black again, all 96 * 96 = 9216 pixels.
    drawFrames(120);
    EXPECT_EQ(renderer->lastFrame().particles, 0);
    EXPECT_EQ(countNear({0, 0, 0}, 2), side * side);
}

// The battle's looks, played once in white: each shows in its own colours and is gone once its particles die.
TEST_F(RendererTest, BattleParticleLooksShowTheirColoursAndEnd) {
    struct Look {
        const char* effect;
        // The channel that must lead and the one it is compared with; the third is only printed on
        // failure.
        int strongest, weakest;  // channels: 0 red, 1 green, 2 blue
    };
    const Look looks[] = {{"spawn", 2, 1}, {"dust", 0, 2}, {"death", 0, 2}, {"explosion", 0, 2}};
    camera(false);
    for (const Look& look : looks) {
        SCOPED_TRACE(look.effect);
        Entity* e = world.createEntity(look.effect);
        e->setLocalPosition({0, -0.6f, 0});
        auto* fx = e->add<ParticleEffect>();
        fx->effect = look.effect;
        // 0.4 seconds are 24 frames, so the picture after 20 is taken while the effect still
        // plays, and the 150 frames after it leave 2.5 seconds for it to end.
        fx->duration = 0.4f;
        fx->play();
        drawFrames(20);
        EXPECT_GT(renderer->lastFrame().particles, 2);
        // Summed over the whole picture, so it does not matter where the particles are. The black
        // background adds nothing.
        long sum[3] = {0, 0, 0};
        for (size_t i = 0; i + 2 < pixels.size(); i += 3)
            for (int c = 0; c < 3; ++c) sum[c] += pixels[i + static_cast<size_t>(c)];
        EXPECT_GT(sum[look.strongest], 0);
        // At least a tenth more, in whole numbers: against a weaker sum of 1000 the stronger must
        // exceed 1100.
        EXPECT_GT(sum[look.strongest], sum[look.weakest] * 11 / 10) << sum[0] << " " << sum[1] << " " << sum[2];
        drawFrames(150);
        EXPECT_FALSE(fx->isPlaying());
        EXPECT_EQ(renderer->lastFrame().particles, 0);
        world.destroy(e);
    }
}

TEST_F(RendererTest, SpotLightBrightensWhatItPointsAt) {
    camera(true);
    // A middle grey, so the lamp has room to brighten it before the channels reach 255.
    groundQuad(0, {0.4f, 0.4f, 0.4f, 1});
    drawFrames();
    const Rgb unlit = at(side / 2, side / 2);
    Entity* lamp = world.createEntity("Lamp");
    // From 2 units up, a cone 40 degrees wide lights a radius of 2 * tan 20 = 0.73 units, about 35
    // pixels. The corner checked below is about 65 pixels from the middle.
    lamp->setLocalPosition({0, 2, 0});
    lamp->setLocalRotation(Quat::euler(90, 0, 0));  // pointing down
    auto* spot = lamp->add<SpotLight>();
    spot->range = 5;
    spot->spotAngle = 40;
    // No blue and half as much green as red: blue must stay as it was, and green need only rise by
    // a smaller step.
    spot->color = {1, 0.5f, 0, 1};
    drawFrames();
    const Rgb lit = at(side / 2, side / 2);
    EXPECT_GT(lit.r, unlit.r + 20);
    EXPECT_GT(lit.g, unlit.g + 5);
    EXPECT_NEAR(lit.b, unlit.b, 3);
    expectNear(at(2, 2), unlit, 3, "a corner outside the cone");
}

TEST_F(RendererTest, UnknownTextureDrawsFlatColourAndUnknownMeshNothing) {
    camera(true);
    groundQuad(0, {0, 0, 1, 1}, "no_such_texture");
    // Placed above the quad, so it would cover the middle in red if it were drawn at all.
    mesh("teapot", {0, 1, 0}, {1, 1, 1}, {1, 0, 0, 1});
    drawFrames();
    expectNear(at(side / 2, side / 2), {0, 0, 255}, 6, "flat blue, nothing red over it");
    EXPECT_EQ(renderer->lastFrame().meshes, 1);
}

// A widget of a screen canvas at one pixel per canvas unit: `size` pixels centred `offset` from the middle.
Entity* widget(World& world, Entity* canvas, Vec2 offset, Vec2 size) {
    Entity* e = world.createEntity("Widget");
    e->setParent(canvas, false);
    auto* rect = e->add<UiRect>();
    rect->anchoredPosition = offset;
    rect->sizeDelta = size;
    // Returned bare, for the caller to add the image or text it should show.
    return e;
}

TEST_F(RendererTest, InterfaceImagesFillsAndTextsLieOverTheScene) {
    camera(true);
    groundQuad(0, {0, 1, 0, 1});
    Entity* root = world.createEntity("Canvas");
    auto* canvas = root->add<Canvas>();
    canvas->scaleMode = CanvasScaleMode::constantPixelSize;
    canvas->scaleFactor = 1;

    // Offsets grow upwards while picture rows grow downwards: 24 left and 24 up of (48, 48) is
    // pixel (24, 24), and the square covers 8 to 40 both ways.
    auto* square = widget(world, root, {-24, 24}, {32, 32})->add<UiImage>();
    square->color = {1, 0, 0, 1};
    // Half a pie from the bottom edge, clockwise as the screen shows it: the left half.
    auto* pie = widget(world, root, {24, 24}, {32, 32})->add<UiImage>();
    pie->color = {0, 0, 1, 1};
    pie->fillMethod = UiFillMethod::radial;
    pie->fillOrigin = 0;
    pie->fillAmount = 0.5f;
    pie->fillClockwise = true;
    auto* label = widget(world, root, {0, -24}, {90, 40})->add<UiText>();
    label->text = "88";
    label->fontSize = 30;
    label->color = {1, 1, 0, 1};
    drawFrames(2);

    // Pixels from the top left: the square's middle is 24 left and 24 up of the centre.
    const int c = side / 2;
    expectNear(at(c - 24, c - 24), {255, 0, 0}, 6, "the square");
    expectNear(at(c - 24, c + 24), {0, 255, 0}, 6, "the scene around it");
    // The pie's middle is at x = 72, so the two samples at 64 and 80 lie on either side of its
    // upright dividing line.
    expectNear(at(c + 24 - 8, c - 24), {0, 0, 255}, 6, "the pie's filled left half");
    expectNear(at(c + 24 + 8, c - 24), {0, 255, 0}, 6, "its empty right half shows the scene");
    EXPECT_EQ(renderer->lastFrame().glyphs, 2);
    int yellow = 0;
    // Starts at row 52, below the square and the pie, which end at row 40. The green scene fails
    // the test for red, so only the label can be counted.
    for (int y = c + 4; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Rgb p = at(x, y);
            if (p.r > 200 && p.g > 200 && p.b < 80) ++yellow;
        }
    EXPECT_GT(yellow, 40) << "the label's glyphs below the middle";
}

TEST_F(RendererTest, OverlayListIsDrawnOverTheWholeInterface) {
    camera(true);
    groundQuad(0, {0, 1, 0, 1});
    Entity* root = world.createEntity("Canvas");
    auto* canvas = root->add<Canvas>();
    canvas->scaleMode = CanvasScaleMode::constantPixelSize;
    canvas->scaleFactor = 1;
    // Covers pixels 16 to 80, wider than the overlay's square, so a ring of red shows around it.
    widget(world, root, {0, 0}, {64, 64})->add<UiImage>()->color = {1, 0, 0, 1};

    UiDrawList overlay;
    overlay.layers.push_back({false, Mat4{}, UiDrawList::overlaySortOrder});
    UiDrawItem square;
    // Comes to 32 to 64 both ways, centred, so it is the same square whether rows are counted from
    // the top or the bottom.
    square.rect = {side / 2.0f - 16, side / 2.0f - 16, 32, 32};  // screen pixels from the bottom left
    square.color = {0, 0, 1, 1};
    overlay.items.push_back(square);
    struct Case {
        const char* what;
        // Three kinds are tried: a source that gives a list, one that returns null, and an empty
        // function. The last two must leave the interface visible, also right after an overlay was
        // shown.
        GlRenderer::OverlaySource source;
        Rgb middle;
    };
    const Case cases[] = {
        {"an overlay", [&](World&) { return &overlay; }, {0, 0, 255}},
        {"an overlay source with nothing to show", [](World&) -> const UiDrawList* { return nullptr; }, {255, 0, 0}},
        {"no overlay source", {}, {255, 0, 0}},
    };
    for (const Case& c : cases) {
        renderer->setOverlay(c.source);
        drawFrames(2);
        // The samples at 48, 24 and 2 fall in the overlay, in the red ring from 16 to 32 and in
        // the bare scene.
        const int m = side / 2;
        expectNear(at(m, m), c.middle, 6, c.what);
        expectNear(at(m - 24, m), {255, 0, 0}, 6, std::string(c.what) + ": the interface beside it");
        expectNear(at(2, 2), {0, 255, 0}, 6, std::string(c.what) + ": the scene around both");
    }
    // The first source refers to the local `overlay`, and the renderer outlives this function, so
    // no source is left set when the test ends.
    renderer->setOverlay({});
}

}  // namespace
}  // namespace crown
