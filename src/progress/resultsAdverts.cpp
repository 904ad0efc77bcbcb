/*
 * Forwards the advert request to ReklamScript after telling the observer, if one is set. The
 * observer sits in a function-local static, created on first use.
 */
#include "progress/resultsAdverts.h"

#include "ads/ReklamScript.h"

namespace resultsAdverts {
namespace {

std::function<void(std::string_view)>& observer() {
    static std::function<void(std::string_view)> watching;
    return watching;
}

}  // namespace

void setObserver(std::function<void(std::string_view operation)> watching) {
    observer() = std::move(watching);
}

void InsterstitialGoster() {
    if (observer()) observer()("InsterstitialGoster");
    ReklamScript::InsterstitialGoster();
}

}  // namespace resultsAdverts
