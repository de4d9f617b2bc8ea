// The plug-in that asks FreeType (see freetype_plugin.h).
#include "gdi/fonts/freetype_plugin.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>

namespace win16::gdi::fonts {
namespace {

// Hinted outlines only: an embedded bitmap would ignore the anti-aliasing and
// could differ from the outline's advance.
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL;
constexpr int kMinUnitsPerEm = 16;

// Created on first use and kept for the life of the process: faces may
// outlive any static destructor order we could pick. Null when FreeType cannot start.
FT_Library library() {
    static FT_Library created = [] {
        FT_Library made = nullptr;
        return FT_Init_FreeType(&made) == 0 ? made : nullptr;
    }();
    return created;
}

bool isSerif(const TT_OS2* os2) {
    if (!os2 || os2->version == 0xFFFF) return false;
    // PANOSE Latin text: serif styles 2-10 are serifs, 11 and up sans.
    if (os2->panose[0] == 2 && os2->panose[1] >= 2) return os2->panose[1] <= 10;
    int familyClass = os2->sFamilyClass >> 8;
    return (familyClass >= 1 && familyClass <= 5) || familyClass == 7;
}

// The average width as the faces of the original defined it: lower-case letters
// and the space weighted by their frequency in English text. Newer faces store the
// plain mean of all their glyphs instead, which would widen every dialog laid out
// in average character widths; 0 when the face lacks one of these characters.
int weightedAverageWidth(FT_Face face) {
    static constexpr int kWeights[26] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20,
                                         56, 56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2};
    constexpr int kSpaceWeight = 166;
    auto advanceOf = [face](FT_ULong character) -> long {
        FT_UInt index = FT_Get_Char_Index(face, character);
        FT_Fixed advance = 0;
        if (index == 0 || FT_Get_Advance(face, index, FT_LOAD_NO_SCALE, &advance) != 0) return -1;
        return long(advance);
    };
    long space = advanceOf(' ');
    if (space < 0) return 0;
    long sum = space * kSpaceWeight;
    for (int letter = 0; letter < 26; ++letter) {
        long advance = advanceOf(FT_ULong('a' + letter));
        if (advance < 0) return 0;
        sum += advance * kWeights[letter];
    }
    return int(sum / 1000);
}

DesignMetrics designOf(FT_Face face) {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    if (os2 && os2->version == 0xFFFF) os2 = nullptr;

    DesignMetrics design;
    design.unitsPerEm = face->units_per_EM;
    design.hheaAscent = hhea ? hhea->Ascender : face->ascender;
    design.hheaDescent = -(hhea ? hhea->Descender : face->descender);
    design.lineGap = hhea ? hhea->Line_Gap : face->height - (face->ascender - face->descender);
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        design.winAscent = os2->usWinAscent;
        design.winDescent = os2->usWinDescent;
    } else {
        design.winAscent = design.hheaAscent;
        design.winDescent = design.hheaDescent;
    }
    design.avgCharWidth = weightedAverageWidth(face);
    if (design.avgCharWidth == 0 && os2) design.avgCharWidth = os2->xAvgCharWidth;
    design.maxAdvance = face->max_advance_width;
    design.fixedPitch = FT_IS_FIXED_WIDTH(face);
    design.serif = isSerif(os2);
    design.bold = os2 ? os2->usWeightClass >= 600 : (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    design.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    design.scalable = true;
    return design;
}

void* openFace(const char* path, int index, DesignMetrics* design) {
    FT_Library freetype = library();
    if (!freetype) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(freetype, path, index, &face) != 0) return nullptr;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM < kMinUnitsPerEm) {
        FT_Done_Face(face);
        return nullptr;
    }
    if (design) *design = designOf(face);
    return face;
}

void closeFace(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

void* openSize(void* opened, int em) {
    auto face = static_cast<FT_Face>(opened);
    FT_Size size = nullptr;
    if (FT_New_Size(face, &size) != 0) return nullptr;
    if (FT_Activate_Size(size) != 0 || FT_Set_Pixel_Sizes(face, 0, FT_UInt(em)) != 0) {
        FT_Done_Size(size);
        return nullptr;
    }
    return size;
}

void closeSize(void* size) { FT_Done_Size(static_cast<FT_Size>(size)); }

bool render(void* opened, void* size, uint32_t unicode, Glyph* glyph) {
    auto face = static_cast<FT_Face>(opened);
    if (FT_Activate_Size(static_cast<FT_Size>(size)) != 0) return false;
    // Index 0 is the face's .notdef, which is what a missing character shows.
    FT_UInt index = FT_Get_Char_Index(face, FT_ULong(unicode));
    if (FT_Load_Glyph(face, index, kLoadFlags) != 0 && (index == 0 || FT_Load_Glyph(face, 0, kLoadFlags) != 0))
        return false;
    FT_GlyphSlot loaded = face->glyph;
    glyph->advance = int((loaded->advance.x + 32) >> 6);
    if (FT_Render_Glyph(loaded, FT_RENDER_MODE_NORMAL) != 0) return false;

    const FT_Bitmap& bitmap = loaded->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return false;
    glyph->left = loaded->bitmap_left;
    glyph->top = loaded->bitmap_top;
    glyph->width = int(bitmap.width);
    glyph->rows = int(bitmap.rows);
    glyph->coverage.assign(size_t(glyph->width) * size_t(glyph->rows), 0);
    for (int y = 0; y < glyph->rows; ++y) {
        // A negative pitch means the rows are stored from the bottom up.
        const unsigned char* row = bitmap.pitch >= 0 ? bitmap.buffer + ptrdiff_t(y) * bitmap.pitch
                                                     : bitmap.buffer + ptrdiff_t(glyph->rows - 1 - y) * -bitmap.pitch;
        uint8_t* out = glyph->coverage.data() + size_t(y) * size_t(glyph->width);
        for (int x = 0; x < glyph->width; ++x) {
            if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                out[x] = uint8_t(bitmap.num_grays == 256 ? row[x] : row[x] * 255 / std::max(1, bitmap.num_grays - 1));
            } else {
                out[x] = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
            }
        }
    }
    return true;
}

constexpr FreetypeCalls kCalls{openFace, closeFace, openSize, closeSize, render};

}  // namespace
}  // namespace win16::gdi::fonts

extern "C" __attribute__((visibility("default"))) const void* Win16FreetypeCalls() { return &win16::gdi::fonts::kCalls; }
