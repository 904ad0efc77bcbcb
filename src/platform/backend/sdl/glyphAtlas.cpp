/*
 * Turns the characters of UTF-8 text into cells of one shared pixel sheet and measures and wraps
 * lines by the same glyphs' advances. Text is decoded to code points, each looked up in a cache,
 * and a miss rasterises the glyph twice, plain and outlined, and packs both into one cell.
 * Measuring a line can therefore add to the sheet, so a caller should ask whether the pixels
 * changed after laying text out, not before.
 */
#include "platform/backend/sdl/glyphAtlas.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace crown {
namespace {

constexpr const char* fontDirVariable = "CROWNMARCH_FONT_DIR";
constexpr const char* systemFontDir = "/usr/share/fonts/truetype/dejavu";
constexpr int cellPadding = 2;
// The outline is this share of the em, so it keeps its look at any raster size.
constexpr float outlineShare = 0.07f;
constexpr char32_t replacementGlyph = U'?';

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The glyph as straight RGBA bytes, or null for a glyph with no pixels.
Surface renderGlyph(TTF_Font* font, char32_t codePoint) {
    Surface raw(TTF_RenderGlyph32_Blended(font, static_cast<Uint32>(codePoint), SDL_Color{255, 255, 255, 255}));
    if (!raw) return nullptr;
    return Surface(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

}  // namespace

std::string findFontFile(const std::string& assetsRoot, std::string_view fileName) {
    namespace fs = std::filesystem;
    // A set variable wins without a look at the disk, so a wrong folder only shows when the font
    // fails to open. An empty value counts as unset.
    if (const char* dir = std::getenv(fontDirVariable); dir && *dir) return (fs::path(dir) / fileName).string();
    std::error_code ec;
    fs::path inAssets = fs::path(assetsRoot) / "fonts" / fileName;
    // The error code overload makes an unreadable path count as absent rather than throw.
    if (!assetsRoot.empty() && fs::is_regular_file(inAssets, ec)) return inAssets.string();
    return (fs::path(systemFontDir) / fileName).string();
}

std::unique_ptr<GlyphAtlas> GlyphAtlas::open(const std::string& fontPath, int pixelSize, std::string& error) {
    if (TTF_Init() != 0) {
        error = std::string("cannot start the font library: ") + TTF_GetError();
        return nullptr;
    }
    // From here the destructor balances TTF_Init, so the failure return below also closes
    // whichever font did open.
    std::unique_ptr<GlyphAtlas> a(new GlyphAtlas());
    a->fill = TTF_OpenFont(fontPath.c_str(), pixelSize);
    // The outline width is a setting of the font handle, hence a second handle on the same file.
    a->outline = a->fill ? TTF_OpenFont(fontPath.c_str(), pixelSize) : nullptr;
    if (!a->fill || !a->outline) {
        error = "cannot open the font " + fontPath + " (" + TTF_GetError() + "); install fonts-dejavu-core or set " +
                fontDirVariable + " to a folder holding " + std::filesystem::path(fontPath).filename().string();
        return nullptr;
    }
    a->emPixels = pixelSize;
    // Rounded to the nearest pixel and at least 1: 64 pixels to the em give 4.48, so 4.
    a->outlinePixels = std::max(1, static_cast<int>(static_cast<float>(pixelSize) * outlineShare + 0.5f));
    TTF_SetFontOutline(a->outline, a->outlinePixels);
    TTF_SetFontHinting(a->fill, TTF_HINTING_LIGHT);
    TTF_SetFontHinting(a->outline, TTF_HINTING_LIGHT);
    a->lineSkipPixels = TTF_FontLineSkip(a->fill);
    a->ascentPixels = TTF_FontAscent(a->fill);
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    // The top of a capital H above the baseline, or three quarters of the ascent when its metrics
    // cannot be had.
    a->capHeightPixels =
        TTF_GlyphMetrics32(a->fill, 'H', &minX, &maxX, &minY, &maxY, &advance) == 0 ? maxY : a->ascentPixels * 3 / 4;
    // Glyphs are drawn when a text first needs them: a screen uses a few dozen of a font's characters, and
    // drawing each with its outline is most of what opening a font costs.
    a->atlas.assign(static_cast<size_t>(width) * height * 2, 0);
    return a;
}

GlyphAtlas::~GlyphAtlas() {
    if (outline) TTF_CloseFont(outline);
    if (fill) TTF_CloseFont(fill);
    TTF_Quit();
}

bool GlyphAtlas::takeChanged() {
    bool was = changed;
    changed = false;
    return was;
}

// The reference stays good while further glyphs are added, since neither the array nor the map
// moves its elements.
const Glyph& GlyphAtlas::glyph(char32_t codePoint) {
    if (codePoint < 128) {
        if (!asciiKnown[codePoint]) {
            asciiKnown[codePoint] = true;
            ascii[codePoint] = rasterise(codePoint);
        }
        return ascii[codePoint];
    }
    auto it = others.find(codePoint);
    if (it == others.end()) it = others.emplace(codePoint, rasterise(codePoint)).first;
    return it->second;
}

Glyph GlyphAtlas::rasterise(char32_t codePoint) {
    // The test for the replacement itself ends the recursion when the font lacks that too. The
    // copy returned shares the question mark's cell.
    if (codePoint != replacementGlyph && !TTF_GlyphIsProvided32(fill, static_cast<Uint32>(codePoint)))
        return glyph(replacementGlyph);
    Glyph g;
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    if (TTF_GlyphMetrics32(fill, static_cast<Uint32>(codePoint), &minX, &maxX, &minY, &maxY, &g.advance) != 0) return g;
    // Blanks advance the pen and draw nothing.
    if (maxX <= minX || maxY <= minY) return g;
    Surface body = renderGlyph(fill, codePoint);
    Surface edge = renderGlyph(outline, codePoint);
    if (!body || !edge) return g;

    // Cells fill shelves from left to right. At shelfX 1000 a cell 30 wide needs 1032 of 1024
    // pixels, so a new shelf starts below the tallest cell of this one.
    if (shelfX + edge->w + cellPadding > width) {
        shelfX = 0;
        shelfY += shelfHeight + cellPadding;
        shelfHeight = 0;
    }
    if (shelfY + edge->h > height || edge->w > width) {
        if (!fullReported) std::cerr << "crownmarch: the glyph atlas is full; some characters are not drawn\n";
        fullReported = true;
        // The advance is already set, so the text keeps its spacing, and the caller caches this
        // result, so the glyph is not tried again.
        return g;
    }
    g.x = shelfX;
    g.y = shelfY;
    g.width = edge->w;
    g.height = edge->h;
    // The outlined shape reaches this far beyond the plain one, so its cell starts left of and
    // above the pen.
    g.left = -outlinePixels;
    g.top = -outlinePixels;
    g.drawn = true;
    shelfX += edge->w + cellPadding;
    shelfHeight = std::max(shelfHeight, edge->h);

    auto copyChannel = [&](SDL_Surface* s, int dx, int dy, int channel) {
        const auto* src = static_cast<const uint8_t*>(s->pixels);
        for (int row = 0; row < s->h; ++row) {
            int ay = g.y + dy + row;
            if (ay < 0 || ay >= height) continue;
            for (int col = 0; col < s->w; ++col) {
                int ax = g.x + dx + col;
                if (ax < 0 || ax >= width) continue;
                // RGBA32 is a byte order, so alpha is the fourth byte on any machine. Rows step by
                // pitch, which may exceed four bytes a pixel.
                atlas[(static_cast<size_t>(ay) * width + ax) * 2 + channel] = src[row * s->pitch + col * 4 + 3];
            }
        }
    };
    copyChannel(edge.get(), 0, 0, 1);
    copyChannel(body.get(), outlinePixels, outlinePixels, 0);
    changed = true;
    return g;
}

// Needs i below the text's size. The bytes E2 82 AC start from 2, then give 0x82, then 0x20AC.
char32_t nextCodePoint(std::string_view text, size_t& i) {
    constexpr char32_t broken = 0xFFFD;
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i++);
    if (lead < 0x80) return lead;
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0 || lead > 0xF4) return broken;
    char32_t cp = lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so C3 41 reads as U+FFFD and then A.
        if (i >= text.size() || (byte(i) & 0xC0) != 0x80) return broken;
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    return cp;
}

int lineWidth(GlyphAtlas& atlas, std::string_view text) {
    int width = 0;
    for (size_t i = 0; i < text.size();) {
        char32_t cp = nextCodePoint(text, i);
        if (cp != U'\n' && cp != U'\r') width += atlas.glyph(cp).advance;
    }
    return width;
}

void breakLines(GlyphAtlas& atlas, std::string_view text, float wrapWidth, std::vector<TextLine>& lines) {
    lines.clear();
    TextLine line{0, 0, 0};
    // The last place the current line may end: just before a space, and the width up to there.
    size_t breakAt = std::string_view::npos, resumeAt = 0;
    int widthAtBreak = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        char32_t cp = nextCodePoint(text, i);
        if (cp == U'\n') {
            line.end = start;
            lines.push_back(line);
            line = {i, i, 0};
            breakAt = std::string_view::npos;
            continue;
        }
        if (cp == U'\r') continue;
        const int advance = atlas.glyph(cp).advance;
        if (cp == U' ') {
            breakAt = start;
            resumeAt = i;
            widthAtBreak = line.width;
        } else if (wrapWidth > 0 && static_cast<float>(line.width + advance) > wrapWidth &&
                   breakAt != std::string_view::npos) {
            lines.push_back({line.begin, breakAt, widthAtBreak});
            line.begin = resumeAt;
            line.width -= widthAtBreak + atlas.glyph(U' ').advance;
            breakAt = std::string_view::npos;
        }
        line.width += advance;
    }
    // Pushed even when empty, so an empty text yields one line and a closing line break yields an
    // empty last one.
    line.end = text.size();
    lines.push_back(line);
}

}  // namespace crown
