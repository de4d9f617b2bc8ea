/*
 * Stores rendered glyph sets and design metrics in a file through one GlyphCache and reads them
 * back through another, which stands for the next run of the program. An entry is found by face
 * file, face index and em size, and only while the face, the renderer and the hinting settings are
 * what they were when it was stored. The fixture supplies a throwaway directory with a small face
 * file, whose contents need not be a real font because the glyphs are made up here.
 */
#include "gdi/fonts/glyph_cache.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

namespace win16::gdi::fonts {
namespace {

namespace fs = std::filesystem;

// Identifies the renderer behind the glyphs. Entries stored under one string must not answer to a
// cache opened with another.
constexpr char kRenderer[] = "/lib/libfreetype.so.6\t1000\t1";

// The flags bold, fixedPitch and scalable keep their defaults, and the round trip below checks
// them along with the ones set here.
DesignMetrics someDesign() {
    DesignMetrics design;
    design.unitsPerEm = 2048;
    design.winAscent = 1854;
    design.winDescent = 434;
    design.lineGap = 67;
    design.hheaAscent = 1854;
    design.hheaDescent = 434;
    design.avgCharWidth = 904;
    design.maxAdvance = 4096;
    design.serif = true;
    design.italic = true;
    return design;
}

// Every character a different glyph, some of them without ink.
std::shared_ptr<const GlyphSet> someGlyphs(int em) {
    auto set = std::make_shared<GlyphSet>();
    for (int c = 0; c < 256; ++c) {
        // Remainders by different numbers keep neighbouring characters apart, so swapped or
        // shifted entries are noticed. Character 12 is 2 wide and 5 high, giving ten bytes from 12
        // * 31 = 372, stored as 116. Multiples of 5 or 7 have no pixels at all, and left is -1 for
        // even characters, which tests the sign.
        Glyph& g = (*set)[size_t(c)];
        g.advance = em / 2 + c % 3;
        g.left = c % 2 - 1;
        g.top = em - c % 4;
        g.width = c % 5;
        g.rows = c % 7;
        for (int i = 0; i < g.width * g.rows; ++i) g.coverage.push_back(uint8_t(c * 31 + i));
    }
    return set;
}

bool sameGlyphs(const GlyphSet& a, const GlyphSet& b) {
    for (size_t c = 0; c < a.size(); ++c) {
        const Glyph &x = a[c], &y = b[c];
        if (x.advance != y.advance || x.left != y.left || x.top != y.top || x.width != y.width || x.rows != y.rows ||
            x.coverage != y.coverage)
            return false;
    }
    return true;
}

class GlyphCacheTest : public ::testing::Test {
public:
    void SetUp() override {
        // mkdtemp writes the chosen name into its argument, so this has to be an array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/qm5-glyph-cache-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        face_ = (dir_ / "face.ttf").string();
        // The temporary stream closes at the end of the statement, so the face file is complete
        // before a cache looks at it.
        std::ofstream(face_) << "outlines";
        // The directory named cache does not exist yet, so the first store has to create it.
        file_ = (dir_ / "cache" / "glyphs").string();
    }
    void TearDown() override {
        // The environment belongs to the process and would otherwise change the outcome of later
        // tests.
        unsetenv("FREETYPE_PROPERTIES");
        fs::remove_all(dir_);
    }
    void fill() {
        GlyphCache cache(file_, kRenderer);
        ASSERT_TRUE(cache.remember(face_, 0, 13, someDesign(), someGlyphs(13)));
        ASSERT_TRUE(cache.remember(face_, 0, 16, someDesign(), someGlyphs(16)));
    }

    fs::path dir_;
    std::string face_, file_;
};

TEST_F(GlyphCacheTest, SizesComeBackInTheNextRunAsTheyWereRendered) {
    fill();
    GlyphCache next(file_, kRenderer);
    auto design = next.design(face_, 0);
    ASSERT_TRUE(design);
    EXPECT_EQ(design->winAscent, 1854);
    EXPECT_EQ(design->avgCharWidth, 904);
    EXPECT_TRUE(design->serif && design->italic && design->scalable);
    EXPECT_FALSE(design->bold || design->fixedPitch);
    for (int em : {13, 16}) {
        auto glyphs = next.glyphs(face_, 0, em);
        ASSERT_TRUE(glyphs) << em;
        EXPECT_TRUE(sameGlyphs(*glyphs, *someGlyphs(em))) << em;
    }
    // Size and face index must match exactly: neither the nearby size 14 nor index 1 of the same
    // file may borrow an entry.
    EXPECT_FALSE(next.glyphs(face_, 0, 14));
    EXPECT_FALSE(next.glyphs(face_, 1, 13));
    EXPECT_FALSE(next.design(face_, 1));
}

TEST_F(GlyphCacheTest, AnyChangeToWhatTheGlyphsCameFromIsAMiss) {
    struct Case {
        const char* what;
        std::function<void(const GlyphCacheTest&)> change;
        const char* renderer = kRenderer;
    };
    const Case cases[] = {
        {"the face file rewritten", [](const GlyphCacheTest& t) { std::ofstream(t.face_) << "other outlines"; }},
        {"the face file touched",
         [](const GlyphCacheTest& t) {
             // Only the time moves, by five seconds, while contents and size stay the same.
             fs::last_write_time(t.face_, fs::last_write_time(t.face_) + std::chrono::seconds(5));
         }},
        {"the face file made unreadable", [](const GlyphCacheTest& t) { fs::permissions(t.face_, fs::perms::none); }},
        {"the face file removed", [](const GlyphCacheTest& t) { fs::remove(t.face_); }},
        {"the hinting tuned", [](const GlyphCacheTest&) { setenv("FREETYPE_PROPERTIES", "truetype:interpreter-version=35", 1); }},
        {"another FreeType", [](const GlyphCacheTest&) {}, "/lib/libfreetype.so.6\t1000\t2"},
        {"the cache cut short", [](const GlyphCacheTest& t) { fs::resize_file(t.file_, fs::file_size(t.file_) - 1); }},
        {"the cache damaged", [](const GlyphCacheTest& t) { std::ofstream(t.file_, std::ios::in | std::ios::out) << "x"; }},
    };
    for (const Case& c : cases) {
        // Runs anew for each case, so it must also be able to store over the stale, shortened or
        // damaged cache the previous case left.
        fill();
        c.change(*this);
        // Opened after the change, as a later run would find things.
        GlyphCache next(file_, c.renderer);
        EXPECT_FALSE(next.design(face_, 0)) << c.what;
        EXPECT_FALSE(next.glyphs(face_, 0, 13)) << c.what;
        unsetenv("FREETYPE_PROPERTIES");
        // Brings a removed or rewritten face back. A face made unreadable still has its contents
        // and only needs the permissions restored below.
        std::ofstream(face_) << "outlines";
        fs::permissions(face_, fs::perms::owner_read | fs::perms::owner_write);
    }
}

TEST_F(GlyphCacheTest, KeepsTheSizesOfThisRunFirstAndNoMoreThanItsBound) {
    fill();
    GlyphCache run(file_, kRenderer);
    // Reading size 16 marks it as used by this run, while 13 stays untouched and is the one to be
    // dropped.
    ASSERT_TRUE(run.glyphs(face_, 0, 16));
    // Adds kMostKept - 1 sizes, which together with 16 fill the bound exactly. The last em is
    // therefore 20 + kMostKept - 2.
    for (int em = 20; em < 20 + int(GlyphCache::kMostKept) - 1; ++em)
        EXPECT_TRUE(run.remember(face_, 0, em, someDesign(), someGlyphs(em))) << em;
    // The bound is reached: the size this run took and those it made stay, the
    // one it left gives way.
    GlyphCache next(file_, kRenderer);
    EXPECT_TRUE(next.glyphs(face_, 0, 16));
    EXPECT_TRUE(next.glyphs(face_, 0, 20 + int(GlyphCache::kMostKept) - 2));
    EXPECT_FALSE(next.glyphs(face_, 0, 13));
    // With the file full of this run's own sizes nothing may give way, so the store is refused.
    EXPECT_FALSE(run.remember(face_, 0, 99, someDesign(), someGlyphs(99)));
    EXPECT_TRUE(run.glyphs(face_, 0, 99)) << "kept for the run all the same";
}

TEST_F(GlyphCacheTest, ASizeNotYetReadWhenAnotherRunReplacesTheFileIsAMiss) {
    fill();
    GlyphCache run(file_, kRenderer);
    ASSERT_TRUE(run.glyphs(face_, 0, 13));
    GlyphCache other(file_, kRenderer);
    ASSERT_TRUE(other.remember(face_, 0, 20, someDesign(), someGlyphs(20)));
    EXPECT_TRUE(run.glyphs(face_, 0, 13)) << "read before";
    // The object knew of size 16 from the file it opened, but that file has been replaced. It must
    // report a miss rather than read glyphs from the wrong place.
    EXPECT_FALSE(run.glyphs(face_, 0, 16));
}

TEST_F(GlyphCacheTest, WithoutAPlaceToWriteSizesAreKeptForTheRun) {
    GlyphCache cache("", kRenderer);
    // The result tells whether the file was written, not whether the size is usable: both lookups
    // on the same object still succeed.
    EXPECT_FALSE(cache.remember(face_, 0, 13, someDesign(), someGlyphs(13)));
    EXPECT_TRUE(cache.glyphs(face_, 0, 13));
    EXPECT_TRUE(cache.design(face_, 0));
}

}  // namespace
}  // namespace win16::gdi::fonts
