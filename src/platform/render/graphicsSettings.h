#pragma once
// The picture's quality settings, as the player chooses them in a settings menu: a named quality level is a
// bundle of every setting below, and choosing a level resets them all to its bundle (a menu that keeps the
// player's own choices applies them again afterwards). Each setting may also be changed on its own.
//
// The world owns one; it lives for the whole run, across scene loads, except the ambient light, which each
// scene starts without (the renderer's own soft light) until something sets it. Headless runs keep the values
// and draw nothing; the window's renderer reads them every frame and applies what changed, so setting a value
// costs nothing but a store.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/math/vec.h"

namespace crown {

class Settings;

enum class AnisotropicMode : int32_t { off, on, forced };
enum class ShadowProjection : int32_t { closeFit, stableFit };

struct QualityLevel {
    std::string name;
    int antiAliasing = 0;  // multisamples: 0, 2, 4 or 8
    int vSyncCount = 1;    // frames per swap: 0 (none), 1 or 2
    int textureLimit = 0;  // top mip levels dropped: 0 to 3
    int blendWeights = 4;  // bone weights per vertex in skinning: 1, 2 or 4
    AnisotropicMode anisotropicFiltering = AnisotropicMode::on;
    bool shadows = true;         // whether the sun casts shadows at all at this level
    float shadowDistance = 100;  // world units from the camera that shadows reach
    int shadowCascades = 2;      // 0 (one map for the whole distance), 2 or 4
    ShadowProjection shadowProjection = ShadowProjection::stableFit;
};

class GraphicsSettings {
public:
    GraphicsSettings();

    // The levels from lowest to highest; their order is the quality level index.
    static std::span<const QualityLevel> levels();
    static constexpr int defaultLevel = 2;

    int qualityLevel() const { return level; }
    // Takes every setting to the level's bundle; an index out of range is taken to the nearest level.
    void setQualityLevel(int index);
    // The bundle as it stands now: the level's values with the changes made since it was chosen.
    const QualityLevel& current() const { return values; }

    // Each setter takes a value outside its range to the nearest allowed one, as engines do; what changed is
    // seen by the renderer at its next frame.
    void setAntiAliasing(int samples);      // below 2: 0; else the nearest of 2, 4, 8 below or at it
    void setVSyncCount(int count);          // 0 to 2
    void setTextureLimit(int mipsDropped);  // 0 to 3
    void setBlendWeights(int weights);      // 1, 2 or 4 (the nearest allowed one below it)
    void setAnisotropicFiltering(AnisotropicMode mode);
    void setShadowDistance(float distance);  // 0 or more; 0 casts no shadow
    void setShadowCascades(int cascades);    // 0, 2 or 4 (the nearest allowed one below it)
    void setShadowProjection(ShadowProjection projection);

    // The scene's ambient light; none: the renderer's own. Cleared at each scene load.
    void setAmbientLight(Color colour) {
        ambient = colour;
        ++changes;
    }
    const std::optional<Color>& ambientLight() const { return ambient; }
    void clearSceneSettings() {
        ambient.reset();
        ++changes;
    }

    // Grows with every change, so that a renderer applies settings only when they moved.
    uint64_t revision() const { return changes; }

private:
    int level = defaultLevel;
    QualityLevel values;
    std::optional<Color> ambient;
    uint64_t changes = 0;
};

// The start-up settings file's word on the picture: "graphics.boneWeights" (1, 2 or 4) overrides the bundle's
// bone weights; a file that says nothing leaves the bundle's.
void loadGraphicsSettings(const Settings& settings, GraphicsSettings& graphics);

}  // namespace crown
