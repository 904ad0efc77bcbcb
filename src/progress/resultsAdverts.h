#pragma once
// The advert call of the results panel: it reaches the one surviving advert component and does nothing when
// there is none.
#include <functional>
#include <string_view>

namespace resultsAdverts {

void InsterstitialGoster();

// Sees every call above by its operation's name before it goes on; tests count placements with it. An empty
// function removes it.
void setObserver(std::function<void(std::string_view operation)> observer);

}  // namespace resultsAdverts
