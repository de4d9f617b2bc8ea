/*
 * Exercises the fonts given to single dialog controls and the loading of the style resources that
 * describe them. withDialog opens a real modal dialog from the About box's template and runs a
 * test's body inside it, where the controls start out with the dialog's font. The bodies style a
 * control, read its font back and release it, while objectAlive tells which font handles have been
 * deleted. The resource tests open no dialog and compare the number of global memory blocks before
 * and after.
 */
#include "ui/control_fonts.h"

#include <string>

#include "host/locked_memory.h"
#include "ui_test_support.h"

namespace {

BOOL plainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return message == WM_INITDIALOG;
}

// The About box's template, run with a procedure that styles nothing itself.
class ControlFontTest : public ResourceTest {
protected:
    void withDialog(const std::function<void(HWND)>& work) {
        FARPROC procedure = MakeProcInstance(plainDialogProc, moduleData.moduleInstance);
        int result = runModal("AboutBox", procedure, [&](HWND dialog) {
            work(dialog);
            // A failed ASSERT inside work leaves only work, so this line still ends the dialog.
            // The 5 coming back from runModal shows that the dialog opened and was ended here.
            EndDialog(dialog, 5);
        });
        FreeProcInstance(procedure);
        EXPECT_EQ(result, 5);
    }
};

// Every field a style cannot set comes from the dialog's font.
void expectKeptFields(const LOGFONT& font, const LOGFONT& dialogFont) {
    // Height, weight and face name are left out because a style can set them.
    EXPECT_EQ(font.lfWidth, dialogFont.lfWidth);
    EXPECT_EQ(font.lfEscapement, dialogFont.lfEscapement);
    EXPECT_EQ(font.lfOrientation, dialogFont.lfOrientation);
    EXPECT_EQ(font.lfItalic, dialogFont.lfItalic);
    EXPECT_EQ(font.lfUnderline, dialogFont.lfUnderline);
    EXPECT_EQ(font.lfStrikeOut, dialogFont.lfStrikeOut);
    EXPECT_EQ(font.lfCharSet, dialogFont.lfCharSet);
    EXPECT_EQ(font.lfOutPrecision, dialogFont.lfOutPrecision);
    EXPECT_EQ(font.lfClipPrecision, dialogFont.lfClipPrecision);
    EXPECT_EQ(font.lfQuality, dialogFont.lfQuality);
    EXPECT_EQ(font.lfPitchAndFamily, dialogFont.lfPitchAndFamily);
}

// Each expected height is the points times tmHeight divided by 13, negated and cut toward zero: 9
// * 16 = 144 gives -11 and 12 * 20 = 240 gives -18. The wrapped product of -32768 therefore ends
// up positive.
TEST(StyleFontHeight, PointsScaleWithTheDefaultFontsHeight) {
    const struct {
        int16_t points, tmHeight, height;
    } cases[] = {
        {9, 16, -11}, {12, 16, -14}, {18, 16, -22},
        {9, 20, -13}, {12, 20, -18}, {18, 20, -27},
        {-9, 16, 11},     // the division truncates toward zero
        {2048, 16, 2520}, // the product wraps to -32768 in 16 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(StyleFontHeight(c.points, c.tmHeight), c.height) << c.points << " points, tmHeight " << c.tmHeight;
}

TEST_F(ControlFontTest, EachStyleOfTheModuleGivesItsControlAFontOfItsOwn) {
    struct Case {
        int16_t id;
        int16_t height;
        const char* face;
    };
    const Case cases[] = {{106, -11, "Arial"}, {105, -11, "Arial"}, {100, -22, "Times New Roman"},
                          {101, -14, "Times New Roman"}};
    withDialog([&](HWND dialog) {
        TEXTMETRIC metrics;
        HDC dc = GetDC(dialog);
        GetTextMetrics(dc, &metrics);
        ReleaseDC(dialog, dc);
        // Fatal, because the heights in the cases hold for 16 only; at 20 they would be -13, -27
        // and -18.
        ASSERT_EQ(metrics.tmHeight, 16) << "the default font's height the styles are reckoned from";

        HFONT dialogHandle;
        // Control 4455 has no style resource, so its font is the dialog's own and serves as the
        // reference.
        const LOGFONT dialogFont = controlFont(dialog, 4455, &dialogHandle);
        std::vector<HFONT> made;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.id);
            SetControlFont(dialog, c.id);
            HFONT handle;
            LOGFONT font = controlFont(dialog, c.id, &handle);
            EXPECT_NE(handle, dialogHandle);
            EXPECT_EQ(font.lfHeight, c.height);
            EXPECT_EQ(font.lfWeight, 400);
            EXPECT_STREQ(font.lfFaceName, c.face);
            expectKeptFields(font, dialogFont);
            made.push_back(handle);
        }
        // A second pass, so that all the fonts exist together before each release is seen to
        // delete its own.
        for (size_t i = 0; i < std::size(cases); ++i) {
            ReleaseControlFont(dialog, cases[i].id);
            EXPECT_FALSE(objectAlive(made[i])) << "font of " << cases[i].id << " deleted";
        }
        EXPECT_TRUE(objectAlive(dialogHandle)) << "the dialog's own font is not ours";
    });
}

TEST_F(ControlFontTest, OnlyFontsItMadeAreDeletedAndEachOnce) {
    withDialog([&](HWND dialog) {
        HFONT dialogHandle;
        controlFont(dialog, 105, &dialogHandle);

        SetControlFont(dialog, 4455);  // no style resource: the font stays
        EXPECT_EQ(HFONT(SendDlgItemMessage(dialog, 4455, WM_GETFONT, 0, 0)), dialogHandle);
        ReleaseControlFont(dialog, 4455);
        ReleaseControlFont(dialog, 105);  // never styled
        SetControlFont(0, 105);
        ReleaseControlFont(0, 105);
        EXPECT_TRUE(objectAlive(dialogHandle));

        // Styled twice: the first font goes when the second comes.
        SetControlFont(dialog, 105);
        HFONT first = HFONT(SendDlgItemMessage(dialog, 105, WM_GETFONT, 0, 0));
        SetControlFont(dialog, 105);
        HFONT second = HFONT(SendDlgItemMessage(dialog, 105, WM_GETFONT, 0, 0));
        // The next check depends on this one: if the second font had the first one's handle value,
        // objectAlive(first) would answer for the second.
        EXPECT_NE(first, second);
        EXPECT_FALSE(objectAlive(first));

        ReleaseControlFont(dialog, 105);
        EXPECT_FALSE(objectAlive(second));
        EXPECT_EQ(HFONT(SendDlgItemMessage(dialog, 105, WM_GETFONT, 0, 0)), dialogHandle) << "given back";
        // Whatever now holds the freed handle is not deleted by a second release.
        HFONT bystander = CreateFont(-13, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        ReleaseControlFont(dialog, 105);
        EXPECT_TRUE(objectAlive(bystander));
        DeleteObject(bystander);
        EXPECT_TRUE(objectAlive(dialogHandle));
    });
}

TEST_F(ControlFontTest, StyleFieldsOfZeroKeepTheDialogFontsValues) {
    // lfFaceName holds 32 characters, so 31 of these and the closing zero fit. The string is
    // declared before the cases because they keep only a pointer to its text.
    const std::string longFace(40, 'F');
    struct Case {
        DWORD style;
        const char* face;
        int16_t height;  // 0: the dialog font's
        int16_t weight;  // 0: the dialog font's
        std::string expectedFace;  // empty: the dialog font's
    };
    // A style's low word is the size in points and its high word a quarter of the weight: 175
    // gives 700 and 100 gives 400.
    const Case cases[] = {
        {DWORD(MAKELONG(0, 175)), "Times New Roman", 0, 700, "Times New Roman"},
        {DWORD(MAKELONG(9, 0)), "Times New Roman", -11, 0, "Times New Roman"},
        {DWORD(MAKELONG(12, 100)), nullptr, -14, 400, ""},
        {DWORD(MAKELONG(9, 100)), longFace.c_str(), -11, 400, std::string(31, 'F')},
    };
    withDialog([&](HWND dialog) {
        const LOGFONT dialogFont = controlFont(dialog, 4455);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.expectedFace);
            ApplyControlFont(dialog, 106, c.style, c.face);
            LOGFONT font = controlFont(dialog, 106);
            EXPECT_EQ(font.lfHeight, c.height ? c.height : dialogFont.lfHeight);
            EXPECT_EQ(font.lfWeight, c.weight ? c.weight : dialogFont.lfWeight);
            EXPECT_EQ(std::string(font.lfFaceName), c.expectedFace.empty() ? dialogFont.lfFaceName : c.expectedFace);
            expectKeptFields(font, dialogFont);
            // Released in each pass, so that the next case starts from the dialog's font and not
            // from this one.
            ReleaseControlFont(dialog, 106);
        }
    });
}

TEST_F(ControlFontTest, StyleResourceIsCopiedWithAZeroAfterIt) {
    const int blocks = win16::testing::liveGlobalBlocks();
    FarPtr<BYTE> block = FarPtr<BYTE>::fromValue(0x55555555);

    ASSERT_EQ(LoadStyleResource("FSTL", 105, &block), 32);

    ASSERT_FALSE(block.isNull());
    // The 32 bytes of the resource and one zero make 33; GlobalAlloc may round a block up, so a
    // larger size is accepted.
    EXPECT_GE(GlobalSize(LOWORD(GlobalHandle(block.selector()))), 33u);
    // The points and the quarter weight come first as little-endian words, then the face name. The
    // remaining bytes, up to the added one at index 32, are zero.
    const BYTE expected[] = {9, 0, 100, 0, 'A', 'r', 'i', 'a', 'l', 0};
    for (size_t i = 0; i < 33; ++i) EXPECT_EQ(block[i], i < sizeof(expected) ? expected[i] : 0) << "byte " << i;
    FreeLocked(block);
    EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocks);

    block = FarPtr<BYTE>::fromValue(0x55555555);
    EXPECT_EQ(LoadStyleResource("FSTL", 4455, &block), 0);
    EXPECT_TRUE(block.isNull());
}

// Whichever of its allocations fails, the call reports 0, hands back no block
// and keeps nothing.
TEST_F(ControlFontTest, StyleResourceWithoutMemoryLeavesNothing) {
    const int blocks = win16::testing::liveGlobalBlocks();
    bool someFailed = false;
    // The nth GlobalAlloc is made to fail. When the call allocates fewer times than that, the
    // fault is not reached and loading succeeds, so both outcomes are accepted.
    for (int nth = 1; nth <= 3; ++nth) {
        SCOPED_TRACE(nth);
        win16::testing::armFault(win16::testing::FaultPoint::GlobalAlloc, nth);
        FarPtr<BYTE> block = FarPtr<BYTE>::fromValue(0x55555555);
        WORD size = LoadStyleResource("FSTL", 100, &block);
        // Disarmed at once, so that a fault not yet used up cannot strike a later allocation.
        win16::testing::resetFaults();
        if (size == 0) {
            someFailed = true;
            EXPECT_TRUE(block.isNull());
        } else {
            EXPECT_EQ(size, 32);
            FreeLocked(block);
        }
        EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocks);
    }
    // Without this check the test would also pass if no fault ever struck.
    EXPECT_TRUE(someFailed);
}

}  // namespace
