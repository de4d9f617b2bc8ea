/*
 * Checks how a settings file, loaded by loadSettings, changes the MCI devices and driver options.
 * A test writes a small file into a temporary folder, loads it, then opens devices with command
 * strings and reads from the inherited log what reached the fake driver. Where a file is refused,
 * the opens that follow show that earlier settings still hold.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "mci_fixture.h"

namespace {

namespace fs = std::filesystem;

class SettingsFileTest : public mcitest::MciTest {
protected:
    // The base fixture goes first: it clears the registry and names the starting device types. The
    // process id in the folder name keeps test processes running at the same time out of each
    // other's files.
    void SetUp() override {
        MciTest::SetUp();
        dir = fs::temp_directory_path() / ("qm5-settings-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::remove_all(dir);
        MciTest::TearDown();
    }
    // Each call overwrites the same file. Binary mode keeps newlines and NUL bytes as given, and
    // the temporary stream closes at the end of its statement, so the text is on disk before the
    // path is returned.
    std::string write(const std::string& text) {
        std::string path = (dir / "qm5.ini").string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    fs::path dir;
};

TEST_F(SettingsFileTest, AGoodFileSetsTypesAndOptions) {
    std::string path = write(
        "; devices of this machine\n"
        "[MCI]\n"
        "VCR = Fake\n"
        "videodisc=nowhere\n"
        "\n"
        "[Fake]\n"
        "Save = /tmp/Frame One.bmp\n"
        "WHERE=0 0 768 576\n"
        "[other]\n"
        "save=elsewhere.bmp\n");
    std::string error = "sentinel";
    ASSERT_TRUE(win16::mci::loadSettings(path, &error)) << error;

    EXPECT_EQ(send("open vcr alias v"), 0u);
    ASSERT_EQ(log.opens.size(), 1u);
    // Keys arrive in lower case, values keep their case and inner spaces, and the save of [other]
    // does not leak into this driver's options.
    std::map<std::string, std::string> expected{{"save", "/tmp/Frame One.bmp"}, {"where", "0 0 768 576"}};
    EXPECT_EQ(log.opens[0].options, expected);
    // An unknown driver is no error of the file; opening it is.
    EXPECT_EQ(send("open videodisc"), DWORD(MCIERR_CANNOT_LOAD_DRIVER));
    // What the file does not name stays.
    EXPECT_EQ(send("open vorqm5 alias q"), 0u);
    EXPECT_TRUE(win16::mci::loadSettings(write(""), nullptr));
}

// Driver sections without an [mci] section name no device a program could
// open: loaded as they are, with one line saying so; any device type, or no
// driver section at all, is no such file.
TEST_F(SettingsFileTest, DriverSectionsWithoutDeviceTypesAreLoadedWithAWarning) {
    struct Case {
        const char* text;
        const char* warning;
    } cases[] = {
        {"[qm5]\nsource=/dev/video0\n", "driver sections ([qm5]) but no [mci] section, so no MCI device type is named"},
        {"[QM5]\nsize=standard\n[overlay]\nloop=no\n",
         "driver sections ([overlay], [qm5]) but no [mci] section, so no MCI device type is named"},
        {"[mci]\n[qm5]\nskip=1\n", "driver sections ([qm5]) but no [mci] section, so no MCI device type is named"},
        {"[mci]\nvorqm5=qm5\n[qm5]\nskip=1\n", ""},
        {"[mci]\nvcr=fake\n", ""},
        {"; nothing\n", ""},
    };
    // Loads build on one another, as nothing clears the registry between cases. The sentinel makes
    // an untouched warning differ from an empty one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error, warning = "sentinel";
        EXPECT_TRUE(win16::mci::loadSettings(write(c.text), &error, &warning)) << error;
        EXPECT_EQ(warning, c.warning);
    }
    // The source set by the first case outlives later [qm5] sections that set size and skip, so
    // loading merges options by key.
    EXPECT_EQ(win16::mci::driverOptions("qm5").at("source"), "/dev/video0") << "the options are loaded all the same";
}

TEST_F(SettingsFileTest, AMissingFileChangesNothing) {
    std::string error;
    std::string path = (dir / "absent.ini").string();
    EXPECT_FALSE(win16::mci::loadSettings(path, &error));
    EXPECT_EQ(error, "cannot read the settings file: No such file or directory");
    // A folder is refused like an absent file.
    EXPECT_FALSE(win16::mci::loadSettings(dir.string(), &error));
    EXPECT_EQ(send("open vorqm5 alias q"), 0u);
}

TEST_F(SettingsFileTest, ALineOutOfFormRefusesTheWholeFile) {
    struct Case {
        // A std::string, because one case holds a NUL that would end a C string; its length of 16
        // is 6 for the section line, 8 for vcr=fake, the NUL and the newline.
        std::string text;
        const char* error;
    } cases[] = {
        {"[mci]\nvcr=fake\nvorqm5\n", "line 3: expected [section] or key=value"},
        {"[mci\nvcr=fake\n", "line 1: expected [section] or key=value"},
        {"vcr=fake\n[mci]\n", "line 1: \"vcr\" stands before any [section]"},
        {"[mci]\nvcr=fake\nvorqm5=\n", "line 3: device type \"vorqm5\" names no driver"},
        {"[mci]\nvcr=fake\n[fake]\nsave=" + std::string(300, 'x') + "\n", "line 4: longer than"},
        {std::string("[mci]\nvcr=fake\0\n", 16), "NUL"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(win16::mci::loadSettings(write(c.text), &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // The valid vcr=fake line that several cases hold must not take effect either.
        EXPECT_EQ(send("open vcr"), DWORD(MCIERR_INVALID_DEVICE_NAME)) << c.text;
    }
    EXPECT_TRUE(log.opens.empty());
}

}  // namespace
