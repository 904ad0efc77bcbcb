/*
 * Each advert call first gives its own name to one shared observer, if one is set, and then
 * forwards to the ReklamScript function of the same name.
 */
#include "menus/menuAdverts.h"

#include "ads/ReklamScript.h"

namespace menuAdverts {
namespace {

// The static is built on first use, so setObserver also works while other statics are still being
// initialised.
std::function<void(std::string_view)>& observer() {
    static std::function<void(std::string_view)> watching;
    return watching;
}

void tell(std::string_view operation) {
    if (observer()) observer()(operation);
}

}  // namespace

void setObserver(std::function<void(std::string_view operation)> watching) {
    observer() = std::move(watching);
}

void BannerGoster() {
    tell("BannerGoster");
    ReklamScript::BannerGoster();
}

void BannerGizle() {
    tell("BannerGizle");
    ReklamScript::BannerGizle();
}

void ShowReelAd() {
    tell("ShowReelAd");
    ReklamScript::ShowReelAd();
}

}  // namespace menuAdverts
