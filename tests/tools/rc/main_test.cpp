// Runs win16rc as the build does, on the module's own resource files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as written. A file that cannot be opened reads as an empty string.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test a fresh temporary directory, removed afterwards, and runs the real program in a
// shell with its outputs and its error text sent there.
class Win16Rc : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "win16rc_test.XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the buffer it is given, so pattern holds the real name
        // only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    int run(const fs::path& def, const fs::path& rc) {
        // QM5_BIN_DIR is a string literal joined to its neighbours. The quotes keep paths with
        // spaces in one piece, and each run overwrites stderr.txt.
        std::string command = "'" QM5_BIN_DIR "/win16rc' --def '" + def.string() + "' --rc '" + rc.string() +
                              "' --source '" + (dir_ / "out.cpp").string() + "' --exports '" +
                              (dir_ / "out.exports").string() + "' --depfile '" + (dir_ / "out.d").string() +
                              "' 2> '" + (dir_ / "stderr.txt").string() + "'";
        int status = std::system(command.c_str());
        // system returns a wait status, not the exit code. A run ended by a signal gives -1, which
        // cannot be mistaken for the program's own 0 or 1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir_;
};

TEST_F(Win16Rc, WritesHeaderVersionScriptAndDepfile) {
    const fs::path resources = fs::path(QM5_SOURCE_DIR) / "module/resources";
    ASSERT_EQ(run(resources / "QM5Capt.def", resources / "QM5Capt.rc"), 0) << readText(dir_ / "stderr.txt");

    // This is a linker version script: the module header and the exports stay visible, and "local:
    // *" hides the other symbols.
    EXPECT_EQ(readText(dir_ / "out.exports"),
              "{\n  global:\n    Win16Module;\n    ENTRYPOINT1;\n    ACQUIREPROC;\n    WEP;\n    ___EXPORTEDSTUB;\n    ABOUT;\n  local: *;\n};\n");
    const fs::path r = resources;
    EXPECT_EQ(readText(dir_ / "out.d"),
              (dir_ / "out.cpp").string() + ": " + (r / "QM5Capt.rc").string() + " " + (r / "QM5Capt.def").string() +
                  " " + (r / "logo.bmp").string() + " " + (r / "logo_mask.bmp").string() + " " +
                  (r / "wordmark.bmp").string() + "\n");
    std::string source = readText(dir_ / "out.cpp");
    EXPECT_NE(source.find("#include \"win16/module_format.h\""), std::string::npos);
    EXPECT_NE(source.find("extern \"C\" BOOL LibMain(HINSTANCE, WORD, WORD, LPSTR);"), std::string::npos);
    EXPECT_NE(source.find("extern \"C\" const Win16ModuleHeader Win16Module = {"), std::string::npos);

    // A second run with nothing changed leaves the outputs as they are.
    auto before = fs::last_write_time(dir_ / "out.cpp");
    // Set back by an hour, the time would visibly change if the file were written again, even
    // where the file system keeps coarse times.
    fs::last_write_time(dir_ / "out.cpp", before - std::chrono::hours(1));
    ASSERT_EQ(run(resources / "QM5Capt.def", resources / "QM5Capt.rc"), 0);
    EXPECT_EQ(fs::last_write_time(dir_ / "out.cpp"), before - std::chrono::hours(1));
}

TEST_F(Win16Rc, AnErrorWritesNothing) {
    std::ofstream(dir_ / "m.def") << "LIBRARY M\nEXPORTS\n  A @1\n";
    std::ofstream(dir_ / "m.rc") << "1 USER BEGIN END\n2 USER BEGIN 1 2 END\n";
    EXPECT_EQ(run(dir_ / "m.def", dir_ / "m.rc"), 1);
    EXPECT_EQ(readText(dir_ / "stderr.txt"), (dir_ / "m.rc").string() + ":2: expected ',' but found '2'\n");
    for (const char* output : {"out.cpp", "out.exports", "out.d"}) EXPECT_FALSE(fs::exists(dir_ / output)) << output;
    // The three entries are m.def, m.rc and the stderr.txt made by the shell.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);  // no temporaries

    // m.rc still holds its error, so the output shows that an unreadable .def is reported ahead of
    // it. A file that cannot be read has no line to name.
    EXPECT_EQ(run(dir_ / "missing.def", dir_ / "m.rc"), 1);
    EXPECT_EQ(readText(dir_ / "stderr.txt"), (dir_ / "missing.def").string() + ": cannot read file\n");
}

}  // namespace
