// A face at one pixel size with its rendered glyphs, shared by every font that
// asks for that file at that em. The file is opened once (FaceFile) and each
// size is a FreeType size object on it, both through the FreeType plug-in. A size small enough for a dialog is
// rendered whole at once and kept on disk (GlyphCache), so that later runs take
// it from there and open nothing; a larger one renders each glyph on first use.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gdi/fonts/cell_metrics.h"
#include "gdi/fonts/glyph.h"

namespace win16::gdi::fonts {

// A face file; lives as long as a size uses it. One the glyph cache knows is
// opened only when a size of it is not in the cache.
class LoadedFace {
public:
    // Null when the file cannot be opened or is not a scalable face.
    static std::shared_ptr<LoadedFace> open(const std::string& path, int index);
    ~LoadedFace();
    LoadedFace(const LoadedFace&) = delete;
    LoadedFace& operator=(const LoadedFace&) = delete;

    // The plug-in's face, the file opened on first use; null when it cannot
    // be opened. Call with engineLock held.
    void* face();
    const DesignMetrics& design() const { return design_; }
    const std::string& path() const { return path_; }
    int index() const { return index_; }

private:
    LoadedFace(std::string path, int index, void* face, const DesignMetrics& design)
        : path_(std::move(path)), index_(index), face_(face), opened_(face != nullptr), design_(design) {}
    std::string path_;
    int index_;
    void* face_;
    bool opened_;  // face_ has been asked of FreeType
    DesignMetrics design_;
};

class SizedFace {
public:
    // Null when FreeType cannot make the size.
    static std::shared_ptr<SizedFace> open(std::shared_ptr<LoadedFace> file, int em);
    // Draws every character as an outlined box: what the system falls back to
    // when it has no usable face file at all.
    static std::shared_ptr<SizedFace> standIn(int em);
    ~SizedFace();
    SizedFace(const SizedFace&) = delete;
    SizedFace& operator=(const SizedFace&) = delete;

    // Call with engineLock held. The reference stays valid as long as this face.
    const Glyph& glyph(uint8_t ansi);

    // The design metrics of the built-in boxes, for their TEXTMETRIC.
    static const DesignMetrics& standInDesign();

private:
    SizedFace(std::shared_ptr<LoadedFace> file, void* size, int em, std::shared_ptr<const GlyphSet> whole = nullptr)
        : file_(std::move(file)), size_(size), em_(em), whole_(std::move(whole)) {}
    // Null when some character could not be rendered: a size is kept only whole.
    std::shared_ptr<const GlyphSet> renderAll() const;
    // `rendered` becomes false when FreeType failed on the way.
    Glyph render(uint8_t ansi, bool* rendered = nullptr) const;
    Glyph renderBox(uint8_t ansi) const;

    std::shared_ptr<LoadedFace> file_;  // null for the stand-in
    void* size_ = nullptr;              // the plug-in's; null when every glyph is in whole_
    int em_;
    std::shared_ptr<const GlyphSet> whole_;  // every character, when rendered at once
    std::array<std::optional<Glyph>, 256> glyphs_;
};

}  // namespace win16::gdi::fonts
