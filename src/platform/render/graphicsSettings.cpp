/*
 * Holds the quality presets and one editable copy of the chosen preset. Setters pull their
 * argument into an accepted range and raise a change counter, even when the value stays the same.
 * Choosing a level replaces the whole copy, so single overrides have to come after it, including
 * the one loadGraphicsSettings applies.
 */
#include "platform/render/graphicsSettings.h"

#include <algorithm>
#include <array>

#include "platform/settings/settings.h"

namespace crown {

namespace {

// Each level trades looks for speed on a phone: the lowest draws no shadow and no smoothing, the highest all.
const std::array<QualityLevel, 4> qualityLevels{{
    {"Low", 0, 1, 1, 1, AnisotropicMode::off, false, 40, 0, ShadowProjection::stableFit},
    {"Medium", 2, 1, 0, 2, AnisotropicMode::on, true, 70, 0, ShadowProjection::stableFit},
    {"High", 4, 1, 0, 4, AnisotropicMode::on, true, 100, 2, ShadowProjection::stableFit},
    {"Ultra", 8, 1, 0, 4, AnisotropicMode::forced, true, 150, 4, ShadowProjection::stableFit},
}};

// The nearest allowed value at or below `value`, else the lowest.
int nearestBelow(int value, std::initializer_list<int> allowed) {
    int chosen = *allowed.begin();
    // The list must be ascending and not empty, since the last match wins: 3 in {0, 2, 4, 8} gives
    // 2, while -1 matches nothing and keeps 0.
    for (int a : allowed)
        if (a <= value) chosen = a;
    return chosen;
}

}  // namespace

GraphicsSettings::GraphicsSettings() : values(qualityLevels[defaultLevel]) {}

std::span<const QualityLevel> GraphicsSettings::levels() {
    return qualityLevels;
}

void GraphicsSettings::setQualityLevel(int index) {
    // Clamped before it is used as an index: 9 picks Ultra, -1 picks Low.
    level = std::clamp(index, 0, static_cast<int>(qualityLevels.size()) - 1);
    values = qualityLevels[static_cast<size_t>(level)];
    ++changes;
}

void GraphicsSettings::setAntiAliasing(int samples) {
    values.antiAliasing = nearestBelow(samples, {0, 2, 4, 8});
    ++changes;
}

void GraphicsSettings::setVSyncCount(int count) {
    values.vSyncCount = std::clamp(count, 0, 2);
    ++changes;
}

void GraphicsSettings::setTextureLimit(int mipsDropped) {
    values.textureLimit = std::clamp(mipsDropped, 0, 3);
    ++changes;
}

void GraphicsSettings::setBlendWeights(int weights) {
    values.blendWeights = nearestBelow(weights, {1, 2, 4});
    ++changes;
}

void GraphicsSettings::setAnisotropicFiltering(AnisotropicMode mode) {
    // The clamp compares enumerators by value, so off and forced must stay the lowest and highest
    // of the enum.
    values.anisotropicFiltering = std::clamp(mode, AnisotropicMode::off, AnisotropicMode::forced);
    ++changes;
}

void GraphicsSettings::setShadowDistance(float distance) {
    values.shadowDistance = std::max(distance, 0.0f);
    ++changes;
}

void GraphicsSettings::setShadowCascades(int cascades) {
    values.shadowCascades = nearestBelow(cascades, {0, 2, 4});
    ++changes;
}

void GraphicsSettings::setShadowProjection(ShadowProjection projection) {
    values.shadowProjection = std::clamp(projection, ShadowProjection::closeFit, ShadowProjection::stableFit);
    ++changes;
}

void loadGraphicsSettings(const Settings& settings, GraphicsSettings& graphics) {
    // An absent key leaves both the current weights and the change counter alone; a stored 3 goes
    // through the setter and becomes 2.
    if (settings.has("graphics.boneWeights"))
        graphics.setBlendWeights(settings.getInt("graphics.boneWeights", graphics.current().blendWeights));
}

}  // namespace crown
