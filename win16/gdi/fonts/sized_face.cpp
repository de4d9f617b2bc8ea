#include "gdi/fonts/sized_face.h"

#include FT_ADVANCES_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>

#include "gdi/fonts/code_page_1252.h"
#include "gdi/fonts/engine_lock.h"
#include "gdi/fonts/glyph_cache.h"

namespace win16::gdi::fonts {

namespace {

// Hinted outlines only: an embedded bitmap would ignore the anti-aliasing and
// could differ from the outline's advance.
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL;
constexpr int kMinUnitsPerEm = 16;
// Sizes up to this em are rendered whole and kept on disk: every size a dialog
// uses, none of the sizes of a poster.
constexpr int kLargestKeptEm = 48;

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

// Null when the file cannot be opened or is not a scalable face.
FT_Face openScalable(const std::string& path, int index) {
    FT_Library library = freetype();
    if (!library) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), index, &face) != 0) return nullptr;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM < kMinUnitsPerEm) {
        FT_Done_Face(face);
        return nullptr;
    }
    return face;
}

}  // namespace

// ---- the file

std::shared_ptr<LoadedFace> LoadedFace::open(const std::string& path, int index) {
    std::lock_guard lock(engineLock());
    if (auto design = renderedFaces().design(path, index))
        return std::shared_ptr<LoadedFace>(new LoadedFace(path, index, nullptr, *design));
    FT_Face face = openScalable(path, index);
    if (!face) return nullptr;
    return std::shared_ptr<LoadedFace>(new LoadedFace(path, index, face, designOf(face)));
}

FT_Face LoadedFace::face() {
    if (!opened_) {
        opened_ = true;
        face_ = openScalable(path_, index_);
    }
    return face_;
}

LoadedFace::~LoadedFace() {
    std::lock_guard lock(engineLock());
    if (face_) FT_Done_Face(face_);
}

// ---- the size

std::shared_ptr<SizedFace> SizedFace::open(std::shared_ptr<LoadedFace> file, int em) {
    std::lock_guard lock(engineLock());
    GlyphCache& kept = renderedFaces();
    if (auto whole = kept.glyphs(file->path(), file->index(), em))
        return std::shared_ptr<SizedFace>(new SizedFace(std::move(file), nullptr, em, std::move(whole)));
    FT_Face face = file->face();
    if (!face) return nullptr;
    FT_Size size = nullptr;
    if (FT_New_Size(face, &size) != 0) return nullptr;
    if (FT_Activate_Size(size) != 0 || FT_Set_Pixel_Sizes(face, 0, FT_UInt(em)) != 0) {
        FT_Done_Size(size);
        return nullptr;
    }
    std::shared_ptr<SizedFace> sized(new SizedFace(file, size, em));
    if (em <= kLargestKeptEm) {
        if (auto whole = sized->renderAll()) {
            kept.remember(file->path(), file->index(), em, file->design(), whole);
            sized->whole_ = std::move(whole);
        }
    }
    return sized;
}

std::shared_ptr<SizedFace> SizedFace::standIn(int em) {
    return std::shared_ptr<SizedFace>(new SizedFace(nullptr, nullptr, em));
}

SizedFace::~SizedFace() {
    std::lock_guard lock(engineLock());
    if (size_) FT_Done_Size(size_);
}

const DesignMetrics& SizedFace::standInDesign() {
    static const DesignMetrics design = [] {
        DesignMetrics boxes;
        boxes.unitsPerEm = 1000;
        boxes.winAscent = 900;
        boxes.winDescent = 200;
        boxes.hheaAscent = 900;
        boxes.hheaDescent = 200;
        boxes.avgCharWidth = 500;
        boxes.maxAdvance = 500;
        boxes.scalable = false;
        return boxes;
    }();
    return design;
}

const Glyph& SizedFace::glyph(uint8_t ansi) {
    if (whole_) return (*whole_)[ansi];
    std::optional<Glyph>& slot = glyphs_[ansi];
    if (!slot) slot = file_ ? render(ansi) : renderBox(ansi);
    return *slot;
}

std::shared_ptr<const GlyphSet> SizedFace::renderAll() const {
    auto whole = std::make_shared<GlyphSet>();
    bool rendered = true;
    for (int ansi = 0; ansi < 256 && rendered; ++ansi) (*whole)[size_t(ansi)] = render(uint8_t(ansi), &rendered);
    return rendered ? whole : nullptr;
}

Glyph SizedFace::render(uint8_t ansi, bool* rendered) const {
    Glyph glyph;
    auto failed = [&] {
        if (rendered) *rendered = false;
        return glyph;
    };
    FT_Face face = file_->face();
    if (FT_Activate_Size(size_) != 0) return failed();
    // Index 0 is the face's .notdef, which is what a missing character shows.
    FT_UInt index = FT_Get_Char_Index(face, FT_ULong(unicodeOf(ansi)));
    if (FT_Load_Glyph(face, index, kLoadFlags) != 0 && (index == 0 || FT_Load_Glyph(face, 0, kLoadFlags) != 0)) {
        return failed();
    }
    FT_GlyphSlot loaded = face->glyph;
    glyph.advance = int((loaded->advance.x + 32) >> 6);
    if (FT_Render_Glyph(loaded, FT_RENDER_MODE_NORMAL) != 0) return failed();

    const FT_Bitmap& bitmap = loaded->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return failed();
    glyph.left = loaded->bitmap_left;
    glyph.top = loaded->bitmap_top;
    glyph.width = int(bitmap.width);
    glyph.rows = int(bitmap.rows);
    glyph.coverage.assign(size_t(glyph.width) * size_t(glyph.rows), 0);
    for (int y = 0; y < glyph.rows; ++y) {
        // A negative pitch means the rows are stored from the bottom up.
        const unsigned char* row = bitmap.pitch >= 0 ? bitmap.buffer + ptrdiff_t(y) * bitmap.pitch
                                                     : bitmap.buffer + ptrdiff_t(glyph.rows - 1 - y) * -bitmap.pitch;
        uint8_t* out = glyph.coverage.data() + size_t(y) * size_t(glyph.width);
        for (int x = 0; x < glyph.width; ++x) {
            if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                out[x] = uint8_t(bitmap.num_grays == 256 ? row[x] : row[x] * 255 / std::max(1, bitmap.num_grays - 1));
            } else {
                out[x] = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
            }
        }
    }
    return glyph;
}

Glyph SizedFace::renderBox(uint8_t ansi) const {
    Glyph glyph;
    glyph.advance = std::max(2, (em_ + 1) / 2);
    if (ansi == 0x20 || ansi == 0xA0) return glyph;
    glyph.left = 1;
    glyph.width = std::max(1, glyph.advance - 2);
    glyph.rows = std::max(1, (em_ * 7 + 5) / 10);
    glyph.top = glyph.rows;
    glyph.coverage.assign(size_t(glyph.width) * size_t(glyph.rows), 0);
    for (int y = 0; y < glyph.rows; ++y) {
        for (int x = 0; x < glyph.width; ++x) {
            bool edge = x == 0 || y == 0 || x == glyph.width - 1 || y == glyph.rows - 1;
            if (edge) glyph.coverage[size_t(y) * size_t(glyph.width) + size_t(x)] = 255;
        }
    }
    return glyph;
}

}  // namespace win16::gdi::fonts
