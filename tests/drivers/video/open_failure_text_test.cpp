// The text the board gives a program with an open its source failed: the
// source's name and the reason, whole where they fit, shortened with care
// where they do not.
#include "video/open_failure_text.h"

#include <gtest/gtest.h>

#include <string>

#include "qm5/quoted_name.h"

namespace {

using drivers::video::kOpenFailureTextMost;
using drivers::video::openFailureText;

TEST(OpenFailureText, NamesTheSourceAsTheReasonDoes) {
    struct Case {
        std::string source, why, text;
    } cases[] = {
        {"/tmp/a.mkv", "/tmp/a.mkv: No such file or directory", "Cannot open /tmp/a.mkv: No such file or directory"},
        {"file:/tmp/f", "/tmp/f: not a regular file (a FIFO)", "Cannot open /tmp/f: not a regular file (a FIFO)"},
        {"rtsp://admin:hunter2@127.0.0.1:1/s", "rtsp://***@127.0.0.1:1/s: Connection refused",
         "Cannot open rtsp://***@127.0.0.1:1/s: Connection refused"},
        {"/tmp/x\n.mkv", "\"/tmp/x\\n.mkv\": No such file or directory",
         "Cannot open \"/tmp/x\\n.mkv\": No such file or directory"},
        // A reason that names nothing gets the source's name before it.
        {"rtsp://u:p@127.0.0.1/s", "not enough memory", "Cannot open rtsp://***@127.0.0.1/s: not enough memory"},
    };
    for (const Case& c : cases) EXPECT_EQ(openFailureText(c.source, c.why), c.text) << c.why;
}

// True when `text` is whole UTF-8 and every escape of a quoted name is whole.
bool wholePieces(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[at]);
        size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || at + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return false;
        if (text[at] == '\\') {
            if (at + 1 >= text.size()) return false;
            if (text[at + 1] == 'x') {
                if (at + 4 > text.size() || !isxdigit(text[at + 2]) || !isxdigit(text[at + 3])) return false;
                length = 4;
            } else {
                length = 2;
            }
        }
        at += length;
    }
    return true;
}

// However long the name and the reason, the text fits an MCI error text, keeps
// the name's start and its file's name and the reason's start, and cuts
// between characters and escapes.
TEST(OpenFailureText, ALongNameOrReasonIsShortenedBetweenWholePieces) {
    std::string folders;
    while (folders.size() < 400) folders += "/caf\xC3\xA9-folder";
    std::string escaped = "/tmp/";
    for (int k = 0; k < 150; ++k) escaped += k % 2 ? "\x1b" : "\xE2\x80\x94";
    struct Case {
        std::string source, reason, nameEnd;
    } cases[] = {
        {folders + "/clip.mkv", "No such file or directory", "/clip.mkv"},
        {escaped + "/clip.mkv", "No such file or directory", "/clip.mkv\""},
        {"/tmp/clip.mkv", std::string(500, 'r'), "/clip.mkv"},
        {folders + "/clip.mkv", std::string(300, 'r') + "\xC3\xA9", "/clip.mkv"},
    };
    for (size_t shift = 0; shift < 4; ++shift)
        for (const Case& c : cases) {
            std::string source = "/" + std::string(shift, 'x') + c.source.substr(1);
            SCOPED_TRACE(source.substr(0, 40) + "... " + std::to_string(shift));
            std::string text = openFailureText(source, qm5::quotedName(source) + ": " + c.reason);
            EXPECT_LE(text.size(), kOpenFailureTextMost);
            EXPECT_TRUE(wholePieces(text)) << text;
            EXPECT_EQ(text.rfind("Cannot open " + qm5::quotedName(source).substr(0, 5), 0), 0u) << text;
            size_t reasonAt = text.find(c.nameEnd + ": ");
            ASSERT_NE(reasonAt, std::string::npos) << "the file's name is kept: " << text;
            EXPECT_EQ(text.compare(reasonAt + c.nameEnd.size() + 2, 20, c.reason, 0, 20), 0) << text;
        }
}

}  // namespace
