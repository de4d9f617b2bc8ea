/*
 * Checks how an installation's folders are derived from its prefix, and how the prefix is found
 * back from the folder of its programs or of its SANE backend. The settings test compares paths
 * only; the others build a small tree under the temporary folder, where the modules folder is
 * added only by the tests that need it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "qm5host/installation.h"

namespace {

namespace fs = std::filesystem;
using qm5host::Installation;

TEST(Installation, SettingsLieInTheConfigurationFolderOfThePrefix) {
    struct Case {
        const char* prefix;
        const char* settings;
    } cases[] = {
        {"/usr", "/etc/qm5capture/qm5.ini"},
        {"/tmp/root/usr", "/tmp/root/etc/qm5capture/qm5.ini"},
        {"/usr/local", "/usr/local/etc/qm5capture/qm5.ini"},
        {"/opt/qm5", "/opt/qm5/etc/qm5capture/qm5.ini"},
    };
    // A prefix ending in "usr" puts the settings in the etc beside it, so "/tmp/root/usr" gives
    // "/tmp/root/etc"; other prefixes, "/usr/local" among them, hold their own etc.
    for (const auto& c : cases) EXPECT_EQ(Installation{c.prefix}.settingsFile(), fs::path(c.settings)) << c.prefix;
}

class InstalledTree : public ::testing::Test {
protected:
    void SetUp() override {
        // Canonical, as the installation's prefix is found.
        root = fs::weakly_canonical(fs::temp_directory_path()) / ("qm5-installation-" + std::to_string(getpid()));
        fs::remove_all(root);
        prefix = root / "usr";
        fs::create_directories(prefix / "bin");
        fs::create_directories(prefix / QM5_INSTALL_SANE_DIR);
    }
    void TearDown() override { fs::remove_all(root); }
    // Kept out of SetUp so that a test can have the program and SANE folders without the modules
    // folder.
    void installModules() { fs::create_directories(Installation{prefix}.pluginFolder()); }

    fs::path root, prefix;
};

TEST_F(InstalledTree, IsFoundFromItsProgramsAndItsSaneFolder) {
    installModules();
    auto byProgram = qm5host::installationOfProgramFolder(prefix / "bin");
    ASSERT_TRUE(byProgram);
    EXPECT_EQ(byProgram->prefix, prefix);
    auto byBackend = qm5host::installationOfSaneFolder(prefix / QM5_INSTALL_SANE_DIR);
    ASSERT_TRUE(byBackend);
    EXPECT_EQ(byBackend->prefix, prefix);
    // Compared with the build's own constant, because installModules made the folder through
    // pluginFolder and would follow it to a wrong place.
    EXPECT_EQ(byBackend->pluginFolder(), prefix / QM5_INSTALL_PLUGIN_DIR);
}

TEST_F(InstalledTree, IsNoInstallationWithoutItsModulesFolder) {
    // Both folders asked about exist, so the absent modules folder alone decides the answer.
    EXPECT_FALSE(qm5host::installationOfProgramFolder(prefix / "bin"));
    EXPECT_FALSE(qm5host::installationOfSaneFolder(prefix / QM5_INSTALL_SANE_DIR));
}

TEST_F(InstalledTree, OtherFoldersBelongToNoInstallation) {
    // With the modules present, a refusal can only come from the folder asked about: each lookup
    // must reject the other's folder, and the bare prefix is no program folder.
    installModules();
    EXPECT_FALSE(qm5host::installationOfProgramFolder(prefix / QM5_INSTALL_SANE_DIR));
    EXPECT_FALSE(qm5host::installationOfSaneFolder(prefix / "bin"));
    EXPECT_FALSE(qm5host::installationOfProgramFolder(prefix));
}

}  // namespace
