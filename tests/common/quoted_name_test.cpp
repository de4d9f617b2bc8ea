#include "qm5/quoted_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    std::string name, shown;
};

TEST(QuotedName, ShowsPlainNamesAsTheyAreAndEscapesWhatATerminalWouldActOn) {
    const Case cases[] = {
        {"clip.mkv", "clip.mkv"},
        {"/srv/clips/Sommer 2026.mp4", "/srv/clips/Sommer 2026.mp4"},
        {"/tmp/caf\xc3\xa9-\xe2\x82\xac-\xf0\x9f\x93\xb7.png", "/tmp/caf\xc3\xa9-\xe2\x82\xac-\xf0\x9f\x93\xb7.png"},
        {"lavfi:testsrc2=s=64x64", "lavfi:testsrc2=s=64x64"},
        {"", "\"\""},
        // A name that would forge a line of its own.
        {"x.mkv\nwrote fake.png", "\"x.mkv\\nwrote fake.png\""},
        {"a\r\tb", "\"a\\r\\tb\""},
        {"\x1b[2J\x1b]0;owned\x07", "\"\\x1b[2J\\x1b]0;owned\\x07\""},
        {"del\x7f", "\"del\\x7f\""},
        // C1 controls in UTF-8 (CSI), a lone continuation byte, an overlong form, a surrogate.
        {"\xc2\x9b" "31m", "\"\\xc2\\x9b31m\""},
        {"a\x80z", "\"a\\x80z\""},
        {"\xc0\xaf", "\"\\xc0\\xaf\""},
        {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},
        // Quotes and backslashes are escaped only once the name is quoted at all.
        {"say \"hi\"", "say \"hi\""},
        {"lavfi:testsrc2,select=gte(t\\,3)", "lavfi:testsrc2,select=gte(t\\,3)"},
        {"C:\\clips\n", "\"C:\\\\clips\\n\""},
    };
    for (const Case& c : cases) EXPECT_EQ(qm5::quotedName(c.name), c.shown) << c.shown;
}

TEST(QuotedName, NeverShowsAUrlsUserOrPassword) {
    const Case cases[] = {
        {"rtsp://admin:hunter2@camera.local:554/stream", "rtsp://***@camera.local:554/stream"},
        {"http://token@example.test/a@b", "http://***@example.test/a@b"},
        {"https://u:p@h?q=@x", "https://***@h?q=@x"},
        {"udp://127.0.0.1:5000", "udp://127.0.0.1:5000"},
        {"rtsp://a:b@cam\n", "\"rtsp://***@cam\\n\""},
    };
    for (const Case& c : cases) EXPECT_EQ(qm5::quotedName(c.name), c.shown) << c.name;
}

TEST(QuotedName, InQuotesQuotesEvenAPlainName) {
    EXPECT_EQ(qm5::inQuotes("bogus"), "\"bogus\"");
    EXPECT_EQ(qm5::inQuotes("a\"b\n"), "\"a\\\"b\\n\"");
    EXPECT_EQ(qm5::inQuotes("rtsp://u:p@cam"), "\"rtsp://***@cam\"");
}

}  // namespace
