// A face at one pixel size with its rendered glyphs, shared by every font that
// asks for that file at that em. The file is opened once (FaceFile) and each
// size is a FreeType size object on it; glyphs are rendered on first use.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "gdi/fonts/cell_metrics.h"

namespace win16::gdi::fonts {

// One rendered character: 8-bit coverage, its top-left corner `left` pixels
// right of the pen and `top` pixels above the baseline.
struct Glyph {
    int advance = 0;  // hinted, whole pixels
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> coverage;  // width * rows, rows from the top
};

// An opened face file; lives as long as a size uses it.
class LoadedFace {
public:
    // Null when the file cannot be opened or is not a scalable face.
    static std::shared_ptr<LoadedFace> open(const std::string& path, int index);
    ~LoadedFace();
    LoadedFace(const LoadedFace&) = delete;
    LoadedFace& operator=(const LoadedFace&) = delete;

    FT_Face face() const { return face_; }
    const DesignMetrics& design() const { return design_; }

private:
    LoadedFace(FT_Face face, const DesignMetrics& design) : face_(face), design_(design) {}
    FT_Face face_;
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
    SizedFace(std::shared_ptr<LoadedFace> file, FT_Size size, int em)
        : file_(std::move(file)), size_(size), em_(em) {}
    Glyph render(uint8_t ansi) const;
    Glyph renderBox(uint8_t ansi) const;

    std::shared_ptr<LoadedFace> file_;  // null for the stand-in
    FT_Size size_ = nullptr;
    int em_;
    std::array<std::optional<Glyph>, 256> glyphs_;
};

}  // namespace win16::gdi::fonts
