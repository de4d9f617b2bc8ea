// qm5host's command line as a user types it: the binary itself, run with exact
// arguments, so that empty ones reach it as they would from a shell.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side apart; a folder left under the
        // same id is removed first.
        root = fs::temp_directory_path() / ("qm5host-command-line-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "tmp");
    }
    void TearDown() override { fs::remove_all(root); }

    // The exit status, with standard error in `err`.
    int run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), QM5_BIN_DIR "/qm5host");
        std::vector<char*> argv;
        // The pointers are taken after the program's path has been inserted, since an insertion
        // may move the strings; the null pointer ends the list for execv.
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        const fs::path errPath = root / "stderr";
        pid_t child = fork();
        if (child == 0) {
            int devNull = open("/dev/null", O_WRONLY);
            int errFile = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(devNull, 1);
            dup2(errFile, 2);
            // Gives the program a temporary folder of its own, so that a test can see whether
            // anything was left there.
            setenv("TMP", (root / "tmp").c_str(), 1);
            execv(argv[0], argv.data());
            // Reached only if execv fails. _exit keeps the child from running the test program's
            // exit handlers or flushing its copied buffers.
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // Read only after waitpid has returned, when the program has finished writing its errors.
        err = readText(errPath);
        // A death by signal is told apart as a shell does it: signal 11 gives 139, which cannot
        // pass for the expected 2.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    fs::path root;
    std::string err;
};

TEST_F(CommandLine, AnEmptyValueIsRefusedNotTakenAsTheDefault) {
    const std::string image = (root / "out.png").string();
    struct Case {
        std::vector<std::string> arguments;
        // The name the message must use, which may differ from what was typed: -o is reported as
        // --output, and plain arguments as "commands" or "folders".
        const char* option;
    } cases[] = {
        {{"acquire", "-o", image, "--source", ""}, "--source"},
        {{"acquire", "-o", image, "--screen", ""}, "--screen"},
        {{"acquire", "-o", image, "--module", ""}, "--module"},
        {{"acquire", "-o", image, "--screenshot", ""}, "--screenshot"},
        {{"acquire", "-o", ""}, "--output"},
        {{"info", "--dump", ""}, "--dump"},
        {{"about", "--screen", ""}, "--screen"},
        {{"call", "--selector", "4", "--windows-version", ""}, "--windows-version"},
        {{"mci", "--source", "", "open vorqm5"}, "--source"},
        {{"mci", ""}, "commands"},
        {{"list", ""}, "folders"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.option);
        EXPECT_EQ(run(c.arguments), 2);
        EXPECT_EQ(err, std::string("qm5host: ") + c.option + " takes a value; an empty one is refused\n");
        // The folder is shared by the cases, so no case may leave an image, not even one whose
        // arguments name no output.
        EXPECT_FALSE(fs::exists(image));
    }
}

// A run that fails leaves no image: an earlier one at the output stays whole.
TEST_F(CommandLine, AScreenshotWithNowhereToGoStopsTheRunBeforeTheImage) {
    const fs::path image = root / "out.png";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // program starts.
    std::ofstream(image) << "earlier";
    EXPECT_EQ(run({"acquire", "-o", image.string(), "--screenshot", "/missing/s.png"}), 2);
    EXPECT_EQ(err, "qm5host: --screenshot: /missing: no such folder for the screenshot\n");
    EXPECT_EQ(readText(image), "earlier");
    EXPECT_EQ(run({"about", "--screenshot", root.string()}), 2);
    EXPECT_EQ(err, "qm5host: --screenshot: " + root.string() + " is a folder, not a regular file; it is left as it is\n");
    // Covers both refused runs, as they were given the same temporary folder.
    EXPECT_TRUE(fs::is_empty(root / "tmp"));
}

}  // namespace
