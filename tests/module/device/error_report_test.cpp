/*
 * Checks the message box that ReportError shows and the explanation that AppendMciErrorText writes
 * into a caller's buffer. The box is compared as one whole string, so the order of its lines, the
 * line breaks and the decimal and hexadecimal forms of the code are all fixed here. The buffer
 * tests start from known contents, which makes both a write and the lack of one visible. Most
 * tests walk a table of cases, clearing the recorded boxes or refilling the buffer where one case
 * could affect the next.
 */
#include "device/error_report.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "module_test_support.h"
#include "win16/mmsystem.h"

namespace {

using win16::testing::messageBoxes;

using ErrorReportTest = ModuleTest;

TEST_F(ErrorReportTest, BoxShowsMessageExtraTextAndCode) {
    struct Case {
        LONG code;
        const char* message;
        const char* extraText;  // null: no extra line
        const char* body;
    };
    // An empty extra text still takes up a line, while a null one leaves the line out. Negative
    // codes appear in hexadecimal as 32-bit two's complement, so -108 becomes 0xffffff94. The last
    // case has percent signs in both texts, which must come out as they are and not be taken as a
    // format.
    const Case cases[] = {
        {101, "The plugin does not work on this version of Windows.", "",
         "The plugin does not work on this version of Windows.\n\n(101,0x65)"},
        {108, "The image data of the temporary file could not be read.", "/tmp/QM5B1A2.BMP",
         "The image data of the temporary file could not be read.\n/tmp/QM5B1A2.BMP\n(108,0x6c)"},
        {-31020, "MCI could not save the image to a temporary file.",
         "DIB Error. Cant write the image to the file. ",
         "MCI could not save the image to a temporary file.\n"
         "DIB Error. Cant write the image to the file. \n(-31020,0xffff86d4)"},
        {-108, "The memory for the palette could not be obtained.", nullptr,
         "The memory for the palette could not be obtained.\n(-108,0xffffff94)"},
        {-31049, "m", nullptr, "m\n(-31049,0xffff86b7)"},
        {263, "100% sure", "%s%d", "100% sure\n%s%d\n(263,0x107)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        win16::testing::clearMessageBoxes();

        ReportError(c.code, c.message, c.extraText);

        auto boxes = messageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.body);
        EXPECT_EQ(boxes[0].caption, "Vorrel QM5 Capture Error");
        EXPECT_EQ(boxes[0].style, UINT(MB_OK | MB_ICONEXCLAMATION));
        EXPECT_EQ(boxes[0].owner, GetFocus());
    }
}

// Zero is the MCI success code, so it must stay silent whether or not there is an extra text.
TEST_F(ErrorReportTest, CodeZeroShowsNothing) {
    ReportError(0, "anything", "extra");
    ReportError(0, "anything", nullptr);
    EXPECT_TRUE(messageBoxes().empty());
}

// Texts too long for the 255 characters of the box are cut so that the code line
// stays whole, the message keeps what it can and the extra text gets the rest.
TEST_F(ErrorReportTest, LongTextsAreCutToFitAndKeepTheCodeLine) {
    const std::string longMessage(300, 'm');
    const std::string longExtra(300, 'e');
    const std::string shortMessage = "short";
    // A decimal of 11 characters and a hexadecimal of 10 make this as long as a code line gets: 24
    // characters with its brackets and comma.
    const std::string codeLine = "(-2147483647,0x80000001)";
    struct Case {
        const char* name;
        const std::string* message;
        const std::string* extra;  // null: no extra line
        std::string body;
    };
    // With the code line's 24 characters and one line break, 230 are left for the message. An
    // extra line costs a second break: a long message then gets 229 and the extra text nothing,
    // while "short" takes 5 and leaves 224 for the extra text.
    const Case cases[] = {
        {"long message, no extra", &longMessage, nullptr,
         std::string(255 - 1 - codeLine.size(), 'm') + "\n" + codeLine},
        {"long message, long extra", &longMessage, &longExtra,
         std::string(255 - 2 - codeLine.size(), 'm') + "\n\n" + codeLine},
        {"short message, long extra", &shortMessage, &longExtra,
         shortMessage + "\n" + std::string(255 - 2 - codeLine.size() - shortMessage.size(), 'e') +
             "\n" + codeLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win16::testing::clearMessageBoxes();

        ReportError(-2147483647, c.message->c_str(), c.extra ? c.extra->c_str() : nullptr);

        auto boxes = messageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.body);
        EXPECT_EQ(boxes[0].text.size(), 255u);
    }
}

class AppendMciErrorTextTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        // The filler behind the string lets a comparison of the whole buffer notice a write past
        // the terminator too.
        std::memset(buffer, 0x55, sizeof(buffer));
        std::strcpy(buffer, "earlier report");
        std::memcpy(untouched, buffer, sizeof(buffer));
    }
    std::string text() const { return std::string(buffer, strnlen(buffer, sizeof(buffer))); }

    char buffer[256];
    char untouched[256];
};

// Takes the expected wording from the platform, so the tests do not depend on it. For a code
// without a text the result may be just the prefix of 11 characters, which is what the size check
// on 263 rules out.
std::string mciText(DWORD code) {
    char text[256] = "";
    mciGetErrorString(code, text, 255);
    return std::string("MCI Error. ") + text;
}

TEST_F(AppendMciErrorTextTest, ExplainsCodesOfTheMciAndDibRanges) {
    struct Case {
        LONG code;
        std::string text;
    };
    // Both ends of each range are here: 256 and 767 for MCI, -31049 and -31020 for the bitmap
    // driver.
    std::vector<Case> cases = {
        {256, mciText(256)},
        {263, mciText(263)},
        {767, mciText(767)},
        {-31049, "DIB Error. The image is not in the expected format. "},
        {-31043, "DIB Error. Cant get the graphics DC. "},
        {-31042, "DIB Error. No error text available. "},
        {-31041, "DIB Error. Cant create the bitmap. "},
        {-31026, "DIB Error. The clipboard is busy. "},
        {-31023, "DIB Error. Cant set the DI Bits. "},
        {-31020, "DIB Error. Cant write the image to the file. "},
    };
    for (LONG code = -31040; code <= -31027; ++code)
        cases.push_back({code, "DIB Error. No error text available. "});
    ASSERT_GT(mciText(263).size(), 11u) << "the platform has a text for 263";

    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Refills the buffer for each case. Both SetUp methods therefore run several times before
        // the one TearDown, and whatever is added to them must bear that.
        SetUp();

        AppendMciErrorText(&c.code, buffer);

        // The text stands alone: "earlier report" has been replaced, not added to.
        EXPECT_EQ(text(), c.text);
    }
}

TEST_F(AppendMciErrorTextTest, LeavesTheBufferAloneOutsideTheRanges) {
    // Holds the neighbours of both ranges, and 263 with a nonzero high word: 65799 and -65273
    // share its low word but must be judged as whole 32-bit values.
    const LONG codes[] = {0,      255,    768,    MAKELONG(263, 1), MAKELONG(263, 0xFFFF),
                          -31050, -31019, 101,    108,              -108,
                          -30000, LONG(0x80000000)};
    for (LONG code : codes) {
        SCOPED_TRACE(code);

        AppendMciErrorText(&code, buffer);

        EXPECT_EQ(std::memcmp(buffer, untouched, sizeof(buffer)), 0);
    }
}

// Codes whose text would be written, given no buffer: the call returns without
// a write, which through the null buffer would end the process.
TEST_F(AppendMciErrorTextTest, NullBufferIsLeftAlone) {
    // The block runs in a child process, so a crash fails this test without ending the whole run.
    // The commas of the list sit inside the parentheses of the for, which lets the macro take the
    // block as one argument.
    EXPECT_EXIT(
        {
            for (LONG code : {LONG(256), LONG(263), LONG(-31049), LONG(-31020)}) AppendMciErrorText(&code, nullptr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
