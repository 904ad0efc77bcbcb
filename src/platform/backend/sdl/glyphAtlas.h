#pragma once
// Glyphs of one font rasterised once into a shared two-channel atlas: red is the glyph's coverage, green the
// coverage of its outline, so 3D text keeps a soft contrasting edge over any background. Glyphs are added the
// first time a text uses them.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace crown {

// The font files of the game. CROWNMARCH_FONT_DIR names a folder to use instead of the usual places (the
// assets' fonts folder, then the system's DejaVu folder).
constexpr const char* regularFontFile = "DejaVuSans.ttf";
constexpr const char* boldFontFile = "DejaVuSans-Bold.ttf";
std::string findFontFile(const std::string& assetsRoot, std::string_view fileName);

struct Glyph {
    // The glyph's cell in the atlas, pixels from the top left.
    int x = 0, y = 0, width = 0, height = 0;
    // Where the cell's top left sits relative to the pen on the line's top edge, pixels with y down.
    int left = 0, top = 0;
    int advance = 0;
    bool drawn = false;  // false for blanks and glyphs that did not fit
};

class GlyphAtlas {
public:
    // Opens `fontPath` at `pixelSize` pixels to the em; null with a reason naming the file on failure.
    static std::unique_ptr<GlyphAtlas> open(const std::string& fontPath, int pixelSize, std::string& error);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // A glyph the font lacks is drawn as a question mark.
    const Glyph& glyph(char32_t codePoint);

    int pixelSize() const { return emPixels; }
    int lineSkip() const { return lineSkipPixels; }
    int ascent() const { return ascentPixels; }
    int capHeight() const { return capHeightPixels; }

    static constexpr int width = 1024;
    static constexpr int height = 1024;
    // Two bytes a pixel (fill, outline), rows from the top.
    const std::vector<uint8_t>& pixels() const { return atlas; }
    // True once after glyphs were added since the last call.
    bool takeChanged();

private:
    GlyphAtlas() = default;
    Glyph rasterise(char32_t codePoint);

    TTF_Font* fill = nullptr;
    TTF_Font* outline = nullptr;
    int emPixels = 0;
    int outlinePixels = 0;
    int lineSkipPixels = 0;
    int ascentPixels = 0;
    int capHeightPixels = 0;
    std::vector<uint8_t> atlas;
    bool changed = false;
    bool fullReported = false;
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
    std::array<Glyph, 128> ascii{};
    std::array<bool, 128> asciiKnown{};
    std::unordered_map<char32_t, Glyph> others;
};

// Decodes the next code point of UTF-8 text at `i`, advancing it; a broken sequence reads as U+FFFD.
char32_t nextCodePoint(std::string_view text, size_t& i);

// One line of a text: bytes [begin, end) and its width in atlas pixels.
struct TextLine {
    size_t begin = 0, end = 0;
    int width = 0;
};
// Splits a text at its line breaks and, when `wrapWidth` is above 0, between words so that no line is wider
// than that many atlas pixels (a single word wider than that keeps a line of its own).
void breakLines(GlyphAtlas& atlas, std::string_view text, float wrapWidth, std::vector<TextLine>& lines);
// The width of one line in atlas pixels.
int lineWidth(GlyphAtlas& atlas, std::string_view text);

}  // namespace crown
