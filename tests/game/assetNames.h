#pragma once
// Names the asset files ask for: every texture and clip a material, scene or template mentions, with the
// file that mentions it. Tests hold these against the generators so the two cannot drift apart.
#include <map>
#include <string>

namespace crown::test {

// name -> a file that uses it (relative to the assets folder)
using NameUses = std::map<std::string, std::string>;

struct AssetNames {
    NameUses textures;  // drawn by the game's art: a camera's own render texture is not among them
    NameUses clips;
    NameUses renderTextures;  // drawn by a camera ("targetTexture") and shown by name elsewhere
};

// Reads every .json under the folder; a file that does not parse fails the calling test.
AssetNames scanAssetNames(const std::string& assetsFolder);

}  // namespace crown::test
