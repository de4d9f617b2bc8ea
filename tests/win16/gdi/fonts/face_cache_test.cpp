/*
 * Checks a cache of font lookups that is kept in a file between runs. An answer is stored with the
 * paths it was derived from, and a later FaceCache on the same file gives it back only while those
 * sources are unchanged. The tests play the next run by opening a second FaceCache on that file.
 * They also cover damaged files, places that cannot be written and names the format cannot hold.
 */
#include "gdi/fonts/face_cache.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace win16::gdi::fonts {
namespace {

namespace fs = std::filesystem;

const FaceFile kSans{"Liberation Sans", "/fonts/LiberationSans-Regular.ttf", 0};

// Each test gets its own temporary folder. The members are public because the plain functions in
// the case tables reach them through a fixture reference.
class FaceCacheTest : public ::testing::Test {
public:
    void SetUp() override {
        // A writable array is needed, since mkdtemp puts the generated name into it.
        char pattern[] = "/tmp/qm5-face-cache-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        conf_ = (dir_ / "fonts.conf").string();
        face_ = (dir_ / "face.ttf").string();
        write(conf_, "<fontconfig/>");
        write(face_, "glyphs");
        // The "cache" folder does not exist yet, so storing the first answer has to create it.
        file_ = (dir_ / "cache" / "faces").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    static void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    // A new modification time that no clock tick can make equal by chance.
    static void touch(const std::string& path) {
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
    }
    // A cache that knows one face and one question without an answer.
    void fill() {
        FaceCache cache(file_);
        FaceFile face{"Sans", face_, 1};
        // The path "not yet" names nothing, so its absence is part of what the answer depends on;
        // creating it later must invalidate the answer.
        ASSERT_TRUE(cache.remember("---Arial", face, {conf_, dir_.string(), (dir_ / "not yet").string()}));
        ASSERT_TRUE(cache.remember("---Nothing", std::nullopt, {conf_, dir_.string(), (dir_ / "not yet").string()}));
    }

    fs::path dir_;
    std::string conf_, face_, file_;
};

TEST_F(FaceCacheTest, AnswersComeBackInTheNextRun) {
    fill();
    FaceCache next(file_);
    auto face = next.find("---Arial");
    // The result has two levels: the outer optional says whether the question is known, the inner
    // one whether it had a face. "---Nothing" is known without a face, while "b--Arial" was never
    // asked.
    ASSERT_TRUE(face && *face);
    EXPECT_EQ((*face)->family, "Sans");
    EXPECT_EQ((*face)->path, face_);
    EXPECT_EQ((*face)->index, 1);
    auto none = next.find("---Nothing");
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    EXPECT_FALSE(next.find("b--Arial"));
}

TEST_F(FaceCacheTest, AnyChangeToWhatTheAnswersCameFromForgetsThemAll) {
    struct Case {
        const char* what;
        void (*change)(const FaceCacheTest&);
    } cases[] = {
        {"a configuration file edited", [](const FaceCacheTest& t) { touch(t.conf_); }},
        {"a configuration file grown", [](const FaceCacheTest& t) { std::ofstream(t.conf_, std::ios::app) << " "; }},
        {"a configuration file removed", [](const FaceCacheTest& t) { fs::remove(t.conf_); }},
        {"a missing configuration made", [](const FaceCacheTest& t) { write((t.dir_ / "not yet").string(), ""); }},
        {"a face file replaced", [](const FaceCacheTest& t) { touch(t.face_); }},
        {"the fontconfig environment changed", [](const FaceCacheTest&) { setenv("FONTCONFIG_PATH", "/x", 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill();
        c.change(*this);
        FaceCache next(file_);
        EXPECT_FALSE(next.find("---Arial"));
        // Even a change to the face file, which concerns Arial alone, drops this answer too: the
        // cache is forgotten as a whole.
        EXPECT_FALSE(next.find("---Nothing"));
        // Undoes the changes so that the next case starts from a working configuration and a
        // missing "not yet".
        unsetenv("FONTCONFIG_PATH");
        write(conf_, "<fontconfig/>");
        fs::remove((dir_ / "not yet"));
    }
}

TEST_F(FaceCacheTest, ADamagedFileIsAMissAndIsWrittenAnew) {
    struct Case {
        const char* what;
        // Takes the contents of a good file and returns the damaged version to write in its place.
        std::string (*damage)(const std::string& good);
    } cases[] = {
        {"emptied", [](const std::string&) { return std::string(); }},
        {"cut short in a record", [](const std::string& good) { return good.substr(0, good.size() - 3); }},
        {"an unknown record", [](const std::string& good) { return good + "font\tx\n"; }},
        {"a record short of a field", [](const std::string& good) { return good + "face\t---X\t0\tSans\n"; }},
        {"not a number", [](const std::string& good) { return good + "source\tsoon\t0\t/\n"; }},
        {"another format", [](const std::string& good) { return "qm5-faces 2" + good.substr(good.find('\n')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill();
        std::string good;
        {
            // The inner block closes the stream before the file is overwritten.
            std::ifstream in(file_);
            good.assign(std::istreambuf_iterator<char>(in), {});
        }
        write(file_, c.damage(good));
        FaceCache damaged(file_);
        // Arial's own record is intact in the cases that merely append a bad line, yet it is lost
        // as well: one bad record discards the whole file.
        EXPECT_FALSE(damaged.find("---Arial"));
        EXPECT_TRUE(damaged.remember("---Arial", kSans, {conf_}));
        FaceCache next(file_);
        auto face = next.find("---Arial");
        ASSERT_TRUE(face && *face);
        // The new family name, not the "Sans" stored by fill, shows that the file was really
        // rewritten.
        EXPECT_EQ((*face)->family, "Liberation Sans");
    }
}

TEST_F(FaceCacheTest, WithoutAPlaceToWriteAnswersAreKeptForTheRun) {
    // One path is empty; the other runs through a regular file, so its folders cannot be created.
    for (const std::string& nowhere : {std::string(), conf_ + "/under a file/faces"}) {
        FaceCache cache(nowhere);
        // False means the answer did not reach the disk; it can still be found in this object.
        EXPECT_FALSE(cache.remember("---Arial", kSans, {conf_}));
        auto face = cache.find("---Arial");
        ASSERT_TRUE(face && *face) << nowhere;
        EXPECT_EQ((*face)->path, kSans.path);
    }
}

TEST_F(FaceCacheTest, NamesHoldingTabsOrLineBreaksAreNotWritten) {
    FaceCache cache(file_);
    // Records are lines with fields separated by tabs, so a tab or line break in a name would
    // break them. The call still succeeds, and the record is left out of the file without harming
    // the one for Times.
    ASSERT_TRUE(cache.remember("---Odd\tName", kSans, {conf_}));
    ASSERT_TRUE(cache.remember("---Arial", FaceFile{"Line\nBreak", kSans.path, 0}, {conf_}));
    ASSERT_TRUE(cache.remember("---Times", kSans, {conf_}));
    FaceCache next(file_);
    EXPECT_FALSE(next.find("---Odd\tName"));
    EXPECT_FALSE(next.find("---Arial"));
    EXPECT_TRUE(next.find("---Times"));
}

TEST(FaceCachePath, LiesInTheUsersCacheFolder) {
    const char* savedCache = getenv("XDG_CACHE_HOME");
    // Copied because the pointer from getenv may no longer be valid once setenv changes the
    // variable.
    std::string saved = savedCache ? savedCache : "";
    setenv("XDG_CACHE_HOME", "/var/tmp/c", 1);
    EXPECT_EQ(fs::path(faceCachePath()).parent_path(), "/var/tmp/c/qm5capture");
    setenv("XDG_CACHE_HOME", "relative", 1);  // ignored, as the XDG rules say
    EXPECT_EQ(fs::path(faceCachePath()).parent_path(), fs::path(getenv("HOME")) / ".cache" / "qm5capture");
    // Puts the variable back, or removes it if it was unset, so that other tests in the process
    // see the original environment.
    if (savedCache) setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CACHE_HOME");
}

}  // namespace
}  // namespace win16::gdi::fonts
