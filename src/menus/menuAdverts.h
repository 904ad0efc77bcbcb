#pragma once
// The advert calls of the menus, levels and loaders, in one place: each reaches the one surviving advert
// component and does nothing when there is none.
#include <functional>
#include <string_view>

namespace menuAdverts {

void BannerGoster();
void BannerGizle();
void ShowReelAd();

// Sees every call above by its operation's name ("ShowReelAd"), before it goes on; tests count placements
// with it. An empty function removes it.
void setObserver(std::function<void(std::string_view operation)> observer);

}  // namespace menuAdverts
