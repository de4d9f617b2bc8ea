/*
 * Drives the loader from LoadLibrary through GetProcAddress to FreeLibrary with the test module.
 * That module's load and exit procedures show message boxes, and the tests read the recorded texts
 * to learn which of them ran and how often. The LoadedModule tests start with one reference held
 * by the fixture, which gives it back afterwards, so a test that loads the module again has to
 * free that second reference itself.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "module_fixture.h"
#include "win16/module_format.h"

namespace {

using win16::testing::messageBoxes;

// Keeps the recorded order, so comparing one vector checks which procedures ran, how often and in
// what sequence.
std::vector<std::string> boxTexts() {
    std::vector<std::string> texts;
    for (const auto& box : messageBoxes()) texts.push_back(box.text);
    return texts;
}

// Results below HINSTANCE_ERROR are error codes, 2 for a file that is not found and 11 for an
// image that is not valid. The error text has to name the path as well.
TEST(LoadLibrary, RefusesWhatIsNoModule) {
    auto notAModule = std::filesystem::temp_directory_path() / "win16-not-a-module.mod";
    std::ofstream(notAModule) << "plain text\n";
    auto cutModule = std::filesystem::temp_directory_path() / "win16-cut-module.mod";
    // Overwriting lets the test run again after one that stopped before it removed its files.
    std::filesystem::copy_file(TEST_MODULE_PATH, cutModule, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(cutModule, 3000);  // its later segments now lie past the end
    struct Case {
        std::string path;
        HINSTANCE expected;
    } cases[] = {
        {"/nonexistent/folder/Missing.mod", 2},
        {notAModule.string(), 11},
        {QM5_BIN_DIR "/libwin16.so", 11},  // a shared object, but without a module header
        {cutModule.string(), 11},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadLibrary(c.path.c_str()), c.expected) << c.path;
        EXPECT_NE(std::string(Win16LoadLibraryError()).find(c.path), std::string::npos)
            << Win16LoadLibraryError();
    }
    std::filesystem::remove(notAModule);
    std::filesystem::remove(cutModule);
}

using LoadedModule = TestModuleFixture;

TEST_F(LoadedModule, RunsTheLoadProcedureOnceWithInstanceAndHeapSize) {
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"LibMain 1024 1"});
    HINSTANCE again = LoadLibrary(TEST_MODULE_PATH);
    EXPECT_EQ(again, instance);
    EXPECT_EQ(boxTexts().size(), 1u) << "a second load must not run the load procedure again";
    // Balances the second load. The fixture still holds its reference, so the module stays and no
    // WEP box may appear.
    FreeLibrary(again);
    EXPECT_EQ(boxTexts().size(), 1u) << "WEP runs only when the last reference goes";
}

TEST_F(LoadedModule, HeaderCarriesTheDefinitionFile) {
    const Win16ModuleHeader* header = Win16GetModuleHeader(instance);
    ASSERT_NE(header, nullptr);
    EXPECT_STREQ(header->moduleName, "TestMod");
    EXPECT_STREQ(header->description, "Loader test module");
    EXPECT_EQ(header->heapSize, 1024);
    EXPECT_TRUE(header->flags & WIN16_MODULE_LIBRARY);
    EXPECT_TRUE(header->flags & WIN16_MODULE_SINGLEDATA);

    char path[256];
    // The fill leaves no zero byte in the buffer, so the comparison below depends on the call
    // writing its own terminator.
    memset(path, 0x55, sizeof path);
    EXPECT_GT(GetModuleFileName(instance, path, sizeof path), 0);
    EXPECT_EQ(std::filesystem::path(path).filename(), "TestMod.mod");
}

TEST_F(LoadedModule, FindsExportsByNameAndOrdinal) {
    FARPROC byName = GetProcAddress(instance, "ADDONE");
    FARPROC byOrdinal = GetProcAddress(instance, MAKEINTRESOURCE(1));
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName, byOrdinal);
    // Calling through the address shows that it leads to the right function, which the equality of
    // two lookups alone would not.
    EXPECT_EQ(CallFarProc<LONG(LONG)>(byName, 41), 42);

    // An export without an ordinal takes the first free one.
    EXPECT_EQ(GetProcAddress(instance, MAKEINTRESOURCE(2)), GetProcAddress(instance, "NOORDINAL"));
    EXPECT_EQ(CallFarProc<LONG()>(GetProcAddress(instance, "NOORDINAL")), 42);

    EXPECT_FALSE(GetProcAddress(instance, "NOTEXPORTED"));
    EXPECT_FALSE(GetProcAddress(instance, "addone")) << "export names are exact";
    EXPECT_FALSE(GetProcAddress(instance, MAKEINTRESOURCE(99)));
    // 0x1234 stands for no loaded module, so even a name that is exported elsewhere gives a null
    // procedure.
    EXPECT_FALSE(GetProcAddress(0x1234, "ADDONE"));
}

// Does not use the fixture, because the last reference has to go inside the test and TearDown
// would free it a second time.
TEST(FreeLibrary, CallsWepAndRetiresTheExports) {
    win16::automation::setMessageBoxEcho(false);
    win16::testing::clearMessageBoxes();
    HINSTANCE instance = LoadLibrary(TEST_MODULE_PATH);
    ASSERT_GE(instance, HINSTANCE_ERROR);
    FARPROC proc = GetProcAddress(instance, "ADDONE");
    FreeLibrary(instance);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"LibMain 1024 1", "WEP"}));
    EXPECT_EQ(Win16GetModuleHeader(instance), nullptr);

    // The trap is in place before the call, as in KernelTest::faultOf. A procedure address kept
    // beyond its module must raise a fault, not run whatever is at the old address.
    win16::FaultTrap trap;
    EXPECT_THROW(CallFarProc<LONG(LONG)>(proc, 1), win16::GeneralProtectionFault);
    win16::testing::clearMessageBoxes();
}

}  // namespace
