/*
 * Looks up, sizes, loads and frees the resources of the test module that the fixture has loaded.
 * FindResource gives a handle that SizeofResource and LoadResource both take, and loadBytes runs
 * the remaining steps through to FreeResource, so a test can compare contents as plain strings.
 */
#include <cstring>

#include "module_fixture.h"

namespace {

using Resources = TestModuleFixture;

// The copy is made while the block is locked, and its length comes from SizeofResource because the
// data holds zero bytes. FreeResource returns FALSE on success.
std::string loadBytes(HINSTANCE instance, HRSRC found) {
    HGLOBAL block = LoadResource(instance, found);
    EXPECT_NE(block, 0);
    FarPtr<void> bytes = LockResource(block);
    std::string copy(static_cast<const char*>(bytes.get()), SizeofResource(instance, found));
    GlobalUnlock(block);
    EXPECT_EQ(FreeResource(block), FALSE);
    return copy;
}

TEST_F(Resources, NamesMatchRegardlessOfCaseAndIdsInEveryForm) {
    struct Case {
        LPCSTR name;
        LPCSTR type;
        std::string bytes;
    } cases[] = {
        {"Greeting", "DATA", std::string("Hello\0", 6)},
        {"GREETING", "data", std::string("Hello\0", 6)},
        {"greeting", "Data", std::string("Hello\0", 6)},
        {MAKEINTRESOURCE(7), "DATA", std::string("\1\0\2\0\3\0", 6)},
        {"#7", "DATA", std::string("\1\0\2\0\3\0", 6)},
        {MAKEINTRESOURCE(8), RT_RCDATA, std::string("\x34\x12\0\0", 4)},
        {"#8", "#10", std::string("\x34\x12\0\0", 4)},
    };
    // A name such as "#7" means the id 7, and "#10" is the id of RT_RCDATA. The expected strings
    // carry explicit lengths, since a plain literal would end at its first zero byte.
    for (const auto& c : cases) {
        HRSRC found = FindResource(instance, c.name, c.type);
        // An id is a small number carried in a pointer, so printing it as text would read from an
        // invalid address.
        ASSERT_NE(found, 0) << (IS_INTRESOURCE(c.name) ? "(id)" : c.name);
        EXPECT_EQ(SizeofResource(instance, found), c.bytes.size());
        EXPECT_EQ(loadBytes(instance, found), c.bytes);
    }
}

TEST_F(Resources, MissingOnesAreNotFound) {
    struct Case {
        LPCSTR name;
        LPCSTR type;
    } cases[] = {
        {"Greeting", "OTHER"},
        {"Farewell", "DATA"},
        {MAKEINTRESOURCE(9), "DATA"},
        {"#7x", "DATA"},
        {MAKEINTRESOURCE(7), RT_RCDATA},  // id 7 is of the named type only
        {"7", "DATA"},                    // a name, not an id
    };
    for (const auto& c : cases) EXPECT_EQ(FindResource(instance, c.name, c.type), 0);
    EXPECT_EQ(FindResource(0x1234, "Greeting", "DATA"), 0);
    EXPECT_EQ(SizeofResource(instance, 0x7777), 0u);
    EXPECT_EQ(LoadResource(instance, 0x7777), 0);
}

TEST_F(Resources, LoadedResourcesAreGlobalBlocksGivenBack) {
    int before = win16::testing::liveGlobalBlocks();
    HRSRC found = FindResource(instance, "Greeting", "DATA");
    // Three rounds make a leak of one block per load show up as a count that is three too high.
    for (int i = 0; i < 3; ++i) loadBytes(instance, found);
    EXPECT_EQ(win16::testing::liveGlobalBlocks(), before);

    HRSRC empty = FindResource(instance, "Empty", "DATA");
    // A resource of no bytes still has a handle, so a size of 0 alone does not mean that it is
    // missing.
    ASSERT_NE(empty, 0);
    EXPECT_EQ(SizeofResource(instance, empty), 0u);
}

}  // namespace
