// Half-copied module files beside a good one, as a copy that ran out of disk or
// was interrupted leaves them: every qm5host command still runs, offers the good
// module, names the bad ones, and none dies of a signal.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class DamagedModules : public ::testing::Test {
protected:
    // One folder for the whole suite: the module and a copy of it cut at every
    // 1 KB step of its length.
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("qm5-damaged-modules-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "plugins");
        const std::string module = readText(QM5_MODULE_PATH);
        ASSERT_FALSE(module.empty()) << QM5_MODULE_PATH;
        std::ofstream(root_ / "plugins" / "QM5Capt.8ba", std::ios::binary) << module;
        cuts_.clear();
        for (size_t length = 1024; length < module.size(); length += 1024) {
            char name[40];
            std::snprintf(name, sizeof name, "QM5Capt-cut-%07zu.8ba", length);
            cuts_.push_back(root_ / "plugins" / name);
            std::ofstream(cuts_.back(), std::ios::binary).write(module.data(), std::streamsize(length));
        }
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    // qm5host with `arguments`, bounded in time; its exit status, or -signal
    // when a signal ended it.
    static int qm5host(const std::string& arguments) {
        std::string command = "timeout -s KILL 120 '" QM5_BIN_DIR "/qm5host' " + arguments + " > '" +
                              (root_ / "stdout").string() + "' 2> '" + (root_ / "stderr").string() + "'";
        int status = std::system(command.c_str());
        if (WIFSIGNALED(status)) return -WTERMSIG(status);
        int code = WEXITSTATUS(status);
        return code > 128 ? -(code - 128) : code;  // the shell reports its child's signal as 128 + signal
    }
    static std::string output(const char* name) { return readText(root_ / name); }
    static fs::path plugins() { return root_ / "plugins"; }

    static inline fs::path root_;
    static inline std::vector<fs::path> cuts_;
};

TEST_F(DamagedModules, ListOffersTheGoodModuleAndNamesEveryCutCopy) {
    ASSERT_GE(cuts_.size(), 3u);
    ASSERT_EQ(qm5host("list '" + plugins().string() + "'"), 0) << output("stderr");
    EXPECT_EQ(output("stdout"), "Vorrel QM5 Capture...\t" + (plugins() / "QM5Capt.8ba").string() + "\n");
    const std::string err = output("stderr");
    for (const fs::path& cut : cuts_)
        EXPECT_NE(err.find("skipping " + cut.string() + ": not a module: cut short"), std::string::npos)
            << cut << " in\n" << err;
}

TEST_F(DamagedModules, CommandsFindTheGoodModulePastTheCutOnes) {
    ASSERT_EQ(qm5host("--plugins '" + plugins().string() + "' info"), 0) << output("stderr");
    EXPECT_NE(output("stdout").find("module: QM5Capt\n"), std::string::npos) << output("stdout");
}

TEST_F(DamagedModules, ACutModuleNamedOutrightIsRefusedWithItsName) {
    const fs::path cut = cuts_[2];  // 3 KB: inside the first loadable segment
    const fs::path image = root_ / "out.png";
    for (const std::string& command : {std::string("info"), std::string("about"),
                                       "acquire -o '" + image.string() + "'"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(qm5host(command + " --module '" + cut.string() + "'"), 1) << output("stderr");
        EXPECT_NE(output("stderr").find(cut.string() + ": not a module: cut short"), std::string::npos)
            << output("stderr");
        EXPECT_FALSE(fs::exists(image));
    }
}

}  // namespace
