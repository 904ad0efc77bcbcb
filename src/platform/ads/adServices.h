#pragma once
// The two advert services the game reaches through the world: a video advert service, and a banner and
// interstitial service. Their events (loaded, closed) arrive on the main thread between ticks, from
// AdServices::beginFrame. What the window draws of them is described by AdOverlay.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/math/vec.h"

namespace crown {

class World;

enum class AdGender : uint8_t { unknown, male, female };

// What an advert request tells the service about the audience.
struct AdRequest {
    AdGender gender = AdGender::unknown;
    // Empty: the request says nothing either way.
    std::optional<bool> childDirected;
};

enum class BannerSize : uint8_t { standard };  // 320 x 50 device points
enum class BannerPosition : uint8_t { top, bottom };

class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void loadAd(const AdRequest& request) = 0;
    // A banner that is shown before it has loaded appears when it loads.
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void destroy() = 0;
    virtual void onAdLoaded(std::function<void()> handler) = 0;
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual void loadAd(const AdRequest& request) = 0;
    // True from the load until it is shown: each interstitial is shown once.
    virtual bool isLoaded() const = 0;
    virtual void show() = 0;
    virtual void destroy() = 0;
    virtual void onAdClosed(std::function<void()> handler) = 0;
};

class BannerAdService {
public:
    virtual ~BannerAdService() = default;
    virtual std::unique_ptr<BannerView> createBanner(const std::string& unitId, BannerSize size,
                                                     BannerPosition position) = 0;
    virtual std::unique_ptr<InterstitialAd> createInterstitial(const std::string& unitId) = 0;
};

// Every call is about the service's default placement.
class VideoAdService {
public:
    virtual ~VideoAdService() = default;
    virtual bool isSupported() const = 0;
    virtual bool isInitialized() const = 0;
    virtual void initialize(const std::string& gameId, bool testMode) = 0;
    // Stays true while a video is on screen: a further show is then ignored by the service.
    virtual bool isReady() const = 0;
    virtual void show() = 0;
};

// Pixels with the origin at the bottom left and y up, like pointer positions.
struct PixelRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    bool operator==(const PixelRect&) const = default;
};

enum class AdCardKind : uint8_t { interstitial, video };

// What the window draws over the game each frame, after the scene: the banner strip, then the card (the top
// one when several are open) with its close box.
struct AdOverlay {
    bool bannerVisible = false;
    PixelRect bannerRect;
    std::string bannerText;
    Color bannerColor;
    Color bannerTextColor;

    bool cardVisible = false;
    AdCardKind cardKind = AdCardKind::interstitial;
    PixelRect cardRect;  // the whole screen
    std::string cardTitle;
    std::string cardText;
    std::string cardBadge;  // a small corner label (a test advert says so); empty for none
    Color cardColor;
    Color cardTextColor;
    PixelRect closeRect;  // a tap inside closes the card
    std::string closeLabel;
    Color closeColor;
    Color closeTextColor;
};

class AdServices {
public:
    virtual ~AdServices() = default;
    virtual VideoAdService& video() = 0;
    virtual BannerAdService& banners() = 0;
    // Once a frame, right after the input snapshot: loads advance, events are delivered, and a service that
    // shows its adverts over the game takes the taps meant for them out of `world.input`.
    virtual void beginFrame(World& world) = 0;
    virtual const AdOverlay& overlay() const = 0;
    // True while an advert covers the whole game, as another app's screen covers it on a phone: the world then
    // holds its game time and ticks, and only the advert (and the frame's drawing) goes on.
    virtual bool holdsGame() const { return false; }
};

}  // namespace crown
