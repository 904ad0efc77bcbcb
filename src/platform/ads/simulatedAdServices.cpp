/*
 * Simulates banners, interstitials and one video as small state machines driven by beginFrame. The
 * program holds a handle that shares a SimulatedAd with the service; handle calls change its state
 * at once, while loading and timed closing progress in advance, which also fires the loaded and
 * closed handlers. The service keeps only weak references to banners and interstitials, so
 * dropping a handle ends its advert, whereas the video belongs to the service itself. After each
 * step the states are condensed into one overlay for the window to draw.
 */
#include "platform/ads/simulatedAdServices.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/log/log.h"

namespace crown {

// The state shared by a handle and the service. A banner counts as on screen when it is both
// wanted and loaded, so it does not use the showing state; interstitials and the video do.
struct SimulatedAd {
    enum class Kind : uint8_t { banner, interstitial, video };
    enum class State : uint8_t { idle, loading, loaded, showing, failed, destroyed };
    Kind kind;
    std::string unitId;
    State state = State::idle;
    double seconds = 0;    // in the current state
    bool wanted = false;   // a banner asked to be on screen
    uint64_t shownAt = 0;  // order of the last show, for stacking cards
    std::function<void()> loaded, closed;
    SimulatedAdServices* owner;  // cleared when the service goes first
};

namespace {

using AdKind = SimulatedAd::Kind;
using AdState = SimulatedAd::State;

// Frames of 1/60 s add up to a hair less than whole seconds.
constexpr double timeEpsilon = 1e-6;

// Sizes in device points, scaled to the screen as a phone of 360 points on its short side would be.
constexpr float pointsOnShortSide = 360;
constexpr float bannerHeightPoints = 50;
constexpr float closeSizePoints = 40;
constexpr float closeMarginPoints = 12;

constexpr Color bannerColor{0.12f, 0.16f, 0.28f, 1};
constexpr Color cardColor{0.08f, 0.10f, 0.16f, 0.96f};
constexpr Color textColor{1, 0.92f, 0.7f, 1};
constexpr Color closeColor{0.85f, 0.85f, 0.85f, 1};
constexpr Color closeTextColor{0.1f, 0.1f, 0.1f, 1};

struct RegisteredCopy {
    AdCopy copy;
    uint64_t version = 0;  // a new registration lays the overlay out again
};

// One copy for the whole process, shared by every service instance and created on first use.
RegisteredCopy& registeredCopy() {
    static RegisteredCopy registered;
    return registered;
}

const char* kindName(AdKind kind) {
    switch (kind) {
        case AdKind::banner:
            return "banner";
        case AdKind::interstitial:
            return "interstitial";
        case AdKind::video:
            return "video";
    }
    return "advert";
}

void say(AdKind kind, std::string_view what) {
    Log::write(std::string("[ads] ") + kindName(kind) + " " + std::string(what));
}

// Use this for timed states: without the reset, time spent in the previous state would count
// towards the next, and a load could finish at once.
void enter(SimulatedAd& ad, AdState state) {
    ad.state = state;
    ad.seconds = 0;
}

bool isOpenCard(const SimulatedAd& ad) {
    return ad.kind != AdKind::banner && ad.state == AdState::showing;
}

// A handler may replace or destroy the advert it belongs to, so it runs from a copy.
void fire(const std::function<void()>& handler) {
    if (!handler) return;
    auto copy = handler;
    copy();
}

}  // namespace

// ---- Handles --------------------------------------------------------------------------------------------

class SimulatedBanner final : public BannerView {
public:
    explicit SimulatedBanner(std::shared_ptr<SimulatedAd> a) : ad(std::move(a)) {}
    // Dropping the handle takes the banner off the screen without a log line: the program is ending.
    ~SimulatedBanner() override { ad->state = AdState::destroyed; }

    // A new request is accepted even when the banner is already loaded. It then leaves the screen
    // until the load completes, and returns without another show because wanted is kept.
    void loadAd(const AdRequest& request) override {
        if (gone()) return;
        if (ad->unitId.empty()) {
            say(AdKind::banner, "request ignored: no unit identifier");
            enter(*ad, AdState::failed);
            return;
        }
        // Keeps the latest request on the service; a handle that has outlived its service skips
        // this.
        if (ad->owner) {
            ad->owner->bannerUnit = ad->unitId;
            ad->owner->bannerRequest = request;
        }
        enter(*ad, AdState::loading);
        say(AdKind::banner, "requested");
    }
    // Only records the wish, so show and loadAd may come in either order.
    void show() override {
        if (gone()) return;
        ad->wanted = true;
        say(AdKind::banner, "shown");
    }
    void hide() override {
        if (gone()) return;
        ad->wanted = false;
        say(AdKind::banner, "hidden");
    }
    void destroy() override {
        if (gone()) return;
        ad->state = AdState::destroyed;
        say(AdKind::banner, "destroyed");
    }
    void onAdLoaded(std::function<void()> handler) override { ad->loaded = std::move(handler); }

private:
    // A destroyed banner stays destroyed: later calls return silently, and a second destroy logs
    // nothing.
    bool gone() const { return ad->state == AdState::destroyed; }
    std::shared_ptr<SimulatedAd> ad;
};

class SimulatedInterstitial final : public InterstitialAd {
public:
    explicit SimulatedInterstitial(std::shared_ptr<SimulatedAd> a) : ad(std::move(a)) {}
    ~SimulatedInterstitial() override { ad->state = AdState::destroyed; }

    void loadAd(const AdRequest& request) override {
        if (gone()) return;
        if (ad->unitId.empty()) {
            say(AdKind::interstitial, "request ignored: no unit identifier");
            enter(*ad, AdState::failed);
            return;
        }
        // Reloading now would move the state away from showing, and the card would vanish without
        // its closed handler being run.
        if (ad->state == AdState::showing) {
            say(AdKind::interstitial, "request ignored: it is on screen");
            return;
        }
        if (ad->owner) {
            ad->owner->interstitialUnit = ad->unitId;
            ad->owner->interstitialRequest = request;
        }
        enter(*ad, AdState::loading);
        say(AdKind::interstitial, "requested");
    }
    bool isLoaded() const override { return ad->state == AdState::loaded; }
    void show() override {
        if (gone()) return;
        if (ad->state == AdState::showing) {
            say(AdKind::interstitial, "show ignored: it is already on screen");
            return;
        }
        if (ad->state != AdState::loaded) {
            say(AdKind::interstitial, "show ignored: not loaded");
            return;
        }
        enter(*ad, AdState::showing);
        // The counter is shared with the video, so a later show gets a higher number and lies on
        // top, whatever the kind.
        if (ad->owner) ad->shownAt = ++ad->owner->showCount;
        say(AdKind::interstitial, "shown");
    }
    void destroy() override {
        if (gone()) return;
        ad->state = AdState::destroyed;
        say(AdKind::interstitial, "destroyed");
    }
    void onAdClosed(std::function<void()> handler) override { ad->closed = std::move(handler); }

private:
    bool gone() const { return ad->state == AdState::destroyed; }
    std::shared_ptr<SimulatedAd> ad;
};

// ---- The service ----------------------------------------------------------------------------------------

SimulatedAdServices::SimulatedAdServices()
    : videoAd(std::make_shared<SimulatedAd>(SimulatedAd{AdKind::video, {}, AdState::idle, 0, false, 0, {}, {}, this})) {
}

// Handles may outlive the service. Clearing owner keeps their later loadAd and show calls from
// writing into a dead object.
SimulatedAdServices::~SimulatedAdServices() {
    for (auto& weak : ads)
        if (auto ad = weak.lock()) ad->owner = nullptr;
}

std::unique_ptr<BannerView> SimulatedAdServices::createBanner(const std::string& unitId, BannerSize, BannerPosition) {
    auto ad =
        std::make_shared<SimulatedAd>(SimulatedAd{AdKind::banner, unitId, AdState::idle, 0, false, 0, {}, {}, this});
    // The list takes a weak reference before the move below hands the owning pointer to the
    // handle.
    ads.push_back(ad);
    return std::make_unique<SimulatedBanner>(std::move(ad));
}

std::unique_ptr<InterstitialAd> SimulatedAdServices::createInterstitial(const std::string& unitId) {
    auto ad = std::make_shared<SimulatedAd>(
        SimulatedAd{AdKind::interstitial, unitId, AdState::idle, 0, false, 0, {}, {}, this});
    ads.push_back(ad);
    return std::make_unique<SimulatedInterstitial>(std::move(ad));
}

// Only the first successful call counts: a later one leaves the identifier and the test mode as
// they were. A refused call changes nothing, so it can be repeated with a valid identifier.
void SimulatedAdServices::initialize(const std::string& id, bool test) {
    if (!videoSupported) {
        say(AdKind::video, "service not supported on this device");
        return;
    }
    if (initialised) {
        say(AdKind::video, "service already initialised");
        return;
    }
    if (id.empty()) {
        say(AdKind::video, "service not initialised: no game identifier");
        return;
    }
    initialised = true;
    gameId = id;
    testMode = test;
    say(AdKind::video, test ? "service initialised, test mode on" : "service initialised, test mode off");
    // The first video starts loading without a separate request.
    enter(*videoAd, AdState::loading);
}

// Turns false when a video closes, because close sends it back to loading, and true again once
// that load succeeds.
bool SimulatedAdServices::isReady() const {
    return initialised && (videoAd->state == AdState::loaded || videoAd->state == AdState::showing);
}

void SimulatedAdServices::show() {
    if (!initialised) {
        say(AdKind::video, "show ignored: service not initialised");
    } else if (videoAd->state == AdState::showing) {
        say(AdKind::video, "show ignored: one is already on screen");
    } else if (videoAd->state != AdState::loaded) {
        say(AdKind::video, "show ignored: none ready");
    } else {
        enter(*videoAd, AdState::showing);
        videoAd->shownAt = ++showCount;
        say(AdKind::video, "shown");
    }
}

// The visitor receives an owning pointer, so topCard can keep the advert it picks. The video comes
// last and needs no destroyed check, since it has no handle that could destroy it.
template <class Visit>
void SimulatedAdServices::forEachLive(Visit&& visit) const {
    for (auto& weak : ads)
        if (auto ad = weak.lock(); ad && ad->state != AdState::destroyed) visit(ad);
    visit(videoAd);
}

// The order matters. Dead entries are erased before advance, which walks the list by index. The
// first layout gives handleInput rectangles that match the states just advanced; the second shows
// the result of a card closed by that input in the same frame.
void SimulatedAdServices::beginFrame(World& world) {
    std::erase_if(ads, [](const std::weak_ptr<SimulatedAd>& weak) {
        auto ad = weak.lock();
        return !ad || ad->state == AdState::destroyed;
    });
    advance(world.time.unscaledDeltaTime);
    layOut(world.screen.width, world.screen.height);
    handleInput(world);
    layOut(world.screen.width, world.screen.height);
}

void SimulatedAdServices::advance(double seconds) {
    // Handlers may create adverts (appended, and first advanced next frame) or destroy them.
    const size_t count = ads.size();
    // The index one past the listed adverts stands for the video: with two in the list, 0 and 1
    // are those and 2 is the video. Indices stay valid when a handler appends and the vector
    // reallocates, which iterators would not.
    for (size_t i = 0; i <= count; ++i) {
        // This owning pointer keeps the advert alive even if its handler drops the handle.
        std::shared_ptr<SimulatedAd> ad = i < count ? ads[i].lock() : videoAd;
        if (!ad || ad->state == AdState::destroyed) continue;
        ad->seconds += seconds;
        if (ad->state == AdState::loading && ad->seconds + timeEpsilon >= loadSeconds) {
            if (failLoads) {
                enter(*ad, AdState::failed);
                say(ad->kind, "failed to load");
            } else {
                // Entered before the handler runs, so a handler that calls show finds the advert
                // loaded.
                enter(*ad, AdState::loaded);
                say(ad->kind, "loaded");
                fire(ad->loaded);
            }
        } else if (ad->state == AdState::showing && showSeconds >= 0 && ad->seconds + timeEpsilon >= showSeconds) {
            close(ad);
        }
    }
}

void SimulatedAdServices::close(const std::shared_ptr<SimulatedAd>& ad) {
    // A watched video makes way for the next one; an interstitial is spent.
    enter(*ad, ad->kind == AdKind::video ? AdState::loading : AdState::idle);
    say(ad->kind, "closed");
    // The advert has already left the showing state, so a handler may call loadAd on the same
    // interstitial without being refused.
    fire(ad->closed);
}

// Picks the open card with the highest shownAt: if an interstitial was shown as number 4 and the
// video as number 5, the video is on top, and closing it uncovers the interstitial. Null when no
// card is open.
std::shared_ptr<SimulatedAd> SimulatedAdServices::topCard() const {
    std::shared_ptr<SimulatedAd> top;
    forEachLive([&](const std::shared_ptr<SimulatedAd>& ad) {
        if (isOpenCard(*ad) && (!top || ad->shownAt > top->shownAt)) top = ad;
    });
    return top;
}

// Closes one card per call, so stacked cards need one call each; false means none was open.
bool SimulatedAdServices::closeTopAdvert() {
    auto top = topCard();
    if (!top) return false;
    close(top);
    return true;
}

// Several banners may qualify at once, but the overlay has a single strip for them.
bool SimulatedAdServices::bannerOnScreen() const {
    bool on = false;
    forEachLive([&](const std::shared_ptr<SimulatedAd>& ad) {
        on = on || (ad->kind == AdKind::banner && ad->wanted && ad->state == AdState::loaded);
    });
    return on;
}

bool SimulatedAdServices::interstitialOnScreen() const {
    bool on = false;
    forEachLive([&](const std::shared_ptr<SimulatedAd>& ad) {
        on = on || (ad->kind == AdKind::interstitial && ad->state == AdState::showing);
    });
    return on;
}

bool SimulatedAdServices::videoOnScreen() const {
    return videoAd->state == AdState::showing;
}

// Counts banners not yet destroyed in whatever state, including idle, failed and hidden ones.
int SimulatedAdServices::liveBannerCount() const {
    int n = 0;
    forEachLive([&](const std::shared_ptr<SimulatedAd>& ad) { n += ad->kind == AdKind::banner; });
    return n;
}

int SimulatedAdServices::liveInterstitialCount() const {
    int n = 0;
    forEachLive([&](const std::shared_ptr<SimulatedAd>& ad) { n += ad->kind == AdKind::interstitial; });
    return n;
}

// The raised version makes the layout key differ, so new texts appear at the next layout even if
// nothing else has changed.
void registerAdCopy(AdCopy copy) {
    RegisteredCopy& registered = registeredCopy();
    registered.copy = std::move(copy);
    ++registered.version;
}

const AdCopy& adCopy() {
    return registeredCopy().copy;
}

// Rebuilds the overlay only when the key differs from the last one. Whatever the overlay depends
// on must therefore be part of the key, or a change to it would leave the old picture in place.
void SimulatedAdServices::layOut(int screenWidth, int screenHeight) {
    const auto top = topCard();
    // The card kinds start at 0, so -1 can stand for no card. The badge is limited to a video in
    // test mode.
    const LayoutKey key{bannerOnScreen(),
                        top ? static_cast<int>(top->kind) : -1,
                        top && top->kind == AdKind::video && testMode,
                        screenWidth,
                        screenHeight,
                        registeredCopy().version};
    const AdCopy& copy = adCopy();
    if (key == laidOutFor) return;
    laidOutFor = key;
    const float w = static_cast<float>(std::max(1, screenWidth));
    const float h = static_cast<float>(std::max(1, screenHeight));
    // On a 1080 x 1920 screen the scale is 1080 / 360 = 3, so the banner is 150 pixels high from y
    // = 1770, and the close box is 120 pixels square at (924, 1764), 36 pixels from the top right
    // edges. Short sides below 360 keep a scale of 1.
    const float scale = std::max(1.0f, std::min(w, h) / pointsOnShortSide);
    // Starting from a fresh overlay returns the card fields to their defaults when no card is
    // open.
    AdOverlay o;

    o.bannerVisible = key.banner;
    const float bannerHeight = std::min(h, bannerHeightPoints * scale);
    o.bannerRect = {0, h - bannerHeight, w, bannerHeight};
    o.bannerText = copy.bannerText;
    o.bannerColor = bannerColor;
    o.bannerTextColor = textColor;

    if (top) {
        o.cardVisible = true;
        o.cardKind = top->kind == AdKind::video ? AdCardKind::video : AdCardKind::interstitial;
        o.cardRect = {0, 0, w, h};
        o.cardTitle = copy.cardTitle;
        o.cardText = o.cardKind == AdCardKind::video ? copy.videoText : copy.interstitialText;
        if (key.badge) o.cardBadge = copy.testBadge;
        o.cardColor = cardColor;
        o.cardTextColor = textColor;
        const float size = closeSizePoints * scale, margin = closeMarginPoints * scale;
        o.closeRect = {w - margin - size, h - margin - size, size, size};
        o.closeLabel.assign(1, 'X');  // assign(literal) trips a false g++ 12 -Wrestrict warning
        o.closeColor = closeColor;
        o.closeTextColor = closeTextColor;
    }
    shownOverlay = std::move(o);
}

}  // namespace crown
