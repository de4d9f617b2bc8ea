// Fonts as GDI objects, and text drawn with them: TextOut and DrawText.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "gdi/font_engine.h"
#include "gdi/painter.h"
#include "kernel/trace.h"

using namespace win16::gdi;

namespace {

const fonts::Font& fontOf(FontObject& font) {
    if (!font.opened) font.opened = fonts::openFont(font.log);
    return *font.opened;
}

// The font selected into the DC; the stock object stands in should it be missing.
const fonts::Font& selectedFont(DCObject& d) {
    auto* font = find<FontObject>(d.font, "text");
    if (!font) font = find<FontObject>(GetStockObject(SYSTEM_FONT), "text");
    return fontOf(*font);
}

// One run of text with its cell's top-left corner at (x, y) in DC coordinates:
// the cell filled with the background colour first when the DC is OPAQUE, then
// the glyphs' coverage blended in the text colour over what is there. The
// character at `underline` (an index into text, or -1) gets a line under it.
void drawRun(DCObject& d, const PixelRegion& area, int32_t x, int32_t y, std::string_view text, const fonts::Font& font,
             int underline) {
    const TEXTMETRIC& tm = fonts::metricsOf(font);
    fonts::TextMask mask = fonts::renderText(font, text);
    if (d.bkMode == OPAQUE) fillArea(d, area, x, y, x + mask.width, y + tm.tmHeight, d.bkColor);
    Surface& s = *d.surface;
    COLORREF ink = d.textColor;
    int32_t left = x + d.origin.x, top = y + d.origin.y;
    forEachBox(area, left, top, left + mask.width, top + mask.height,
               [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                   for (int32_t sy = y1; sy < y2; ++sy)
                       for (int32_t sx = x1; sx < x2; ++sx) {
                           unsigned cover = mask.coverage[size_t(sy - top) * size_t(mask.width) + size_t(sx - left)];
                           if (cover == 0) continue;
                           COLORREF under = s.at(sx, sy);
                           auto mix = [&](unsigned a, unsigned b) { return BYTE((a * cover + b * (255 - cover) + 127) / 255); };
                           COLORREF c = RGB(mix(GetRValue(ink), GetRValue(under)), mix(GetGValue(ink), GetGValue(under)),
                                            mix(GetBValue(ink), GetBValue(under)));
                           s.set(sx, sy, s.fit(c));
                       }
               });
    if (underline >= 0 && size_t(underline) < text.size()) {
        int32_t from = x + fonts::textWidth(font, text.substr(0, size_t(underline)));
        int32_t to = from + fonts::textWidth(font, text.substr(size_t(underline), 1));
        int32_t line = y + tm.tmAscent + 1;
        fillArea(d, area, from, line, to, line + 1, ink);
    }
}

// A line of DrawText as shown: prefixes resolved, and which character they mark.
struct ShownLine {
    std::string text;
    int underline = -1;
};

// "&x" underlines x, "&&" shows one '&', a lone '&' at the end shows nothing.
ShownLine resolvePrefixes(std::string_view raw, bool prefixes) {
    ShownLine out;
    if (!prefixes) {
        out.text = raw;
        return out;
    }
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out.text += raw[i];
            continue;
        }
        if (++i == raw.size()) break;
        if (raw[i] != '&') out.underline = int(out.text.size());
        out.text += raw[i];
    }
    return out;
}

// Tabs to the next multiple of eight characters.
std::string expandTabs(std::string_view raw) {
    std::string out;
    for (char c : raw) {
        if (c != '\t') {
            out += c;
            continue;
        }
        do out += ' ';
        while (out.size() % 8 != 0);
    }
    return out;
}

// Paragraphs split at CR, LF or CR LF.
std::vector<std::string_view> paragraphsOf(std::string_view text) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        out.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    out.push_back(text.substr(start));
    return out;
}

// Greedy word wrap at spaces: each line as wide as fits, a word wider than the
// whole line on a line of its own. The spaces at a break are dropped.
void wrap(const ShownLine& paragraph, const fonts::Font& font, int32_t width, std::vector<ShownLine>& lines) {
    const std::string& t = paragraph.text;
    size_t start = 0;
    do {
        size_t accepted = std::string::npos, pos = start;
        while (pos < t.size()) {
            size_t wordStart = t.find_first_not_of(' ', pos);
            if (wordStart == std::string::npos) break;
            size_t wordEnd = std::min(t.find(' ', wordStart), t.size());
            bool fits = fonts::textWidth(font, std::string_view(t).substr(start, wordEnd - start)) <= width;
            if (!fits && accepted != std::string::npos) break;
            accepted = wordEnd;
            pos = wordEnd;
            if (!fits) break;
        }
        if (accepted == std::string::npos) accepted = t.size();
        ShownLine line{t.substr(start, accepted - start), -1};
        if (paragraph.underline >= int(start) && paragraph.underline < int(accepted))
            line.underline = paragraph.underline - int(start);
        lines.push_back(std::move(line));
        start = t.find_first_not_of(' ', accepted);
    } while (start != std::string::npos && start < t.size());
}

}  // namespace

extern "C" HFONT CreateFontIndirect(const LOGFONT* font) {
    if (!font) {
        win16::trace("CreateFontIndirect: null LOGFONT");
        return 0;
    }
    LOGFONT log = *font;
    log.lfFaceName[LF_FACESIZE - 1] = '\0';
    return addObject(FontObject{log, nullptr});
}

extern "C" HFONT CreateFont(int16_t height, int16_t width, int16_t escapement, int16_t orientation, int16_t weight,
                            BYTE italic, BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                            BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCSTR faceName) {
    LOGFONT log{height,  width,        escapement,    orientation, weight,  italic,         underline,
                strikeOut, charSet,    outPrecision,  clipPrecision, quality, pitchAndFamily, {}};
    // A longer name is cut to fit, as the original did.
    if (faceName) std::strncpy(log.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&log);
}

extern "C" BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics) {
    auto* d = find<DCObject>(dc, "GetTextMetrics");
    if (!d || !metrics) return FALSE;
    *metrics = fonts::metricsOf(selectedFont(*d));
    return TRUE;
}

extern "C" DWORD GetTextExtent(HDC dc, LPCSTR text, int16_t count) {
    auto* d = find<DCObject>(dc, "GetTextExtent");
    if (!d || count < 0 || (!text && count > 0)) return 0;
    const fonts::Font& font = selectedFont(*d);
    int16_t width = count > 0 ? fonts::textWidth(font, std::string_view(text, size_t(count))) : 0;
    return MAKELONG(width, fonts::metricsOf(font).tmHeight);
}

extern "C" BOOL TextOut(HDC dc, int16_t x, int16_t y, LPCSTR text, int16_t count) {
    auto* d = find<DCObject>(dc, "TextOut");
    if (!d || count < 0 || (!text && count > 0)) return FALSE;
    if (count == 0) return TRUE;
    drawRun(*d, paintableArea(*d), x, y, std::string_view(text, size_t(count)), selectedFont(*d), -1);
    return TRUE;
}

extern "C" int16_t DrawText(HDC dc, LPCSTR text, int16_t count, RECT* rect, UINT format) {
    auto* d = find<DCObject>(dc, "DrawText");
    if (!d || !rect || !text) return 0;
    std::string_view all(text, count < 0 ? std::strlen(text) : size_t(count));
    const fonts::Font& font = selectedFont(*d);
    const TEXTMETRIC& tm = fonts::metricsOf(font);
    bool single = format & DT_SINGLELINE;
    bool prefixes = !(format & DT_NOPREFIX);
    int32_t width = rect->right - rect->left;

    std::vector<ShownLine> lines;
    std::vector<std::string_view> paragraphs = single ? std::vector{all} : paragraphsOf(all);
    for (std::string_view p : paragraphs) {
        std::string expanded = format & DT_EXPANDTABS ? expandTabs(p) : std::string(p);
        ShownLine shown = resolvePrefixes(expanded, prefixes);
        if (format & DT_WORDBREAK && !single) wrap(shown, font, width, lines);
        else lines.push_back(std::move(shown));
    }

    int32_t lineHeight = tm.tmHeight;
    int32_t total = int32_t(lines.size()) * lineHeight;
    if (format & DT_CALCRECT) {
        int32_t widest = 0;
        for (const ShownLine& line : lines) widest = std::max<int32_t>(widest, fonts::textWidth(font, line.text));
        rect->right = int16_t(rect->left + widest);
        rect->bottom = int16_t(rect->top + total);
        return int16_t(total);
    }

    int32_t y = rect->top;
    if (single && format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (single && format & DT_BOTTOM) y = rect->bottom - lineHeight;
    PixelRegion area = paintableArea(*d);
    if (!(format & DT_NOCLIP)) {
        PixelRegion box(rect->left, rect->top, rect->right, rect->bottom);
        box.translate(d->origin.x, d->origin.y);
        area.intersect(box);
    }
    int32_t top = y;
    for (const ShownLine& line : lines) {
        int32_t lineWidth = fonts::textWidth(font, line.text);
        int32_t x = rect->left;
        if (format & DT_CENTER) x = rect->left + (width - lineWidth) / 2;
        else if (format & DT_RIGHT) x = rect->right - lineWidth;
        if (!line.text.empty()) drawRun(*d, area, x, y, line.text, font, line.underline);
        y += lineHeight;
    }
    // Text placed lower than the top reports its bottom's distance from the top.
    return int16_t(top - rect->top + total);
}
