#pragma once
// Adverts that need no network: each one "loads" after a simulated delay of unscaled time and is shown as a
// card or a strip the window can draw (AdOverlay). This is the shared machinery of the headless fake and of
// the desktop's house adverts. Every request, show, load, close and refusal writes one log line starting with
// "[ads] ", so a run's log tells which advert the player would have seen and when.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/adServices.h"

namespace crown {

struct SimulatedAd;

// The words on the simulated strip and cards. They belong to the game, which registers them at start-up;
// until then the strip and the cards show no text.
struct AdCopy {
    std::string bannerText;
    std::string cardTitle;
    std::string interstitialText;
    std::string videoText;
    std::string testBadge;  // the corner label of a video in test mode
};
void registerAdCopy(AdCopy copy);
const AdCopy& adCopy();

class SimulatedAdServices : public AdServices, private VideoAdService, private BannerAdService {
public:
    ~SimulatedAdServices() override;

    // Unscaled seconds from a request (the video service's start, or the close of a video) to "loaded".
    float loadSeconds = 1.5f;
    // Unscaled seconds a shown advert stays before it closes by itself; below 0 it stays until closed.
    float showSeconds = -1;
    bool videoSupported = true;
    // Loads that end while this is set fail, as on a device without a connection.
    bool failLoads = false;

    VideoAdService& video() override { return *this; }
    BannerAdService& banners() override { return *this; }
    void beginFrame(World& world) override;
    const AdOverlay& overlay() const override { return shownOverlay; }

    // Closes the advert on top (the last one shown that is still open); false when none is open.
    bool closeTopAdvert();

    // What is going on, for tests and reports.
    bool bannerOnScreen() const;
    bool interstitialOnScreen() const;
    bool videoOnScreen() const;
    int liveBannerCount() const;
    int liveInterstitialCount() const;
    const std::string& videoGameId() const { return gameId; }
    bool videoTestMode() const { return testMode; }
    // The unit and request of the newest banner or interstitial load; empty before any.
    const std::string& lastBannerUnit() const { return bannerUnit; }
    const std::string& lastInterstitialUnit() const { return interstitialUnit; }
    const std::optional<AdRequest>& lastBannerRequest() const { return bannerRequest; }
    const std::optional<AdRequest>& lastInterstitialRequest() const { return interstitialRequest; }

protected:
    SimulatedAdServices();
    // Between the loads of the frame and the final layout: where house adverts read the taps meant for them.
    virtual void handleInput(World& world) { (void)world; }

private:
    // VideoAdService
    bool isSupported() const override { return videoSupported; }
    bool isInitialized() const override { return initialised; }
    void initialize(const std::string& gameId, bool testMode) override;
    bool isReady() const override;
    void show() override;
    // BannerAdService
    std::unique_ptr<BannerView> createBanner(const std::string& unitId, BannerSize size,
                                             BannerPosition position) override;
    std::unique_ptr<InterstitialAd> createInterstitial(const std::string& unitId) override;

    friend class SimulatedBanner;
    friend class SimulatedInterstitial;

    void advance(double seconds);
    void close(const std::shared_ptr<SimulatedAd>& ad);
    void layOut(int screenWidth, int screenHeight);
    // Calls `visit` with every banner and interstitial whose handle is alive, then with the video.
    template <class Visit>
    void forEachLive(Visit&& visit) const;
    std::shared_ptr<SimulatedAd> topCard() const;

    std::vector<std::weak_ptr<SimulatedAd>> ads;  // banners and interstitials, owned by their handles
    std::shared_ptr<SimulatedAd> videoAd;
    bool initialised = false;
    std::string gameId;
    bool testMode = false;
    std::string bannerUnit, interstitialUnit;
    std::optional<AdRequest> bannerRequest, interstitialRequest;
    uint64_t showCount = 0;
    AdOverlay shownOverlay;
    // What the overlay was last laid out for; an unchanged frame keeps it as it is.
    struct LayoutKey {
        bool banner = false;
        int card = -1;
        bool badge = false;
        int width = 0, height = 0;
        uint64_t copyVersion = 0;
        bool operator==(const LayoutKey&) const = default;
    } laidOutFor;
};

// Headless runs and tests: nothing is drawn or tapped; a shown advert closes by itself after showSeconds
// (1 s: a viewer who looks and closes it).
class FakeAdServices final : public SimulatedAdServices {
public:
    FakeAdServices() { showSeconds = 1; }
};

}  // namespace crown
