/*
 * Runs copyFile through failing cases and checks that each yields its own code and adds no entry
 * to the folders: -31021 when the source is absent or a folder, -31020 when the target cannot be
 * written.
 */
#include <gtest/gtest.h>

#include "scripted/file_copy.h"
#include "scripted_fixture.h"

namespace {

using drivers::scripted::copyFile;
using scriptedtest::ScriptedTest;
namespace fs = std::filesystem;

TEST_F(ScriptedTest, CopyFailuresAnswerTheBoardsCodesAndLeaveNothing) {
    scriptedtest::writeFile(dir / "source.bmp", "pixels");
    fs::create_directory(dir / "folder");
    struct Case {
        fs::path source;
        fs::path target;
        DWORD result;
    } cases[] = {
        {dir / "absent.bmp", dir / "out.bmp", DWORD(-31021)},
        {dir / "folder", dir / "out.bmp", DWORD(-31021)},
        {dir / "source.bmp", dir / "no such folder" / "out.bmp", DWORD(-31020)},
        {dir / "source.bmp", dir / "folder", DWORD(-31020)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(copyFile(c.source.string(), c.target.string()), c.result) << c.source << " -> " << c.target;
        // The two entries are source.bmp and folder itself, since filesIn counts subfolders too.
        EXPECT_EQ(filesIn(dir), 2) << c.target;
        EXPECT_EQ(filesIn(dir / "folder"), 0) << c.target;
    }
}

}  // namespace
