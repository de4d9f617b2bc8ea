// Faces rendered at a size, kept on disk from run to run. Opening a face file,
// running its hinting programs at a size and rendering the characters costs a
// dialog more than drawing them, while every run draws the same few faces at
// the same few sizes (without it a headless capture of the pattern takes a
// third longer). An entry holds while its face file (size, modification and
// change times, inode), the FreeType library that rendered it and the platform
// library that asked it are as they were, and FREETYPE_PROPERTIES, which tunes
// the hinting, reads the same; anything changed, missing or damaged is a miss,
// and the face is rendered anew.
#pragma once

#include <sys/stat.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "gdi/fonts/cell_metrics.h"
#include "gdi/fonts/glyph.h"

namespace win16::gdi::fonts {

class GlyphCache {
public:
    // An empty path or renderer keeps nothing. `renderer` says which FreeType
    // library renders: what a change of it must change.
    GlyphCache(std::string path, std::string renderer);

    // The design metrics of a face file kept at any size; nullopt on a miss.
    std::optional<DesignMetrics> design(const std::string& file, int index) const;
    // Every character of the face at `em` pixels; null on a miss.
    std::shared_ptr<const GlyphSet> glyphs(const std::string& file, int index, int em);

    // Adds the face at `em` and rewrites the file, which holds the entry while
    // the face file is as it is now. The file keeps at most kMostKept sizes,
    // those this process took or made first: what runs of dialogs draw, and no
    // pile of every size a program ever used. False when it is not written (the
    // entry is kept in memory all the same).
    bool remember(const std::string& file, int index, int em, const DesignMetrics& design,
                  std::shared_ptr<const GlyphSet> glyphs);

    static constexpr size_t kMostKept = 16;

private:
    struct FileState {
        int64_t size = -1;  // -1: not there
        int64_t mtimeNs = 0;
        int64_t ctimeNs = 0;
        uint64_t inode = 0;
        bool operator==(const FileState&) const = default;
    };
    struct Entry {
        FileState state;
        DesignMetrics design;
        std::shared_ptr<const GlyphSet> glyphs;  // null until read from the file
        uint64_t offset = 0;  // of its glyphs in the file the index came from
        uint64_t length = 0;
        bool used = false;  // taken or made by this process
    };
    using Key = std::tuple<std::string, int, int>;  // file, index, em

    static FileState stateOf(const struct stat& info);
    static FileState stateOf(const std::string& file);
    std::string header() const;
    void load();
    bool loadIndex(int fd);
    std::shared_ptr<const GlyphSet> read(const Entry& entry) const;

    std::string path_;
    std::string renderer_;
    FileState loaded_;  // of the file the index came from
    std::map<Key, Entry> entries_;
};

// The cache of this process: beside the face cache, for this copy of the
// platform library and the FreeType it has loaded. Call with engineLock held.
GlyphCache& renderedFaces();

}  // namespace win16::gdi::fonts
