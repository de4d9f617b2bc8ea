/*
 * Opens fonts and draws text with them. openFont() turns a LOGFONT into a face file, opens that
 * file, sizes it to an em and bundles the result with its metrics; if a step fails it ends at the
 * built-in boxes. Resolutions, opened files and sized faces are each cached, so fonts with the
 * same face and em share one SizedFace. textWidth() and renderText() then fetch glyphs from that
 * face byte by byte, both under engineLock().
 */
#include "gdi/font_engine.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "gdi/fonts/engine_lock.h"
#include "gdi/fonts/face_resolution.h"
#include "gdi/fonts/font.h"
#include "kernel/trace.h"

namespace win16::gdi::fonts {

namespace {

constexpr char kStandInFamily[] = "built-in boxes";
// Sizes no font uses any more are dropped once the cache grows past this.
constexpr size_t kSizeCacheTrim = 48;

using Resolved = std::optional<FaceFile>;  // nothing: the built-in boxes

using ResolutionKey = std::tuple<std::string, bool, bool, bool>;
using SizeKey = std::tuple<std::string, int, int>;

// All three under engineLock. Resolutions and opened files are kept for the
// life of the process: a program asks for a handful of faces.
std::map<ResolutionKey, Resolved>& resolutions() {
    static std::map<ResolutionKey, Resolved> cache;
    return cache;
}
std::map<std::pair<std::string, int>, std::shared_ptr<LoadedFace>>& files() {
    static std::map<std::pair<std::string, int>, std::shared_ptr<LoadedFace>> cache;
    return cache;
}
std::map<SizeKey, std::shared_ptr<SizedFace>>& sizes() {
    static std::map<SizeKey, std::shared_ptr<SizedFace>> cache;
    return cache;
}

// Only successes are cached, so a file that failed to open is tried again if asked for later.
std::shared_ptr<LoadedFace> loadFile(const FaceFile& face) {
    auto& cache = files();
    auto key = std::make_pair(face.path, face.index);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto loaded = LoadedFace::open(face.path, face.index);
    if (loaded) cache[key] = loaded;
    return loaded;
}

std::string describe(const FaceRequest& request) {
    std::string text = "\"" + request.name + "\"";
    if (request.bold) text += " bold";
    if (request.italic) text += " italic";
    return text;
}

// The request's own face if fontconfig has it and FreeType can open it, else
// the default sans face, else the boxes; any stand-in is traced once.
Resolved resolve(const FaceRequest& request) {
    // The key holds the family asked for, not the name the program spelt: "System" and a bold
    // "Liberation Sans" share one entry, and so one trace line.
    ResolutionKey key{request.family, request.bold, request.italic, request.generic};
    if (auto it = resolutions().find(key); it != resolutions().end()) return it->second;

    Resolved resolved;
    std::string problem;
    if (auto face = findFace(request); !face) {
        problem = "no such face";
    } else if (!loadFile(*face)) {
        problem = "cannot open " + face->path;
    } else {
        resolved = face;
    }
    if (!resolved) {
        auto fallback = findDefaultSans(request.bold, request.italic);
        if (fallback && loadFile(*fallback)) resolved = fallback;
        std::string servedBy = resolved ? resolved->family + " (" + resolved->path + ")"
                                        : std::string(kStandInFamily);
        win16::trace("font " + describe(request) + ": " + problem + "; served by " + servedBy);
    }
    // Stored even when empty, so a face that ended at the boxes is neither looked up nor traced
    // again.
    resolutions()[key] = resolved;
    return resolved;
}

void trimSizes() {
    auto& cache = sizes();
    if (cache.size() <= kSizeCacheTrim) return;
    // A count of 1 means the cache holds the only reference. Sizes still used by a font stay, so
    // the cache can remain above the limit.
    std::erase_if(cache, [](const auto& entry) { return entry.second.use_count() == 1; });
}

std::shared_ptr<SizedFace> sizedFace(const FaceFile& face, const std::shared_ptr<LoadedFace>& file, int em) {
    // Different heights can meet at one em. With ascent 1854, descent 434 and 2048 units per em,
    // heights 13 and -12 both give em 12 and share a face, though their tmHeight is 13 and 14;
    // hence the metrics live in Font.
    SizeKey key{face.path, face.index, em};
    auto& cache = sizes();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto sized = SizedFace::open(file, em);
    if (sized) {
        trimSizes();
        cache[key] = sized;
    }
    return sized;
}

}  // namespace

std::shared_ptr<const Font> openFont(const LOGFONT& request) {
    std::lock_guard lock(engineLock());
    FaceRequest wanted = requestOf(request);
    Resolved resolved = resolve(wanted);

    auto font = std::make_shared<Font>();
    if (resolved) {
        // resolve() has normally opened this file already, so this finds it in the cache.
        if (auto file = loadFile(*resolved)) {
            const DesignMetrics& design = file->design();
            int em = emPixels(design, request.lfHeight);
            if (auto sized = sizedFace(*resolved, file, em)) {
                // Computed from lfHeight rather than from em, because a positive height also fixes
                // the cell height, which the em alone cannot tell.
                font->metrics = textMetrics(design, request.lfHeight);
                font->family = resolved->family;
                font->file = resolved->path;
                font->face = std::move(sized);
                return font;
            }
        }
        win16::trace("font " + describe(wanted) + ": FreeType cannot size " + resolved->path +
                     "; served by " + kStandInFamily);
    }
    // Reached when nothing resolved or the face could not be sized. font->file stays empty, which
    // is how fileOf() reports the boxes.
    const DesignMetrics& boxes = SizedFace::standInDesign();
    font->metrics = textMetrics(boxes, request.lfHeight);
    font->family = kStandInFamily;
    font->face = SizedFace::standIn(emPixels(boxes, request.lfHeight));
    return font;
}

// The reference points into the font, so the caller must hold on to its shared_ptr while using it.
// No lock is taken, since openFont() finishes the metrics before handing the font out.
const TEXTMETRIC& metricsOf(const Font& font) {
    return font.metrics;
}

const std::string& familyOf(const Font& font) {
    return font.family;
}

const std::string& fileOf(const Font& font) {
    return font.file;
}

int16_t textWidth(const Font& font, std::string_view text) {
    std::lock_guard lock(engineLock());
    int width = 0;
    for (char c : text) {
        // The cast matters where char is signed: 0x99 would otherwise arrive as -103. Capping at
        // each step stops the sum at 32767, the largest width the result can hold.
        width = std::min(width + font.face->glyph(uint8_t(c)).advance, int(INT16_MAX));
    }
    return int16_t(width);
}

TextMask renderText(const Font& font, std::string_view text) {
    TextMask mask;
    mask.width = textWidth(font, text);
    mask.height = std::max<int16_t>(font.metrics.tmHeight, 0);
    mask.coverage.assign(size_t(mask.width) * size_t(mask.height), 0);

    std::lock_guard lock(engineLock());
    const int baseline = font.metrics.tmAscent;
    int pen = 0;
    for (char c : text) {
        // Ends a run whose width was capped at 32767 instead of walking through glyphs that start
        // beyond the mask.
        if (pen >= mask.width) break;
        const Glyph& glyph = font.face->glyph(uint8_t(c));
        const int originX = pen + glyph.left;
        // glyph.top counts upwards from the baseline while rows count downwards: tmAscent 13 and
        // top 10 put the glyph's first row at 3.
        const int originY = baseline - glyph.top;
        // Clipped to the cell: accents above the ascent and italic overhangs
        // past the ends of the run are cut, so a mask never paints outside
        // the extent GetTextExtent reported.
        const int x0 = std::max(0, -originX);
        // The bounds are glyph columns. With originX -2, a glyph 10 wide and a mask 5 wide, x runs
        // from 2 to 6 and fills mask columns 0 to 4. A glyph wholly outside gives an empty range.
        const int x1 = std::min(glyph.width, mask.width - originX);
        const int y0 = std::max(0, -originY);
        const int y1 = std::min(glyph.rows, mask.height - originY);
        for (int y = y0; y < y1; ++y) {
            const uint8_t* from = glyph.coverage.data() + size_t(y) * size_t(glyph.width);
            uint8_t* row = mask.coverage.data() + size_t(originY + y) * size_t(mask.width);
            // Taking the larger value keeps the ink of a neighbour that overlaps this glyph, and
            // unlike adding it cannot pass 255.
            for (int x = x0; x < x1; ++x) row[originX + x] = std::max(row[originX + x], from[x]);
        }
        pen += glyph.advance;
    }
    return mask;
}

}  // namespace win16::gdi::fonts
