/*
 * Turns the advert state, the latest system notice and the screen size into one flat list of rects
 * and texts, laid down back to front: banner, then card, then notice toast. A build empties the
 * list and fills it anew; what carries over between builds is the notice text, the count last seen
 * and the time it came. The parts work out their boxes in pixels from sizes in points and hand
 * them to a few helpers that append items. Text is measured through a function lent for the length
 * of the build, and the text items get their string views last, once the shared string buffer has
 * stopped growing.
 */
#include "platform/ui/systemOverlay.h"

#include <algorithm>
#include <cmath>

#include "platform/os/osServices.h"

namespace crown {
namespace {

// Sizes are in points of a phone with 360 on its short side, as the advert layout counts them.
constexpr float pointsOnShortSide = 360;
// The font's own line spacing is a little more than its em; layouts leave room for this much.
constexpr float lineSpacingEm = 1.17f;
// Frames of 1/60 s add up to a hair less than whole seconds.
constexpr double timeEpsilon = 1e-6;

// The banner strip: text in proportion to the strip, a fine rule along its inner edge.
constexpr float bannerTextShare = 0.36f;
// Kept clear at each end of the strip when the text is fitted to it.
constexpr float bannerPaddingPoints = 12;
constexpr float bannerRulePoints = 1;
constexpr float bannerRuleAlpha = 0.35f;

// The card: a framed panel in the middle of the covered screen.
constexpr float panelWidestPoints = 420;
// Left free on each side of the panel, so a narrow screen gets a panel narrower than the widest
// one.
constexpr float panelMarginPoints = 24;
constexpr float panelPaddingPoints = 22;
constexpr float panelRadiusPoints = 10;
constexpr float panelBorderPoints = 1.5f;
constexpr float panelBorderAlpha = 0.35f;
// The panel stands out from the card by being this much lighter.
constexpr float panelLift = 0.05f;
constexpr float titlePoints = 30;
constexpr float titleRuleWidthPoints = 64;
constexpr float titleRulePoints = 2;
constexpr float titleRuleAlpha = 0.7f;
constexpr float titleGapPoints = 12;
constexpr float bodyPoints = 15;
// The text under the title is a shade quieter than the title.
constexpr float bodyAlpha = 0.92f;
constexpr float badgePoints = 11;
constexpr float badgePaddingPoints = 8;
constexpr float badgeFillAlpha = 0.16f;
constexpr float badgeTextAlpha = 0.85f;
// Font size of the close label as a share of the close box's shorter side, so it grows with the
// box and not with the points.
constexpr float closeLabelShare = 0.5f;
// Halvings of the search for the narrowest body width that keeps the number of lines.
constexpr int balanceSteps = 8;

// The notice toast.
constexpr float noticePoints = 14;
constexpr float noticeWidestPoints = 480;
constexpr float noticeSideMarginPoints = 16;
constexpr float noticeBottomPoints = 44;
constexpr float noticePaddingXPoints = 16;
constexpr float noticePaddingYPoints = 9;
constexpr float noticeRadiusPoints = 12;
constexpr Color noticeBackground{0.06f, 0.06f, 0.08f, 0.88f};
constexpr Color noticeTextColor{0.97f, 0.97f, 0.97f, 1};

// One character but several bytes, so wrap() takes it off again by its byte size.
constexpr std::string_view ellipsis = "\xE2\x80\xA6";

Color withAlpha(Color c, float alpha) {
    return {c.r, c.g, c.b, c.a * alpha};
}

// Adds the same amount to each channel and stops at 1: a channel of 0.98 raised by 0.05 becomes 1.
// The result is opaque whatever the alpha of `c`, which keeps the border colour laid under the
// card's panel from showing through its face.
Color lighter(Color c, float by) {
    return {std::min(1.0f, c.r + by), std::min(1.0f, c.g + by), std::min(1.0f, c.b + by), 1};
}

ScreenRect toScreenRect(const PixelRect& r) {
    return {r.x, r.y, r.width, r.height};
}

// Drops the last UTF-8 character of `text`, and the spaces left before it.
void dropLastCharacter(std::string& text) {
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    // What ends the text now is a lead byte or a one-byte character, so one more byte completes
    // the removal.
    if (!text.empty()) text.pop_back();
    while (!text.empty() && text.back() == ' ') text.pop_back();
}

}  // namespace

const UiDrawList& SystemOverlay::build(World& world) {
    // The other build() keeps a pointer to this while it runs, so it has to live until that call
    // returns.
    const UiSystem::TextMeasure viaInterface = [&world](std::string_view text, float pixelSize, bool bold) {
        return world.ui().textWidth(text, pixelSize, bold);
    };
    build(world.ads().overlay(), world.os(), world.screen, world.time.unscaledTime, viaInterface);
    // Set after the build, which leaves the frame number alone; a list built directly from its
    // parts does not get one.
    list.frame = world.time.frameCount;
    return list;
}

const UiDrawList& SystemOverlay::build(const AdOverlay& ads, const OsServices& os, Screen screen, double unscaledTime,
                                       const UiSystem::TextMeasure& textMeasure) {
    // Lent to width() for this build and cleared before the return, so no pointer to the caller's
    // function stays behind.
    measure = &textMeasure;
    list.items.clear();
    list.strings.clear();
    fixes.clear();
    // Replaces the layers rather than adding one, so there is a single layer however often this
    // runs. The items refer to it by index 0.
    list.layers.assign(1, UiDrawLayer{false, Mat4{}, UiDrawList::overlaySortOrder});

    const float shortSide = static_cast<float>(std::max(1, std::min(screen.width, screen.height)));
    // Pixels per point, never below 1: a short side of 1080 gives 3 and 720 gives 2, while 240
    // gives 1 and not 0.67, so sizes in points do not shrink further on a small window.
    const float unit = std::max(1.0f, shortSide / pointsOnShortSide);
    // Has to come before the notice is drawn, as it decides `noticeUp` and the opacity used below.
    followNotices(os, unscaledTime);
    if (ads.bannerVisible) addBanner(ads, screen, unit);
    if (ads.cardVisible) addCard(ads, screen, unit);
    if (noticeUp) addNotice(screen, unit);

    // The strings are complete now, so views into them stay put.
    for (const StringFix& f : fixes)
        list.items[f.item].text = std::string_view(list.strings).substr(f.offset, f.length);
    measure = nullptr;
    return list;
}

// Compares the count and not the text, so the same message sent twice starts its time over. The
// text is kept after it has left the screen; the age alone decides whether it shows.
void SystemOverlay::followNotices(const OsServices& os, double now) {
    if (os.noticeCount() != noticesSeen) {
        noticesSeen = os.noticeCount();
        notice = os.lastNotice();
        noticeSince = now;
    }
    const double age = now - noticeSince;
    // The epsilon lets a notice end on the frame meant for it: 150 frames of 1/60 s may sum to
    // slightly under 2.5, which would otherwise show it for one frame more.
    noticeUp = !notice.empty() && age + timeEpsilon < noticeSeconds;
    // Stays at 1 until 0.4 s are left, then falls in a straight line: at an age of 2.3 s it is 0.2
    // / 0.4 = 0.5.
    noticeAlpha = noticeUp ? static_cast<float>(std::clamp((noticeSeconds - age) / noticeFadeSeconds, 0.0, 1.0)) : 0;
    // addNotice() refills the lines while a notice is up; without this, noticeOnScreen() would go
    // on returning the old ones.
    if (!noticeUp) noticeLines.clear();
}

// ---- The parts -------------------------------------------------------------------------------------------

void SystemOverlay::addBanner(const AdOverlay& ads, Screen screen, float unit) {
    const ScreenRect strip = toScreenRect(ads.bannerRect);
    addRect(strip, ads.bannerColor);
    // The rule runs along the edge that faces the game: the lower one of a strip at the top of the screen.
    const float rule = bannerRulePoints * unit;
    // Screen y runs upwards here, so a centre above half the height means the strip is at the top
    // and its lower edge is `strip.y`.
    const bool atTop = strip.center().y > static_cast<float>(screen.height) / 2;
    addRect({strip.x, atTop ? strip.y : strip.yMax() - rule, strip.width, rule},
            withAlpha(ads.bannerTextColor, bannerRuleAlpha));

    const float room = std::max(0.0f, strip.width - 2 * bannerPaddingPoints * unit);
    float fontSize = strip.height * bannerTextShare;
    // A narrow window shrinks the text rather than cutting it.
    const float wide = width(ads.bannerText, fontSize, true);
    // Takes the width to grow in step with the font size: a strip 100 high starts at 36, and a
    // text 800 wide in a room of 600 comes down to 27. With no room at all the size becomes 0, and
    // addText() leaves the text out.
    if (wide > room && wide > 0) fontSize *= room / wide;
    addText(strip, ads.bannerText, fontSize, ads.bannerTextColor, true);
}

// The body is wrapped first, because the panel's height depends on its number of lines and the
// panel's place on that height. The parts are then set from the top down, with `top` as the upper
// edge of what comes next.
void SystemOverlay::addCard(const AdOverlay& ads, Screen screen, float unit) {
    const ScreenRect whole = toScreenRect(ads.cardRect);
    addRect(whole, ads.cardColor);

    const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
    // At 1280x720 a point is 2 pixels, so the panel is min(840, 1184) = 840 wide; at 720x1280 it
    // is min(840, 624) = 624.
    const float panelWidth = std::min(panelWidestPoints * unit, std::max(0.0f, w - 2 * panelMarginPoints * unit));
    const float padding = panelPaddingPoints * unit;
    // At least 1, since on a very narrow screen the padding can exceed the panel and the width to
    // wrap to would turn negative.
    const float inner = std::max(1.0f, panelWidth - 2 * padding);
    const float titleSize = titlePoints * unit, bodySize = bodyPoints * unit;
    const int bodyLines = balancedWrap(ads.cardText, bodySize, inner, cardBody);
    const float titleHeight = titleSize * lineSpacingEm;
    const float gap = titleGapPoints * unit, rule = titleRulePoints * unit;
    const float bodyHeight = static_cast<float>(bodyLines) * bodySize * lineSpacingEm;
    // With a unit of 1 and two body lines: 44 + 35.1 + 24 + 2 + 35.1 = 140.2, rounded to 140
    // below. Without a body the gaps and the rule go too, leaving 79.1.
    const float panelHeight = 2 * padding + titleHeight + (bodyLines > 0 ? 2 * gap + rule + bodyHeight : 0);
    const ScreenRect panel{std::round((w - panelWidth) / 2), std::round((h - panelHeight) / 2), std::round(panelWidth),
                           std::round(panelHeight)};

    const float radius = panelRadiusPoints * unit, border = panelBorderPoints * unit;
    // The border is a full rounded rect with a smaller opaque one laid over it, leaving a ring.
    // The inner radius is less by the border's width, so the ring keeps an even thickness round
    // the corners.
    addRoundedRect(panel, radius, withAlpha(ads.cardTextColor, panelBorderAlpha));
    addRoundedRect({panel.x + border, panel.y + border, panel.width - 2 * border, panel.height - 2 * border},
                   radius - border, lighter(ads.cardColor, panelLift));

    float top = panel.yMax() - padding;
    addText({panel.x + padding, top - titleHeight, inner, titleHeight}, ads.cardTitle, titleSize, ads.cardTextColor,
            true);
    top -= titleHeight;
    if (bodyLines > 0) {
        top -= gap;
        const float ruleWidth = titleRuleWidthPoints * unit;
        addRect({std::round(panel.center().x - ruleWidth / 2), std::round(top - rule), ruleWidth, rule},
                withAlpha(ads.cardTextColor, titleRuleAlpha));
        // Steps over the rule, whose upper edge was at `top`, and the gap beneath it.
        top -= rule + gap;
        addText({panel.x + padding, top - bodyHeight, inner, bodyHeight}, cardBody, bodySize,
                withAlpha(ads.cardTextColor, bodyAlpha), false);
    }

    // The close box: a round button filling its tap area.
    const ScreenRect close = toScreenRect(ads.closeRect);
    // Half the shorter side as the radius makes a circle of a square box and a pill of an oblong
    // one.
    addRoundedRect(close, std::min(close.width, close.height) / 2, ads.closeColor);
    addText(close, ads.closeLabel, std::min(close.width, close.height) * closeLabelShare, ads.closeTextColor, true);

    // The badge sits in the opposite top corner, level with the close box.
    if (!ads.cardBadge.empty()) {
        const float size = badgePoints * unit, pad = badgePaddingPoints * unit;
        const float pillWidth = std::round(width(ads.cardBadge, size, true) + 2 * pad);
        const float pillHeight = std::round(size * lineSpacingEm + pad);
        // Mirrors the gap at the right of the close box: a box ending at 700 on a screen 720 wide
        // puts the badge 20 from the left. A box reaching past the screen edge gives 0.
        const float margin = std::max(0.0f, w - close.xMax());
        const ScreenRect pill{margin, std::round(close.center().y - pillHeight / 2), pillWidth, pillHeight};
        addRoundedRect(pill, pillHeight / 2, withAlpha(ads.cardTextColor, badgeFillAlpha));
        addText(pill, ads.cardBadge, size, withAlpha(ads.cardTextColor, badgeTextAlpha), true);
    }
}

// Wraps the notice anew at each build, so a toast already up follows a change of screen size. The
// box is as wide as the widest line and not as wide as allowed.
void SystemOverlay::addNotice(Screen screen, float unit) {
    const float w = static_cast<float>(screen.width);
    const float size = noticePoints * unit;
    const float padX = noticePaddingXPoints * unit, padY = noticePaddingYPoints * unit;
    const float widest = std::min(noticeWidestPoints * unit, std::max(0.0f, w - 2 * noticeSideMarginPoints * unit));
    const float room = std::max(1.0f, widest - 2 * padX);
    const int lines = wrap(notice, size, false, room, noticeMostLines, noticeLines);
    // A single word too long for the room keeps its line whole and can measure wider; the box
    // stops at `room` even then.
    const float textWidth = std::min(room, widestLine(noticeLines, size, false));
    const float boxWidth = std::round(textWidth + 2 * padX);
    const float boxHeight = std::round(static_cast<float>(lines) * size * lineSpacingEm + 2 * padY);
    const ScreenRect box{std::round((w - boxWidth) / 2), std::round(noticeBottomPoints * unit), boxWidth, boxHeight};
    // The fade multiplies the colour's own alpha, so halfway through it the background is at 0.88
    // * 0.5 = 0.44.
    addRoundedRect(box, std::min(noticeRadiusPoints * unit, boxHeight / 2), withAlpha(noticeBackground, noticeAlpha));
    addText(box, noticeLines, size, withAlpha(noticeTextColor, noticeAlpha), false);
}

// ---- Items -----------------------------------------------------------------------------------------------

void SystemOverlay::addRect(const ScreenRect& rect, Color color) {
    // Callers may pass rects with nothing to show. addRoundedRect() counts on it: when the radius
    // is half the height, its middle band has no height.
    if (rect.empty() || color.a <= 0) return;
    UiDrawItem& item = list.items.emplace_back();
    item.kind = UiDrawKind::rect;
    item.layer = 0;
    item.rect = rect;
    item.color = color;
}

void SystemOverlay::addRoundedRect(const ScreenRect& rect, float radius, Color color) {
    if (rect.empty() || color.a <= 0) return;
    // No more than half the shorter side, or the rows at the top and bottom would run into each
    // other.
    const float r = std::clamp(radius, 0.0f, std::min(rect.width, rect.height) / 2);
    addRect({rect.x, rect.y + r, rect.width, rect.height - 2 * r}, color);
    // Rows about a pixel high: round enough to the eye, and they never overlap, so a translucent colour stays even.
    const int rows = static_cast<int>(std::ceil(r));
    // With square corners the middle band was already the whole rect, and the row height below
    // would divide by zero.
    if (rows == 0) return;
    const float rowHeight = r / static_cast<float>(rows);
    for (int i = 0; i < rows; ++i) {
        // `dy` is how far the row's middle lies from the level of the corner's centre, and the
        // inset follows from the circle. With r = 10 the outermost row has dy = 9.5 and an inset
        // of about 6.9, the innermost dy = 0.5 and almost none.
        const float dy = r - (static_cast<float>(i) + 0.5f) * rowHeight;
        const float inset = r - std::sqrt(std::max(0.0f, r * r - dy * dy));
        const float rowWidth = rect.width - 2 * inset;
        const float fromEdge = static_cast<float>(i) * rowHeight;
        addRect({rect.x + inset, rect.yMax() - fromEdge - rowHeight, rowWidth, rowHeight}, color);
        addRect({rect.x + inset, rect.y + fromEdge, rowWidth, rowHeight}, color);
    }
}

void SystemOverlay::addText(const ScreenRect& rect, std::string_view text, float fontSize, Color color, bool bold) {
    if (text.empty() || fontSize <= 0 || color.a <= 0) return;
    UiDrawItem& item = list.items.emplace_back();
    item.kind = UiDrawKind::text;
    item.layer = 0;
    item.rect = rect;
    item.color = color;
    item.fontSize = fontSize;
    item.alignment = UiTextAlign::middleCenter;
    item.bold = bold;
    // Appending can move both the strings and the items, so the text is noted by index and offset
    // and made a view at the end of build().
    fixes.push_back({list.items.size() - 1, list.strings.size(), text.size()});
    list.strings.append(text);
}

float SystemOverlay::width(std::string_view text, float fontSize, bool bold) const {
    // Without a usable measure each text counts as 0 wide, so it fits and wrap() breaks at
    // newlines alone.
    return measure && *measure ? (*measure)(text, fontSize, bold) : 0;
}

float SystemOverlay::widestLine(std::string_view text, float fontSize, bool bold) const {
    float widest = 0;
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        // On the last line `end` is npos, and substr() cuts the oversized length to what is left.
        widest = std::max(widest, width(text.substr(start, end - start), fontSize, bold));
        if (end == std::string_view::npos) return widest;
        start = end + 1;
    }
}

// Wraps at full width to learn the number of lines, then halves the range between half and full
// width. `fits` is at all times a width that gave that number. For a width of 376 eight halvings
// leave an uncertainty of 188 / 256, under a pixel.
int SystemOverlay::balancedWrap(std::string_view text, float fontSize, float maxWidth, std::string& out) {
    const int lines = wrap(text, fontSize, false, maxWidth, 0, out);
    if (lines < 2) return lines;
    // The narrowest width that still needs no more lines: the last line is then not a lone word.
    float fits = maxWidth, tooNarrow = maxWidth / 2;
    for (int step = 0; step < balanceSteps; ++step) {
        const float middle = (fits + tooNarrow) / 2;
        (wrap(text, fontSize, false, middle, 0, out) == lines ? fits : tooNarrow) = middle;
    }
    // `out` holds the last width tried, which may have been too narrow, so the text is wrapped
    // once more at the width that fits.
    return wrap(text, fontSize, false, fits, 0, out);
}

// Fills lines greedily, paragraph by paragraph and word by word, measuring the whole line each
// time a word joins it. `text` must not be a view into `out` or `scratch`, as both are overwritten
// on the way.
int SystemOverlay::wrap(std::string_view text, float fontSize, bool bold, float maxWidth, int mostLines,
                        std::string& out) {
    out.clear();
    if (text.empty()) return 0;
    std::string& line = scratch;
    int lines = 0;
    bool cut = false;
    auto emit = [&] {
        // Sets `cut` when a line beyond the limit turns up, not when the limit is reached, so a
        // text of exactly `mostLines` lines gets no ellipsis.
        if (mostLines > 0 && lines == mostLines) {
            cut = true;
            return;
        }
        if (lines > 0) out += '\n';
        out += line;
        ++lines;
    };
    for (size_t start = 0; !cut;) {
        const size_t end = text.find('\n', start);
        const std::string_view paragraph = text.substr(start, end - start);
        line.clear();
        for (size_t at = 0; at <= paragraph.size() && !cut;) {
            const size_t space = std::min(paragraph.find(' ', at), paragraph.size());
            const std::string_view word = paragraph.substr(at, space - at);
            at = space + 1;
            // Runs of spaces, and spaces at either end of a paragraph, give empty words here and
            // so shrink to single breaks or vanish.
            if (word.empty()) continue;
            const size_t before = line.size();
            if (before > 0) line += ' ';
            line += word;
            // A word wider than the line on its own keeps a line to itself rather than being split.
            if (before > 0 && width(line, fontSize, bold) > maxWidth) {
                // Takes the word back off, sends the line without it and starts the next line with
                // that word.
                line.resize(before);
                emit();
                line.assign(word);
            }
        }
        // Also runs for an empty paragraph, so a blank line in the text stays a blank line.
        if (!cut) emit();
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (cut) {
        // The last line shown ends in an ellipsis that still fits.
        const size_t lastBreak = out.rfind('\n');
        const size_t lastStart = lastBreak == std::string::npos ? 0 : lastBreak + 1;
        // Moves the last line out of `out` to be shortened on its own; the lines before it stay as
        // they are.
        line.assign(out, lastStart);
        out.resize(lastStart);
        line += ellipsis;
        // Each round takes off the ellipsis, drops one character with any spaces before it, and
        // puts the ellipsis back. It ends at the bare ellipsis at the latest, even if that is
        // wider than the line.
        while (line.size() > ellipsis.size() && width(line, fontSize, bold) > maxWidth) {
            line.resize(line.size() - ellipsis.size());
            dropLastCharacter(line);
            line += ellipsis;
        }
        out += line;
    }
    return lines;
}

}  // namespace crown
