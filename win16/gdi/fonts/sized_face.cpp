/*
 * Turns a font file and an em into glyphs for the 256 ANSI codes, asking the cache of rendered
 * faces first and FreeType only when the cache has no answer. A LoadedFace stands for the file and
 * a SizedFace for one size of it, which keeps its file alive through a shared pointer. Both take
 * engineLock to open and to close, while face() and glyph() rely on the caller holding it. A
 * SizedFace without a file draws boxes instead.
 */
#include "gdi/fonts/sized_face.h"

#include <algorithm>

#include "gdi/fonts/code_page_1252.h"
#include "gdi/fonts/engine_lock.h"
#include "gdi/fonts/freetype_plugin.h"
#include "gdi/fonts/glyph_cache.h"
#include "gdi/fonts/plugin_loading.h"

namespace win16::gdi::fonts {

namespace {

// Sizes up to this em are rendered whole and kept on disk: every size a dialog
// uses, none of the sizes of a poster.
constexpr int kLargestKeptEm = 48;

// The plug-in's calls, loaded on first use and kept; null, said once in the
// trace, when it cannot be loaded.
const FreetypeCalls* freetype() {
    static const auto* calls =
        static_cast<const FreetypeCalls*>(pluginCalls(kFreetypePluginFile, kFreetypePluginEntry, "FreeType's plug-in"));
    return calls;
}

}  // namespace

// ---- the file

std::shared_ptr<LoadedFace> LoadedFace::open(const std::string& path, int index) {
    std::lock_guard lock(engineLock());
    // On a cache hit the metrics come from the cache and the null face leaves opened_ false, so
    // face() can still open the file later.
    if (auto design = renderedFaces().design(path, index))
        return std::shared_ptr<LoadedFace>(new LoadedFace(path, index, nullptr, *design));
    const FreetypeCalls* calls = freetype();
    DesignMetrics design;
    void* face = calls ? calls->openFace(path.c_str(), index, &design) : nullptr;
    if (!face) return nullptr;
    return std::shared_ptr<LoadedFace>(new LoadedFace(path, index, face, design));
}

void* LoadedFace::face() {
    if (!opened_) {
        // Set before the attempt, so a file that fails to open is tried once and answers null from
        // then on.
        opened_ = true;
        const FreetypeCalls* calls = freetype();
        face_ = calls ? calls->openFace(path_.c_str(), index_, nullptr) : nullptr;
    }
    return face_;
}

LoadedFace::~LoadedFace() {
    std::lock_guard lock(engineLock());
    if (face_) freetype()->closeFace(face_);
}

// ---- the size

std::shared_ptr<SizedFace> SizedFace::open(std::shared_ptr<LoadedFace> file, int em) {
    std::lock_guard lock(engineLock());
    GlyphCache& kept = renderedFaces();
    if (auto whole = kept.glyphs(file->path(), file->index(), em))
        return std::shared_ptr<SizedFace>(new SizedFace(std::move(file), nullptr, em, std::move(whole)));
    void* face = file->face();
    if (!face) return nullptr;
    void* size = freetype()->openSize(face, em);
    if (!size) return nullptr;
    std::shared_ptr<SizedFace> sized(new SizedFace(file, size, em));
    // If renderAll fails, whole_ stays null and nothing is cached; glyph() then renders one
    // character at a time.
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
    // The lock ends with this body, before the members are destroyed. The size is thus closed
    // before file_ can release the last LoadedFace, whose destructor takes the lock itself.
    std::lock_guard lock(engineLock());
    if (size_) freetype()->closeSize(size_);
}

const DesignMetrics& SizedFace::standInDesign() {
    static const DesignMetrics design = [] {
        DesignMetrics boxes;
        // With 1000 units per em, the width of 500 matches the half-em advance in renderBox.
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
    // Each slot is filled once in a fixed array, so references stay valid. A character that fails
    // to render is stored as an empty glyph and not tried again.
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
    // A face is open, and the plug-in loaded, whenever a size of it has one.
    if (!freetype()->render(file_->face(), size_, unicodeOf(ansi), &glyph)) {
        if (rendered) *rendered = false;
        return Glyph{};
    }
    return glyph;
}

Glyph SizedFace::renderBox(uint8_t ansi) const {
    Glyph glyph;
    // Em 16 gives advance 8, width 6 with a blank column on each side, and (112 + 5) / 10 = 11
    // rows standing on the baseline. The lower limits keep at least one pixel at tiny sizes.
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
