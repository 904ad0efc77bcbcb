#pragma once
// What the engine itself shows over the game, above the interface: the house advert strip and card
// (AdOverlay), and a short notice from the operating system services ("Copied to the clipboard") as a toast
// near the bottom of the screen. It is built as a UiDrawList of one screen layer, so the window draws it with
// the interface's own code and headless tests can read it.
//
// Sizes follow the screen's short side (a phone of 360 points, as the advert layout counts), so the overlay
// reads alike at 1280x720 and at 2340x1080.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ads/adServices.h"
#include "platform/core/world.h"
#include "platform/ui/uiDrawList.h"
#include "platform/ui/uiSystem.h"

namespace crown {

class OsServices;

class SystemOverlay {
public:
    // A notice stays this long in unscaled seconds (a paused game still shows it), fading over the last part.
    static constexpr double noticeSeconds = 2.5;
    static constexpr double noticeFadeSeconds = 0.4;
    // A long notice is cut to this many lines, the last ending in an ellipsis.
    static constexpr int noticeMostLines = 3;

    // This frame's overlay. `measure` gives the width of a line of text as the window draws it. A notice counts
    // as new when os.noticeCount() differs from the one seen last, and replaces the one on screen.
    const UiDrawList& build(const AdOverlay& ads, const OsServices& os, Screen screen, double unscaledTime,
                            const UiSystem::TextMeasure& measure);
    // The same from a world: its adverts, OS services, screen, unscaled clock and interface text measure.
    const UiDrawList& build(World& world);

    const UiDrawList& drawList() const { return list; }
    // The notice on screen at the last build (empty when none), as drawn: cut and broken into lines.
    const std::string& noticeOnScreen() const { return noticeLines; }
    // Its opacity at the last build: 1 until the fade starts, 0 when it is gone.
    float noticeOpacity() const { return noticeAlpha; }

private:
    struct StringFix {
        size_t item;
        size_t offset, length;
    };

    void addBanner(const AdOverlay& ads, Screen screen, float unit);
    void addCard(const AdOverlay& ads, Screen screen, float unit);
    void addNotice(Screen screen, float unit);
    void followNotices(const OsServices& os, double unscaledTime);

    void addRect(const ScreenRect& rect, Color color);
    // A rect with round corners of `radius` pixels, made of flat rows so that it needs no texture.
    void addRoundedRect(const ScreenRect& rect, float radius, Color color);
    // A text centred in `rect`; its line breaks are the ones it holds.
    void addText(const ScreenRect& rect, std::string_view text, float fontSize, Color color, bool bold);
    // Breaks `text` at spaces into lines no wider than `maxWidth`, at most `mostLines` of them (0: no limit),
    // joined by '\n' into `out`; returns how many lines it made.
    int wrap(std::string_view text, float fontSize, bool bold, float maxWidth, int mostLines, std::string& out);
    // The same without a line limit, with lines of even length rather than a full first line and a short last.
    int balancedWrap(std::string_view text, float fontSize, float maxWidth, std::string& out);
    float width(std::string_view text, float fontSize, bool bold) const;
    float widestLine(std::string_view text, float fontSize, bool bold) const;

    UiDrawList list;
    std::vector<StringFix> fixes;
    const UiSystem::TextMeasure* measure = nullptr;  // during a build
    std::string scratch;
    std::string cardBody;

    uint64_t noticesSeen = 0;
    std::string notice;  // as the services gave it
    double noticeSince = 0;
    bool noticeUp = false;
    std::string noticeLines;
    float noticeAlpha = 0;
};

}  // namespace crown
