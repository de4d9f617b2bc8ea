#include "qm5/plugin_library.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path kPluginFolder = QM5_TEST_PLUGIN_DIR;
constexpr const char* kPluginFile = "libqm5-test-plugin.so";
constexpr const char* kEntry = "qm5TestPluginAnswer";
using Entry = int();

// A folder of the test's own, removed with it.
struct ScratchFolder {
    ScratchFolder() : path(fs::temp_directory_path() / ("qm5-plugins-" + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchFolder() { fs::remove_all(path); }
    const fs::path path;
};

TEST(PluginLibrary, RefusesWhatItCannotLoadWithThePathAndTheLoadersReason) {
    const ScratchFolder scratch;
    const fs::path& folder = scratch.path;
    // Longer than an ELF header, so that the loader reads one and finds it wrong.
    const fs::path notAPlugin = folder / "libqm5-not-a-plugin.so";
    std::ofstream(notAPlugin) << std::string(200, 'x');
    struct Case {
        const char* what;
        fs::path neighbour;
        const char* file;
        const char* symbol;
        std::string why;
        bool opened;
    };
    const std::string plugin = (kPluginFolder / kPluginFile).string();
    const Case cases[] = {
        {"a missing plug-in", kPluginFolder / "neighbour", "libqm5-no-such-plugin.so", kEntry,
         "cannot load " + (kPluginFolder / "libqm5-no-such-plugin.so").string() +
             ": cannot open shared object file: No such file or directory",
         false},
        {"a plug-in without the symbol", kPluginFolder / "neighbour", kPluginFile, "qm5NoSuchEntry",
         "cannot load " + plugin + ": undefined symbol: qm5NoSuchEntry", true},
        {"a file that is no shared object", folder / "neighbour", "libqm5-not-a-plugin.so", kEntry,
         "cannot load " + notAPlugin.string() + ": invalid ELF header", false},
        // The C library lies on the library path: a name alone would open it.
        {"a neighbour whose folder is unknown", fs::path(), "libc.so.6", "puts",
         "cannot load libc.so.6: the folder it lies in cannot be told", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qm5::PluginLibrary library(c.neighbour, c.file);
        std::string why = "(untouched)";
        EXPECT_EQ(library.symbol(c.symbol, why), nullptr);
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(library.opened(), c.opened);
    }
}

TEST(PluginLibrary, OpensAtTheFirstLookupThatCanAndKeepsItOpen) {
    const ScratchFolder scratch;
    const fs::path& folder = scratch.path;
    qm5::PluginLibrary library(folder / "neighbour", kPluginFile);
    EXPECT_EQ(library.path(), folder / kPluginFile);
    std::string why;
    EXPECT_EQ(library.function<Entry>(kEntry, why), nullptr) << "no plug-in lies there yet";
    EXPECT_FALSE(library.opened());

    fs::copy_file(kPluginFolder / kPluginFile, folder / kPluginFile);
    why.clear();
    Entry* entry = library.function<Entry>(kEntry, why);
    ASSERT_NE(entry, nullptr) << why;
    EXPECT_EQ(entry(), 42);
    EXPECT_TRUE(why.empty()) << why;
    EXPECT_TRUE(library.opened());

    // Its file gone, it is still open, and what it has is still found.
    fs::remove(folder / kPluginFile);
    EXPECT_EQ(library.function<Entry>(kEntry, why), entry);
    EXPECT_EQ(library.symbol("qm5NoSuchEntry", why), nullptr);
    EXPECT_EQ(why, "cannot load " + (folder / kPluginFile).string() + ": undefined symbol: qm5NoSuchEntry");
}

TEST(PluginNeighbours, NameTheObjectThatHoldsAnAddressOrDefinesASymbol) {
    // The program's own file, whatever name it was started by: a test that
    // runs itself again as /proc/self/exe still finds the plug-ins beside it.
    EXPECT_EQ(qm5::fileHolding(reinterpret_cast<const void*>(&qm5::fileHolding)), fs::read_symlink("/proc/self/exe"))
        << "the loader is linked into the test program";
    // libpng, which the test program links for the PNG tests.
    EXPECT_EQ(qm5::fileDefining("png_access_version_number").filename().string().rfind("libpng", 0), 0u);
    EXPECT_TRUE(qm5::fileHolding(nullptr).empty());
    EXPECT_TRUE(qm5::fileDefining("qm5NoSuchSymbolAnywhere").empty());
}

}  // namespace

namespace {

// A library of the system's is taken by its soname from the library path, and
// refused in the same words when there is none of that name.
TEST(PluginLibrary, ASystemLibraryIsFoundByItsSoname) {
    qm5::PluginLibrary zlib("libz.so.1");
    std::string why;
    using Version = const char*();
    Version* version = zlib.function<Version>("zlibVersion", why);
    ASSERT_NE(version, nullptr) << why;
    EXPECT_STRNE(version(), "");

    qm5::PluginLibrary missing("libqm5-no-such-library.so.0");
    EXPECT_EQ(missing.symbol("anything", why), nullptr);
    EXPECT_EQ(why, "cannot load libqm5-no-such-library.so.0: cannot open shared object file: No such file or directory");
}

}  // namespace
