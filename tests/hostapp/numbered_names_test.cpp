#include "numbered_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qm5host::NumberedNames;

// Each name read, and the files of acquisitions 1, 7 and 1234 it gives.
TEST(NumberedNames, ANumberTakesThePlaceOfItsConversion) {
    struct Case {
        const char* text;
        bool numbered;
        const char* first;
        const char* seventh;
        const char* large;
    } cases[] = {
        {"capture.png", false, "capture.png", "capture.png", "capture.png"},
        {"frame-%d.png", true, "frame-1.png", "frame-7.png", "frame-1234.png"},
        {"frame-%03d.png", true, "frame-001.png", "frame-007.png", "frame-1234.png"},
        {"%09d.ppm", true, "000000001.ppm", "000000007.ppm", "000001234.ppm"},
        {"100%%-%02d.bmp", true, "100%-01.bmp", "100%-07.bmp", "100%-1234.bmp"},
        {"run-%d/frame.png", true, "run-1/frame.png", "run-7/frame.png", "run-1234/frame.png"},
        {"a%%b.png", false, "a%b.png", "a%b.png", "a%b.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string why = "sentinel";
        auto names = NumberedNames::parse(c.text, &why);
        ASSERT_TRUE(names) << why;
        EXPECT_EQ(why, "sentinel");
        EXPECT_EQ(names->numbered(), c.numbered);
        EXPECT_EQ(names->nameFor(1), c.first);
        EXPECT_EQ(names->nameFor(7), c.seventh);
        EXPECT_EQ(names->nameFor(1234), c.large);
    }
}

// No % means anything but a number or a percent sign, and a name holds one number.
TEST(NumberedNames, AnyOtherPercentIsRefusedWithTheReason) {
    const char* refused[] = {"f-%s.png", "f-%5d.png", "f-%010d.png", "f-%00d.png", "f-%ld.png", "100%.png",
                             "frame%",   "f-%0",      "f-%d-%d.png", "%x%d.png",   "f-%n.png",  "f-%-3d.png"};
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        std::string why;
        EXPECT_FALSE(NumberedNames::parse(text, &why));
        EXPECT_NE(why.find(text), std::string::npos) << why;
    }
}

}  // namespace
