/*
 * Follows a LOGFONT to the face that serves it, in two steps. requestOf turns the LOGFONT into a
 * FaceRequest without needing an installed font; findFace and findDefaultSans then look for a real
 * one, so the last test depends on the Liberation fonts being installed.
 */
#include "gdi/fonts/face_resolution.h"

#include <gtest/gtest.h>

#include <cstring>

namespace win16::gdi::fonts {
namespace {

// The 0x55 fill puts junk in the fields not set below, so a result that wrongly depends on one of
// them is not hidden by zeros.
LOGFONT logFont(const char* face, int16_t weight = FW_NORMAL, BYTE pitchAndFamily = 0) {
    LOGFONT font;
    std::memset(&font, 0x55, sizeof font);
    font.lfHeight = -13;
    font.lfWeight = weight;
    font.lfItalic = 0;
    font.lfPitchAndFamily = pitchAndFamily;
    std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    font.lfFaceName[LF_FACESIZE - 1] = '\0';
    return font;
}

TEST(FaceResolution, RequestsFollowTheLogFont) {
    struct Case {
        const char* face;
        int16_t weight;
        BYTE pitchAndFamily;
        const char* family;
        bool bold, generic;
    };
    // Weight 600 is still regular and 700 is bold. System is bold at whatever weight is asked
    // here, and an empty name makes the request generic, with sans-serif where the family bits are
    // 0.
    const Case cases[] = {
        {"Arial", FW_NORMAL, 0, "Arial", false, false},
        {"Arial", FW_BOLD, 0, "Arial", true, false},
        {"Arial", 600, 0, "Arial", false, false},
        {"System", FW_NORMAL, 0, "Liberation Sans", true, false},
        {"SYSTEM", FW_DONTCARE, 0, "Liberation Sans", true, false},
        {"", FW_NORMAL, FF_ROMAN | VARIABLE_PITCH, "serif", false, true},
        {"", FW_NORMAL, FF_SWISS, "sans-serif", false, true},
        {"", FW_BOLD, 0, "sans-serif", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        FaceRequest request = requestOf(logFont(c.face, c.weight, c.pitchAndFamily));
        // The name keeps the caller's spelling even where the family is replaced, as with
        // "SYSTEM".
        EXPECT_EQ(request.name, c.face);
        EXPECT_EQ(request.family, c.family);
        EXPECT_EQ(request.bold, c.bold);
        EXPECT_EQ(request.generic, c.generic);
    }
}

TEST(FaceResolution, ReadsAtMostThirtyOneCharactersOfTheName) {
    LOGFONT font = logFont("");
    std::memset(font.lfFaceName, 'Z', LF_FACESIZE);  // no terminator anywhere
    EXPECT_EQ(requestOf(font).name, std::string(LF_FACESIZE - 1, 'Z'));
}

TEST(FaceResolution, MetricAliasesCountAsTheFaceButDefaultsDoNot) {
    struct Case {
        const char* family;
        const char* served;  // null: fontconfig only has a stand-in
    };
    // The lower-case row shows that matching ignores case and that the answer carries the font's
    // own spelling.
    const Case cases[] = {
        {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"liberation serif", "Liberation Serif"},
        {"Qm5 No Such Face", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        FaceRequest request;
        request.name = request.family = c.family;
        auto face = findFace(request);
        if (c.served == nullptr) {
            EXPECT_FALSE(face.has_value());
        } else {
            ASSERT_TRUE(face.has_value());
            EXPECT_EQ(face->family, c.served);
        }
    }
    EXPECT_TRUE(findDefaultSans(false, false).has_value());
}

}  // namespace
}  // namespace win16::gdi::fonts
