// What the engine draws over the game: the house advert strip and card laid out by the advert service, and the
// notice toast of the OS services, which shows for a while and fades.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../ads/adTestSupport.h"
#include "ads/advertCopy.h"
#include "platform/ads/houseAdServices.h"
#include "platform/os/osServices.h"
#include "platform/ui/systemOverlay.h"

namespace crown {
namespace {

// One 16:9 window and one wider, taller screen, so that a layout with sizes fixed for a single
// shape doesn't pass.
constexpr Screen screenSizes[] = {{1280, 720}, {2340, 1080}};

// Half an em a character: enough to wrap and to fit, without a font.
float halfEmPerCharacter(std::string_view text, float pixelSize, bool) {
    // size() counts bytes, so ten plain letters at 20 pixels measure 100, while a character of
    // several UTF-8 bytes is measured wider than one letter. The bold flag is ignored.
    return static_cast<float>(text.size()) * pixelSize * 0.5f;
}

bool inside(const ScreenRect& r, Screen s) {
    // The far edges get a hundredth of a pixel of slack for float sums such as x + width; the near
    // edges must not be below 0 at all.
    return r.x >= 0 && r.y >= 0 && r.xMax() <= static_cast<float>(s.width) + 0.01f &&
           r.yMax() <= static_cast<float>(s.height) + 0.01f;
}

ScreenRect asScreenRect(const PixelRect& r) {
    // The four numbers are passed on unchanged, which lets the tests compare the advert service's
    // rects with the drawn ones by ==.
    return {r.x, r.y, r.width, r.height};
}

// Index of the first item matching, or -1.
template <class Match>
int firstItem(const UiDrawList& list, Match&& match) {
    // Items are drawn in list order, later ones over earlier ones, so the index returned also
    // tells what lies on top of what.
    for (size_t i = 0; i < list.items.size(); ++i)
        if (match(list.items[i])) return static_cast<int>(i);
    return -1;
}

int textItem(const UiDrawList& list, std::string_view text) {
    // The whole text must match, so a text that was wrapped or cut when drawn isn't found by its
    // original wording.
    return firstItem(list, [&](const UiDrawItem& it) { return it.kind == UiDrawKind::text && it.text == text; });
}

int rectItem(const UiDrawList& list, const ScreenRect& rect, Color color) {
    return firstItem(list, [&](const UiDrawItem& it) {
        return it.kind == UiDrawKind::rect && it.rect == rect && it.color == color;
    });
}

// A world showing the desktop's house adverts, as the window sets it up.
struct HouseAdWorld {
    // The order of the members matters. The assets need the folder's path when they are built, and
    // the world is given pointers to the two services. Members are destroyed in reverse, so the
    // adverts go first, then the world, and only then the services it points to.
    HouseAdServices ads;
    RecordingOsServices os;
    test::AdAssetsFolder folder;
    Assets assets{folder.root()};
    World world{assets};
    std::unique_ptr<BannerView> banner;
    std::unique_ptr<InterstitialAd> interstitial;

    explicit HouseAdWorld(Screen screen) {
        registerAdvertCopy();
        // The screen is set before any frame runs, so the adverts are laid out for the size under
        // test from the start.
        world.screen = screen;
        world.setAdServices(&ads);
        world.setOsServices(&os);
    }
    void runSeconds(double seconds) {
        // Sixty frames to the second; adding 0.5 rounds to the nearest whole number, so 0.1
        // seconds gives 6 frames even if the product falls just short of 6.
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) world.runFrame(test::adFrameSeconds);
    }
    void showBanner() {
        banner = ads.banners().createBanner("house", BannerSize::standard, BannerPosition::top);
        banner->loadAd({});
        // The banner is asked to show before any frame has run, and the two seconds afterwards
        // cover both loading and showing.
        banner->show();
        runSeconds(2);
    }
    void showInterstitial() {
        interstitial = ads.banners().createInterstitial("house");
        interstitial->loadAd({});
        // Unlike the banner, the interstitial gets its two seconds between loading and showing,
        // and then just a few frames so that the card is up when the overlay is built.
        runSeconds(2);
        interstitial->show();
        runSeconds(0.1);
    }
};

TEST(SystemOverlay, BannerAloneIsItsStripWithItsTextCentredAndSizedToIt) {
    for (Screen screen : screenSizes) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        HouseAdWorld h(screen);
        h.showBanner();
        SystemOverlay overlay;
        // The overlay reads what the advert service holds at this moment, so the frames have to be
        // run before build.
        const UiDrawList& list = overlay.build(h.world);
        const AdOverlay& ads = h.ads.overlay();
        ASSERT_TRUE(ads.bannerVisible);

        ASSERT_EQ(list.layers.size(), 1u);
        EXPECT_FALSE(list.layers[0].worldSpace);
        EXPECT_EQ(list.layers[0].sortOrder, UiDrawList::overlaySortOrder);
        const ScreenRect strip = asScreenRect(ads.bannerRect);
        // Index 0 means that nothing is drawn before the strip, so its text can't end up beneath
        // it.
        EXPECT_EQ(rectItem(list, strip, ads.bannerColor), 0) << "the strip comes first, under its text";
        const int text = textItem(list, ads.bannerText);
        ASSERT_GE(text, 0);
        const UiDrawItem& label = list.items[static_cast<size_t>(text)];
        EXPECT_EQ(label.rect, strip);
        EXPECT_EQ(label.alignment, UiTextAlign::middleCenter);
        EXPECT_EQ(label.color, ads.bannerTextColor);
        // The text has to be readable but still fit: on a strip 100 pixels high the font must be
        // larger than 25 and smaller than 50.
        EXPECT_GT(label.fontSize, strip.height * 0.25f);
        EXPECT_LT(label.fontSize, strip.height * 0.5f);
        // The width is measured by the world's own UI, with the size and weight the label was
        // really given.
        EXPECT_LE(h.world.ui().textWidth(label.text, label.fontSize, label.bold), strip.width);

        for (const UiDrawItem& it : list.items) {
            EXPECT_EQ(it.layer, 0);
            // Cutting an item down to the strip leaves it unchanged only if it lies wholly inside.
            EXPECT_TRUE(strip.intersect(it.rect) == it.rect) << "nothing but the strip is drawn";
        }
        EXPECT_TRUE(overlay.noticeOnScreen().empty());
    }
}

TEST(SystemOverlay, NarrowWindowShrinksTheBannerTextToFit) {
    // At 400 pixels the width, not the strip's height, is expected to limit the font, which the
    // larger screens don't try.
    HouseAdWorld h({400, 720});
    h.showBanner();
    SystemOverlay overlay;
    const UiDrawList& list = overlay.build(h.world);
    const int text = textItem(list, h.ads.overlay().bannerText);
    ASSERT_GE(text, 0);
    const UiDrawItem& label = list.items[static_cast<size_t>(text)];
    EXPECT_LT(h.world.ui().textWidth(label.text, label.fontSize, label.bold), 400);
}

TEST(SystemOverlay, CardCoversTheBannerWithItsTextAndCloseBoxOnScreen) {
    for (Screen screen : screenSizes) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        HouseAdWorld h(screen);
        // The banner is left up, so that the list holds both adverts and their order can be
        // compared.
        h.showBanner();
        h.showInterstitial();
        SystemOverlay overlay;
        const UiDrawList& list = overlay.build(h.world);
        const AdOverlay& ads = h.ads.overlay();
        ASSERT_TRUE(ads.cardVisible);

        const int strip = rectItem(list, asScreenRect(ads.bannerRect), ads.bannerColor);
        const int card = rectItem(list, asScreenRect(ads.cardRect), ads.cardColor);
        ASSERT_GE(strip, 0);
        ASSERT_GE(card, 0);
        EXPECT_GT(card, strip) << "the card is drawn over the strip";

        const int title = textItem(list, ads.cardTitle);
        const int close = textItem(list, ads.closeLabel);
        // The card's text may be drawn with line breaks added, so it can't be looked up by its
        // wording. It is taken as the first text after the card that is neither the title nor the
        // close label. The items lie in one array, so comparing addresses compares positions,
        // which also rules out the banner's text.
        const int body = firstItem(list, [&](const UiDrawItem& it) {
            return it.kind == UiDrawKind::text && &it > &list.items[static_cast<size_t>(card)] &&
                   it.text != ads.cardTitle && it.text != ads.closeLabel;
        });
        ASSERT_GE(title, 0);
        ASSERT_GE(close, 0);
        ASSERT_GE(body, 0) << "the card's text: " << ads.cardText;
        for (int i : {title, close, body}) {
            const UiDrawItem& it = list.items[static_cast<size_t>(i)];
            EXPECT_GT(i, card) << it.text << " lies on the card";
            EXPECT_TRUE(inside(it.rect, screen)) << it.text;
        }
        const UiDrawItem& titleItem = list.items[static_cast<size_t>(title)];
        const UiDrawItem& bodyItem = list.items[static_cast<size_t>(body)];
        EXPECT_TRUE(titleItem.bold);
        EXPECT_GT(titleItem.fontSize, 1.5f * bodyItem.fontSize);
        // The y axis points up: y is the lower edge and yMax the upper one. The title's lower edge
        // must be above the text's upper edge, give or take one pixel.
        EXPECT_GT(titleItem.rect.y, bodyItem.rect.yMax() - 1) << "the text is under the title";
        // Every line of the text fits the width it was given.
        for (size_t start = 0;;) {
            const size_t end = bodyItem.text.find('\n', start);
            // On the last line end is npos, and the length worked out from it is cut by substr to
            // what remains, so that line is measured too before the loop ends.
            const std::string_view line = bodyItem.text.substr(start, end - start);
            EXPECT_LE(h.world.ui().textWidth(line, bodyItem.fontSize, false), bodyItem.rect.width) << line;
            if (end == std::string_view::npos) break;
            start = end + 1;
        }

        const UiDrawItem& closeItem = list.items[static_cast<size_t>(close)];
        EXPECT_EQ(closeItem.rect, asScreenRect(ads.closeRect)) << "the label fills the box a tap closes";
        EXPECT_TRUE(inside(closeItem.rect, screen));
        // The fill is looked for by its colour alone, since its exact rect is not what this check
        // is about; what counts is that it comes before the label.
        const int closeFill = firstItem(
            list, [&](const UiDrawItem& it) { return it.kind == UiDrawKind::rect && it.color == ads.closeColor; });
        ASSERT_GE(closeFill, 0);
        EXPECT_LT(closeFill, close) << "the box is drawn under its label";
    }
}

TEST(SystemOverlay, TestModeVideoCardShowsItsBadgeSmallInATopCorner) {
    const Screen screen{1280, 720};
    HouseAdWorld h(screen);
    // The true turns on test mode, without which the card would not be expected to carry a badge.
    h.ads.video().initialize("game", true);
    h.runSeconds(2);
    h.ads.video().show();
    h.runSeconds(0.1);
    SystemOverlay overlay;
    const UiDrawList& list = overlay.build(h.world);
    const AdOverlay& ads = h.ads.overlay();
    ASSERT_TRUE(ads.cardVisible);
    ASSERT_FALSE(ads.cardBadge.empty());
    const int badge = textItem(list, ads.cardBadge);
    const int title = textItem(list, ads.cardTitle);
    ASSERT_GE(badge, 0);
    ASSERT_GE(title, 0);
    const UiDrawItem& b = list.items[static_cast<size_t>(badge)];
    EXPECT_LT(b.fontSize, list.items[static_cast<size_t>(title)].fontSize / 2);
    // The corner is the top left one: the badge must end before x = 320 and, with y pointing up,
    // begin above y = 540.
    EXPECT_LT(b.rect.xMax(), static_cast<float>(screen.width) / 4);
    EXPECT_GT(b.rect.y, static_cast<float>(screen.height) * 3 / 4);
    EXPECT_TRUE(inside(b.rect, screen));
    // Rects that merely touch have an intersection of zero width, which passes; only a real
    // overlap with the close box fails.
    EXPECT_FALSE(b.rect.intersect(asScreenRect(ads.closeRect)).width > 0) << "clear of the close box";
}

// ---- Notices ---------------------------------------------------------------------------------------------

struct NoticeBench {
    RecordingOsServices os;
    // It is left empty, so whatever the overlay draws in these tests belongs to the notice.
    AdOverlay noAdverts;
    SystemOverlay overlay;
    Screen screen{1280, 720};

    // The time is handed in and no frames are run, so a test can jump to any moment. The list is
    // returned by reference, so read it before the next call, which may change it.
    const UiDrawList& at(double seconds) { return overlay.build(noAdverts, os, screen, seconds, halfEmPerCharacter); }
    void share(const std::string& text) { os.shareText("Subject", text, "Share via"); }
};

// The background of the toast: where its rects lie together, and their opacity.
struct Toast {
    bool found = false;
    // The smallest rect around the background's parts, so the tests don't depend on how many rects
    // the toast is made of.
    ScreenRect bounds;
    float alpha = 0;
};

Toast toastBox(const UiDrawList& list) {
    Toast t;
    for (const UiDrawItem& it : list.items) {
        if (it.kind != UiDrawKind::rect) continue;
        // The first rect is taken as it is; joining it with the empty starting bounds would
        // stretch the box to wherever those lie.
        t.bounds = t.found ? ScreenRect::fromCorners(
                                 {std::min(t.bounds.x, it.rect.x), std::min(t.bounds.y, it.rect.y)},
                                 {std::max(t.bounds.xMax(), it.rect.xMax()), std::max(t.bounds.yMax(), it.rect.yMax())})
                           : it.rect;
        // The last rect's opacity stands for the toast, which assumes that its parts share one.
        t.alpha = it.color.a;
        t.found = true;
    }
    return t;
}

TEST(SystemOverlay, NoticeShowsNearTheBottomCentreThenFadesAndGoes) {
    NoticeBench bench;
    // The overlay is built once before the notice exists, so its first sight of the notice comes
    // later, at second 1, and the ages below count from there.
    EXPECT_TRUE(bench.at(0).items.empty()) << "no notice yet";
    bench.share("https://example.org/store");
    const std::string notice = bench.os.lastNotice();
    const double shownAt = 1;
    // The measurements are copied into a Toast, so they stay valid through the later builds in the
    // loop.
    const Toast full = toastBox(bench.at(shownAt));
    ASSERT_TRUE(full.found);
    struct Case {
        double age;
        bool shown;
        float opacity;
    };
    // Opacity is full up to an age of 2.1 seconds and then falls evenly to nothing at 2.5, that is
    // (2.5 - age) / 0.4. An age of 2.3 gives 0.2 / 0.4 = 0.5, and 2.45 gives 0.05 / 0.4 = 0.125.
    const Case cases[] = {
        {0, true, 1},         {1, true, 1},    {2.1, true, 1}, {2.3, true, 0.5f},
        {2.45, true, 0.125f}, {2.5, false, 0}, {4, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("age " + std::to_string(c.age));
        const UiDrawList& list = bench.at(shownAt + c.age);
        EXPECT_EQ(!list.items.empty(), c.shown);
        EXPECT_NEAR(bench.overlay.noticeOpacity(), c.opacity, 1e-3);
        if (!c.shown) {
            EXPECT_TRUE(bench.overlay.noticeOnScreen().empty());
            continue;
        }
        EXPECT_EQ(bench.overlay.noticeOnScreen(), notice) << "short enough for one line";
        const int text = textItem(list, notice);
        ASSERT_GE(text, 0);
        const Toast box = toastBox(list);
        ASSERT_TRUE(box.found);
        const UiDrawItem& label = list.items[static_cast<size_t>(text)];
        EXPECT_NEAR(label.color.a, c.opacity, 1e-3);
        // The strip may be translucent even when fully shown, so its opacity is compared with that
        // of the full toast and not with 1.
        EXPECT_NEAR(box.alpha, full.alpha * c.opacity, 1e-3) << "the strip fades with its text";
        EXPECT_NEAR(box.bounds.center().x, 640, 1);
        EXPECT_LT(box.bounds.yMax(), 720 / 4) << "near the bottom";
        EXPECT_GT(box.bounds.y, 0);
        EXPECT_EQ(box.bounds.intersect(label.rect), label.rect) << "the text lies on its strip";
    }
}

TEST(SystemOverlay, NewerNoticeReplacesTheOneOnScreenAndStartsItsOwnTime) {
    struct Case {
        const char* what;
        std::string first, second;
    };
    // The second case shows that a repeated text must count as a new notice; an overlay that only
    // compared wording would let the first one's time run out.
    const Case cases[] = {
        {"another text", "first text", "second text"},
        {"the same text again", "same text", "same text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NoticeBench bench;
        bench.share(c.first);
        // This build starts the first notice's time, which would end at 2.5 seconds.
        bench.at(0);
        bench.share(c.second);
        const std::string second = bench.os.lastNotice();
        // The newer notice is first seen here, so its own time runs from 2 to 4.5. At 3.5 the
        // older one would already be gone, at 4 the newer one is still up, and at 4.6 nothing is
        // left.
        bench.at(2);
        EXPECT_EQ(bench.overlay.noticeOnScreen(), second);
        bench.at(3.5);
        EXPECT_EQ(bench.overlay.noticeOnScreen(), second) << "1.5 s after the newer notice";
        EXPECT_GE(textItem(bench.at(4), second), 0);
        EXPECT_TRUE(bench.at(4.6).items.empty()) << "2.6 s after the newer notice";
    }
}

TEST(SystemOverlay, LongNoticeIsWrappedAndCutToThreeLinesEndingInAnEllipsis) {
    NoticeBench bench;
    std::string text;
    // The sixty words come to 410 characters, meant to be far more than three lines can hold. They
    // are numbered, so a failure shows where the text was cut.
    for (int i = 0; i < 60; ++i) text += "word" + std::to_string(i) + " ";
    bench.share(text);
    const UiDrawList& list = bench.at(0);
    const std::string& shown = bench.overlay.noticeOnScreen();
    // Line breaks stand between lines, so there is one fewer of them than lines; an extra break at
    // the end would fail.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), SystemOverlay::noticeMostLines - 1);
    // The ellipsis is spelled as its UTF-8 bytes. The test's measure counts it as three
    // characters, so the last line needs room for that as well.
    EXPECT_TRUE(shown.ends_with("\xE2\x80\xA6")) << shown;
    // The wrapped notice is one item holding its line breaks, so it is found by the whole shown
    // text.
    const int label = textItem(list, shown);
    ASSERT_GE(label, 0);
    const UiDrawItem& item = list.items[static_cast<size_t>(label)];
    const Toast box = toastBox(list);
    ASSERT_TRUE(box.found);
    EXPECT_TRUE(inside(box.bounds, bench.screen));
    for (size_t start = 0;;) {
        const size_t end = shown.find('\n', start);
        // The view is made before substr: std::string's own substr would return a temporary, and
        // the line would point into freed memory.
        const std::string_view line = std::string_view(shown).substr(start, end - start);
        EXPECT_LE(halfEmPerCharacter(line, item.fontSize, false), box.bounds.width) << line;
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

}  // namespace
}  // namespace crown
