#include "platform/Text.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#ifdef __EMSCRIPTEN__
#include "platform/web/WebPage.h"  // the page bundles the fonts: no fontconfig
#else
#include <fontconfig/fontconfig.h>
#endif
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/Log.h"
#include "platform/ReadAhead.h"
#include "platform/Time.h"
#include "platform/Utf8.h"

namespace ml {
namespace {

// ---------------------------------------------------------------- UTF-8 and scripts

struct CodePoint {
    char32_t c;
    size_t begin, end;  // bytes in the source text
};

std::vector<CodePoint> Decode(std::string_view s) {
    std::vector<CodePoint> out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t c = 0xFFFD;
        if (len == 1) {
            c = b;
        } else if (len > 1 && i + len <= s.size()) {
            c = b & (0x7F >> len);
            bool ok = true;
            for (size_t k = 1; k < len; ++k) {
                unsigned char cb = static_cast<unsigned char>(s[i + k]);
                if ((cb & 0xC0) != 0x80) ok = false;
                c = (c << 6) | (cb & 0x3F);
            }
            if (!ok || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD, len = 1;
        } else {
            len = 1;
        }
        out.push_back({c, i, i + len});
        i += len;
    }
    return out;
}

// Valid UTF-8 for the shaper: broken sequences become U+FFFD.
std::string Sanitize(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (const CodePoint& cp : Decode(s)) AppendUtf8(cp.c, out);
    return out;
}

bool In(char32_t c, char32_t lo, char32_t hi) {
    return c >= lo && c <= hi;
}

bool IsKana(char32_t c) {
    return In(c, 0x3040, 0x30FF) || In(c, 0x31F0, 0x31FF) || In(c, 0xFF66, 0xFF9F);
}

// Combining marks and joiners take the script of what they attach to.
bool IsInherited(char32_t c) {
    return In(c, 0x0300, 0x036F) || In(c, 0x200C, 0x200D) || In(c, 0xFE00, 0xFE0F) || In(c, 0x1AB0, 0x1AFF);
}

Script Classify(char32_t c, bool japanese) {
    if (c < 0x80) return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ? Script::Latin : Script::Common;
    if (In(c, 0xC0, 0x24F) && c != 0xD7 && c != 0xF7) return Script::Latin;
    if (In(c, 0x1E00, 0x1EFF)) return Script::Latin;
    if (In(c, 0x370, 0x3FF) || In(c, 0x1F00, 0x1FFF)) return Script::Greek;
    if (In(c, 0x400, 0x52F)) return Script::Cyrillic;
    if (In(c, 0x600, 0x6FF) || In(c, 0x750, 0x77F) || In(c, 0x8A0, 0x8FF) || In(c, 0xFB50, 0xFDFF) ||
        In(c, 0xFE70, 0xFEFF)) {
        // The Arabic comma and question mark belong to the text around them as well.
        return Script::Arabic;
    }
    if (In(c, 0x900, 0x97F) || In(c, 0xA8E0, 0xA8FF)) return Script::Devanagari;
    if (In(c, 0x1100, 0x11FF) || In(c, 0x3130, 0x318F) || In(c, 0xAC00, 0xD7AF)) return Script::Hangul;
    if (IsKana(c)) return Script::Japanese;
    // Han ideographs and CJK punctuation (the Latin font has no "。").
    if (In(c, 0x4E00, 0x9FFF) || In(c, 0x3400, 0x4DBF) || In(c, 0xF900, 0xFAFF) || In(c, 0x20000, 0x2FFFF) ||
        In(c, 0x3000, 0x303F) || In(c, 0xFF00, 0xFF65) || In(c, 0xFFE0, 0xFFEF))
        return japanese ? Script::Japanese : Script::Han;
    return Script::Common;
}

bool IsRtl(Script s) {
    return s == Script::Arabic;
}
bool IsDigit(char32_t c) {
    return c >= '0' && c <= '9';
}
bool IsSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == 0x3000 || c == 0xA0;
}
bool IsCjk(char32_t c) {
    return Classify(c, false) == Script::Han || IsKana(c);
}

// CJK punctuation that must not start a line, and openers that must not end one.
bool NoBreakBefore(char32_t c) {
    static const std::u32string s = U"。，、．！？）」』】〉》〕：；ー・,.!?:;)]}%";
    return s.find(c) != std::u32string::npos;
}
bool NoBreakAfter(char32_t c) {
    static const std::u32string s = U"（「『【〈《〔([{";
    return s.find(c) != std::u32string::npos;
}

std::vector<TextRun> Split(const std::vector<CodePoint>& cps, bool japanese) {
    std::vector<TextRun> runs;
    size_t pendingBegin = std::string::npos;  // neutrals before the first strong character
    for (size_t i = 0; i < cps.size(); ++i) {
        const CodePoint& cp = cps[i];
        Script s = IsInherited(cp.c) ? Script::Common : Classify(cp.c, japanese);
        // Digits inside right-to-left text keep their own left-to-right order.
        if (s == Script::Common && IsDigit(cp.c) && !runs.empty() && runs.back().rightToLeft)
            s = Script::Latin;
        if (s == Script::Common) {
            if (runs.empty()) {
                if (pendingBegin == std::string::npos) pendingBegin = cp.begin;
            } else {
                runs.back().end = cp.end;
            }
            continue;
        }
        if (!runs.empty() && runs.back().script == s) {
            runs.back().end = cp.end;
            continue;
        }
        size_t begin = cp.begin;
        if (runs.empty() && pendingBegin != std::string::npos) begin = pendingBegin;
        runs.push_back({s, begin, cp.end, IsRtl(s)});
    }
    if (runs.empty() && !cps.empty())
        runs.push_back({Script::Latin, cps.front().begin, cps.back().end, false});
    return runs;
}

bool HasKana(const std::vector<CodePoint>& cps) {
    return std::any_of(cps.begin(), cps.end(), [](const CodePoint& cp) { return IsKana(cp.c); });
}

std::string& Hint() {
    static std::string hint;
    return hint;
}

// Han takes the Japanese shapes in a text with kana, and in any text of a Japanese interface.
bool DrawsHanAsJapanese(const std::vector<CodePoint>& cps) {
    return Hint() == "ja" || HasKana(cps);
}

// ---------------------------------------------------------------- fonts

// Which font a script is drawn with. Latin, Greek, Cyrillic and neutrals share one face.
enum class FaceGroup { Latin, Arabic, Devanagari, Han, Japanese, Hangul, Count };

FaceGroup GroupOf(Script s) {
    switch (s) {
        case Script::Arabic:
            return FaceGroup::Arabic;
        case Script::Devanagari:
            return FaceGroup::Devanagari;
        case Script::Han:
            return FaceGroup::Han;
        case Script::Japanese:
            return FaceGroup::Japanese;
        case Script::Hangul:
            return FaceGroup::Hangul;
        default:
            return FaceGroup::Latin;
    }
}

struct FaceQuery {
    const char* family;
    const char* lang;
    char32_t sample;
};

const FaceQuery kQueries[] = {
    {"Noto Sans", "en", U'A'},
    {"Noto Sans Arabic", "ar", U'\u0628'},
    {"Noto Sans Devanagari", "hi", U'\u0915'},
    {"Noto Sans CJK SC", "zh-cn", U'\u4E2D'},
    {"Noto Sans CJK JP", "ja", U'\u3042'},
    {"Noto Sans CJK KR", "ko", U'\uAC00'},
};

// Font files up to this size are mapped into memory once and every size of the face is opened
// from there: FreeType then reads its glyphs and tables from memory instead of a seek and a read
// of the file each, and only the pages it touches are loaded. The big CJK collections are read
// from their files.
constexpr uintmax_t kFontMappedMaxBytes = 4u << 20;

// A font file mapped read-only for the life of the faces opened from it.
class MappedFont {
public:
    static std::shared_ptr<const MappedFont> Map(const std::string& file) {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        struct stat st {};
        void* data = MAP_FAILED;
        if (fstat(fd, &st) == 0 && st.st_size > 0 && uintmax_t(st.st_size) <= kFontMappedMaxBytes)
            data = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        close(fd);
        if (data == MAP_FAILED) return nullptr;
        return std::shared_ptr<const MappedFont>(new MappedFont(data, size_t(st.st_size)));
    }
    ~MappedFont() { munmap(data_, size_); }
    MappedFont(const MappedFont&) = delete;
    MappedFont& operator=(const MappedFont&) = delete;

    // A new stream over the bytes, for TTF_OpenFontIndexRW (which closes it with the font).
    SDL_RWops* Stream() const { return SDL_RWFromConstMem(data_, int(size_)); }

private:
    MappedFont(void* data, size_t size) : data_(data), size_(size) {}
    void* data_;
    size_t size_;
};

struct Face {
    std::string file;
    int index = 0;
    bool synthBold = false;
    bool found = false;
    std::shared_ptr<const MappedFont> mapped;  // the file, when small enough
};

bool fontconfigUsed = false;  // fontconfig's tables are freed at exit when we started it

// Asks fontconfig for the preferred Noto family and checks that the match covers the script;
// when it does not, any font for the language will do.
#ifdef __EMSCRIPTEN__
std::optional<Face> MatchFace(const FaceQuery& q, bool bold, bool withFamily) {
    auto f = web::FindBundledFont(q.family, q.lang, bold, !withFamily);
    if (!f) return std::nullopt;
    return Face{f->file, f->index, f->synthBold, true, nullptr};
}
#else
std::optional<Face> MatchFace(const FaceQuery& q, bool bold, bool withFamily) {
    FcPattern* pat = FcPatternCreate();
    if (!pat) return std::nullopt;
    if (withFamily) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(q.family));
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(q.lang));
    FcPatternAddLangSet(pat, FC_LANG, langs);
    FcLangSetDestroy(langs);
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    if (!match) return std::nullopt;
    std::optional<Face> face;
    FcChar8* file = nullptr;
    int index = 0, weight = FC_WEIGHT_REGULAR;
    FcCharSet* chars = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch &&
        FcCharSetHasChar(chars, q.sample)) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        face = Face{reinterpret_cast<const char*>(file), index, bold && weight < FC_WEIGHT_DEMIBOLD, true,
                    nullptr};
    }
    FcPatternDestroy(match);
    return face;
}
#endif

std::optional<Face> MatchFaceOrAny(const FaceQuery& q, bool bold) {
    auto face = MatchFace(q, bold, true);
    if (!face) face = MatchFace(q, bold, false);
    if (face) face->mapped = MappedFont::Map(face->file);
    return face;
}

// The first match starts fontconfig, which reads the system's whole font configuration (some
// tens of XML files, a few milliseconds). Text::PrepareFonts has a worker do that, and match the
// Latin faces every screen uses, while the window opens and the first scene is built.
struct PreparedFaces {
    std::optional<Face> latin[2];  // [bold]
};

PreparedFaces PrepareLatinFaces() {
    PreparedFaces p;
    for (int bold = 0; bold < 2; ++bold) p.latin[bold] = MatchFaceOrAny(kQueries[0], bold != 0);
    return p;
}

struct FontKey {
    int face;
    int px;
    bool operator<(const FontKey& o) const { return face != o.face ? face < o.face : px < o.px; }
};

struct TextureEntry {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    float baseline = 0;
    uint64_t lastFrame = 0;
};

struct TextState {
    bool approximate = false;
    bool ttfTried = false, ttfOk = false;
    Face faces[int(FaceGroup::Count) * 2];  // [group * 2 + bold]
    bool faceTried[int(FaceGroup::Count) * 2] = {};
    bool warned[int(FaceGroup::Count)] = {};
    std::map<FontKey, TTF_Font*> fonts;
    std::unordered_map<std::string, TextLayout> layouts;
    std::unordered_map<std::string, TextureEntry> textures;
    SDL_Renderer* textureOwner = nullptr;
    std::future<PreparedFaces> prepared;  // taken by the first FaceFor

    ~TextState() {
        if (prepared.valid()) prepared.wait();  // the worker may still be in fontconfig
        // Textures die with their renderer; only fonts are ours to close here.
        for (auto& [k, f] : fonts) TTF_CloseFont(f);
        if (ttfOk) TTF_Quit();
#ifndef __EMSCRIPTEN__
        if (fontconfigUsed) FcFini();
#endif
    }
};

// Made on first use and freed only by Text::Shutdown: a static would be destroyed at exit
// before the back end that still releases its textures here. Programs that never shut the
// engine down (tests, tools) still close the fonts at exit, after which text starts over.
TextState* state = nullptr;
bool shutdownAtExit = false;

TextState& S() {
    if (!state) state = new TextState;
    if (!shutdownAtExit) shutdownAtExit = std::atexit(&Text::Shutdown) == 0;
    return *state;
}

bool TtfReady() {
    TextState& s = S();
    if (!s.ttfTried) {
        s.ttfTried = true;
        s.ttfOk = TTF_Init() == 0;
        if (!s.ttfOk) Log::Warning(std::string("text: cannot start the font engine: ") + TTF_GetError());
    }
    return s.ttfOk;
}

// Waits for the worker of Text::PrepareFonts and keeps what it matched.
void TakePreparedFaces(TextState& s) {
    PreparedFaces p = s.prepared.get();
    for (int bold = 0; bold < 2; ++bold) {
        const int slot = int(FaceGroup::Latin) * 2 + bold;
        if (s.faceTried[slot]) continue;
        s.faceTried[slot] = true;
        if (p.latin[bold]) s.faces[slot] = *p.latin[bold];
    }
}

// Face slot for a script, or -1 (one warning per script group) when there is no usable font.
int FaceFor(Script script, bool bold) {
    TextState& s = S();
    if (s.approximate || !TtfReady()) return -1;
    if (s.prepared.valid()) TakePreparedFaces(s);
    int g = int(GroupOf(script));
    int slot = g * 2 + (bold ? 1 : 0);
    if (!s.faceTried[slot]) {
        s.faceTried[slot] = true;
        fontconfigUsed = true;
        if (auto face = MatchFaceOrAny(kQueries[g], bold)) s.faces[slot] = *face;
    }
    if (!s.faces[slot].found) {
        if (!s.warned[g]) {
            s.warned[g] = true;
            Log::Warning(std::string("text: no font for ") + ScriptName(script) + " (" + kQueries[g].family +
                         ")");
        }
        return -1;
    }
    return slot;
}

TTF_Font* FontAt(int face, int px) {
    TextState& s = S();
    if (face < 0) return nullptr;
    auto it = s.fonts.find({face, px});
    if (it != s.fonts.end()) return it->second;
    if (s.fonts.size() > 48) {  // sizes come and go with zoom; keep the set small
        for (auto& [k, f] : s.fonts) TTF_CloseFont(f);
        s.fonts.clear();
    }
    const Face& f = s.faces[face];
    TTF_Font* font = f.mapped ? TTF_OpenFontIndexRW(f.mapped->Stream(), 1, px, f.index)
                              : TTF_OpenFontIndex(f.file.c_str(), px, f.index);
    if (!font) {
        Log::Warning("text: cannot open " + f.file + ": " + TTF_GetError());
        s.faces[face].found = false;
        return nullptr;
    }
    if (f.synthBold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    s.fonts[{face, px}] = font;
    return font;
}

const char* HbTag(Script s) {
    switch (s) {
        case Script::Latin:
            return "Latn";
        case Script::Greek:
            return "Grek";
        case Script::Cyrillic:
            return "Cyrl";
        case Script::Arabic:
            return "Arab";
        case Script::Devanagari:
            return "Deva";
        case Script::Hangul:
            return "Hang";
        case Script::Han:
            return "Hani";
        case Script::Japanese:
            return "Kana";
        case Script::Common:
            return "Zyyy";
    }
    return "Zyyy";
}

void PrepareFont(TTF_Font* font, Script script, bool rtl) {
    TTF_SetFontScriptName(font, HbTag(script));
    TTF_SetFontDirection(font, rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
}

size_t CountCodePoints(std::string_view s) {
    size_t n = 0;
    for (char ch : s)
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
    return n;
}

float RunWidth(std::string_view text, Script script, bool rtl, int face, int px) {
    if (text.empty()) return 0;
    if (TTF_Font* font = FontAt(face, px)) {
        PrepareFont(font, script, rtl);
        int w = 0, h = 0;
        std::string copy(text);
        if (TTF_SizeUTF8(font, copy.c_str(), &w, &h) == 0) return float(w);
    }
    return 0.55f * px * float(CountCodePoints(text));
}

void LineMetrics(int face, int px, float& ascent, float& descent) {
    if (TTF_Font* font = FontAt(face, px)) {
        ascent = std::max(ascent, float(TTF_FontAscent(font)));
        descent = std::max(descent, float(-TTF_FontDescent(font)));
    } else {
        ascent = std::max(ascent, 0.95f * px);
        descent = std::max(descent, 0.25f * px);
    }
}

// ---------------------------------------------------------------- layout

struct Paragraph {
    std::string text;
    std::vector<CodePoint> cps;
    bool japanese;
    bool rtl;
    int px;
    bool bold;

    // Bytes [b, e) with trailing spaces removed.
    size_t TrimEnd(size_t b, size_t e) const {
        while (e > b) {
            auto it = std::find_if(cps.begin(), cps.end(), [&](const CodePoint& cp) { return cp.end == e; });
            if (it == cps.end() || !IsSpace(it->c)) break;
            e = it->begin;
        }
        return e;
    }

    std::vector<PlacedRun> Runs(size_t b, size_t e) const {
        std::vector<PlacedRun> out;
        std::string_view sub = std::string_view(text).substr(b, e - b);
        for (const TextRun& r : Split(Decode(sub), japanese)) {
            PlacedRun p{std::string(sub.substr(r.begin, r.end - r.begin)), r.script, r.rightToLeft, 0, 0, 0};
            p.face = FaceFor(r.script, bold);
            p.width = RunWidth(p.text, p.script, p.rightToLeft, p.face, px);
            out.push_back(std::move(p));
        }
        return out;
    }

    float Width(size_t b, size_t e) const {
        float w = 0;
        for (auto& r : Runs(b, TrimEnd(b, e))) w += r.width;
        return w;
    }

    TextLine Line(size_t b, size_t e) const {
        TextLine line;
        line.runs = Runs(b, TrimEnd(b, e));
        for (auto& r : line.runs) line.width += r.width;
        // Visual order: a right-to-left paragraph places its runs from the right.
        float x = rtl ? line.width : 0;
        for (auto& r : line.runs) {
            if (rtl) {
                x -= r.width;
                r.x = x;
            } else {
                r.x = x;
                x += r.width;
            }
            LineMetrics(r.face, px, line.ascent, line.descent);
        }
        if (line.runs.empty()) LineMetrics(FaceFor(Script::Latin, bold), px, line.ascent, line.descent);
        return line;
    }

    // Byte offsets where a line may end: after spaces, and around CJK characters.
    std::vector<size_t> Breaks() const {
        std::vector<size_t> out;
        for (size_t i = 1; i < cps.size(); ++i) {
            char32_t prev = cps[i - 1].c, cur = cps[i].c;
            bool ok = (IsSpace(prev) && !IsSpace(cur)) || ((IsCjk(prev) || IsCjk(cur)) && !IsSpace(cur));
            if (ok && (NoBreakBefore(cur) || NoBreakAfter(prev))) ok = false;
            if (ok) out.push_back(cps[i].begin);
        }
        out.push_back(text.size());
        return out;
    }
};

void LayoutParagraph(Paragraph& p, float maxWidth, std::vector<TextLine>& lines) {
    if (p.text.empty() || maxWidth <= 0) {
        lines.push_back(p.Line(0, p.text.size()));
        return;
    }
    std::vector<size_t> breaks = p.Breaks();
    size_t start = 0;
    size_t good = std::string::npos;
    for (size_t k = 0; k < breaks.size();) {
        size_t end = breaks[k];
        if (end <= start) {
            ++k;
            continue;
        }
        if (p.Width(start, end) <= maxWidth) {
            good = end;
            ++k;
            continue;
        }
        if (good != std::string::npos) {
            lines.push_back(p.Line(start, good));
            start = good;
            good = std::string::npos;
            continue;  // the same break again, on the new line
        }
        // One word wider than the line: cut it between characters (at least one per line).
        size_t cut = start;
        for (const CodePoint& cp : p.cps) {
            if (cp.begin < start) continue;
            if (cp.end > end) break;
            if (cut != start && p.Width(start, cp.end) > maxWidth) break;
            cut = cp.end;
        }
        lines.push_back(p.Line(start, cut));
        start = cut;
        while (start < p.text.size()) {  // spaces at the cut stay on the previous line
            auto it = std::find_if(p.cps.begin(), p.cps.end(),
                                   [&](const CodePoint& cp) { return cp.begin == start; });
            if (it == p.cps.end() || !IsSpace(it->c)) break;
            start = it->end;
        }
    }
    if (start < p.text.size()) lines.push_back(p.Line(start, p.text.size()));
}

bool FirstStrongIsRtl(const std::vector<CodePoint>& cps) {
    for (auto& cp : cps) {
        Script s = Classify(cp.c, false);
        if (s != Script::Common) return IsRtl(s);
    }
    return false;
}

}  // namespace

const char* ScriptName(Script script) {
    switch (script) {
        case Script::Common:
            return "Common";
        case Script::Latin:
            return "Latin";
        case Script::Greek:
            return "Greek";
        case Script::Cyrillic:
            return "Cyrillic";
        case Script::Arabic:
            return "Arabic";
        case Script::Devanagari:
            return "Devanagari";
        case Script::Hangul:
            return "Hangul";
        case Script::Han:
            return "Han";
        case Script::Japanese:
            return "Japanese";
    }
    return "?";
}

std::vector<TextRun> Text::SplitRuns(std::string_view utf8) {
    auto cps = Decode(utf8);
    return Split(cps, DrawsHanAsJapanese(cps));
}

int Text::MissingGlyphs(const std::string& text, bool bold) {
    std::string clean = Sanitize(text);
    auto cps = Decode(clean);
    int missing = 0;
    for (const TextRun& run : Split(cps, DrawsHanAsJapanese(cps))) {
        TTF_Font* font = FontAt(FaceFor(run.script, bold), 16);
        for (const CodePoint& cp : cps) {
            if (cp.begin < run.begin || cp.end > run.end) continue;
            if (cp.c < 0x20 || IsSpace(cp.c) || IsInherited(cp.c)) continue;
            if (!font || !TTF_GlyphIsProvided32(font, Uint32(cp.c))) ++missing;
        }
    }
    return missing;
}

void Text::SetApproximateMetrics(bool on) {
    TextState& s = S();
    if (s.approximate != on) s.layouts.clear();
    s.approximate = on;
}

void Text::SetLanguageHint(std::string_view tag) {
    if (Hint() == tag) return;
    Hint() = std::string(tag);
    S().layouts.clear();  // laid-out runs carry the script, and so the font
}

const std::string& Text::LanguageHint() {
    return Hint();
}

bool Text::UsingApproximateMetrics() {
    return S().approximate || !TtfReady();
}

const TextLayout& Text::Layout(const std::string& rawText, int pixelSize, bool bold, float maxWidth) {
    TextState& s = S();
    pixelSize = std::clamp(pixelSize, 1, 1000);
    int widthKey = maxWidth > 0 ? int(std::floor(maxWidth)) : 0;
    std::string key =
        std::to_string(pixelSize) + (bold ? "b" : "r") + std::to_string(widthKey) + "|" + rawText;
    auto it = s.layouts.find(key);
    if (it != s.layouts.end()) return it->second;
    if (s.layouts.size() > 4096) s.layouts.clear();

    std::string text = Sanitize(rawText);
    auto all = Decode(text);
    bool japanese = DrawsHanAsJapanese(all);
    TextLayout layout;
    layout.pixelSize = pixelSize;
    layout.bold = bold;
    size_t pos = 0;
    while (true) {
        size_t nl = text.find('\n', pos);
        std::string para = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (!para.empty() && para.back() == '\r') para.pop_back();
        Paragraph p{para, Decode(para), japanese, false, pixelSize, bold};
        p.rtl = FirstStrongIsRtl(p.cps);
        LayoutParagraph(p, float(widthKey), layout.lines);
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    for (auto& line : layout.lines) {
        layout.width = std::max(layout.width, line.width);
        layout.height += line.ascent + line.descent;
    }
    return s.layouts.emplace(std::move(key), std::move(layout)).first->second;
}

Vector2 Text::Measure(const std::string& text, float fontSize, bool bold, float maxWidth) {
    if (!(fontSize > 0)) return {0, 0};
    int px = std::max(1, int(std::lround(fontSize)));
    float k = fontSize / float(px);
    const TextLayout& l = Layout(text, px, bold, maxWidth > 0 ? maxWidth / k : 0);
    return {l.width * k, l.height * k};
}

SDL_Texture* Text::RunTexture(SDL_Renderer* renderer, const PlacedRun& run, int px, bool bold, int& w, int& h,
                              float& baselineFromTop) {
    TextState& s = S();
    w = h = 0;
    baselineFromTop = 0;
    if (!renderer || run.face < 0) return nullptr;
    if (std::all_of(run.text.begin(), run.text.end(), [](char c) { return c == ' ' || c == '\t'; }))
        return nullptr;
    if (s.textureOwner != renderer) {
        s.textures.clear();  // a new renderer: the old one took its textures with it
        s.textureOwner = renderer;
    }
    std::string key = std::to_string(run.face) + "/" + std::to_string(px) + "/" + HbTag(run.script) +
                      (run.rightToLeft ? "<" : ">") + (bold ? "b" : "") + run.text;
    auto it = s.textures.find(key);
    if (it == s.textures.end()) {
        TextureEntry e;
        if (TTF_Font* font = FontAt(run.face, px)) {
            PrepareFont(font, run.script, run.rightToLeft);
            if (SDL_Surface* surf =
                    TTF_RenderUTF8_Blended(font, run.text.c_str(), SDL_Color{255, 255, 255, 255})) {
                e.texture = SDL_CreateTextureFromSurface(renderer, surf);
                e.w = surf->w;
                e.h = surf->h;
                SDL_FreeSurface(surf);
                if (e.texture) SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
            }
            e.baseline = float(TTF_FontAscent(font));
        }
        it = s.textures.emplace(std::move(key), e).first;
    }
    it->second.lastFrame = Time::frameCount;
    w = it->second.w;
    h = it->second.h;
    baselineFromTop = it->second.baseline;
    return it->second.texture;
}

void Text::ReleaseTextures() {
    if (!state) return;
    TextState& s = *state;
    for (auto& [k, e] : s.textures)
        if (e.texture) SDL_DestroyTexture(e.texture);
    s.textures.clear();
    s.textureOwner = nullptr;
}

void Text::PrepareFonts() {
    TextState& s = S();
    if (s.approximate || s.prepared.valid() || s.faceTried[int(FaceGroup::Latin) * 2]) return;
    fontconfigUsed = true;
    s.prepared = std::async(kReadAheadLaunch, PrepareLatinFaces);
}

void Text::Shutdown() {
    if (!state) return;
    // Textures still listed died with their renderer; the fonts and the font engine end here.
    state->textures.clear();
    delete state;
    state = nullptr;
}

void Text::EndFrame() {
    TextState& s = S();
    if (s.textures.size() < 512) return;
    // Changing texts (counters, timers) leave a trail of one-off textures: drop the stale ones.
    for (auto it = s.textures.begin(); it != s.textures.end();) {
        if (it->second.lastFrame + 120 < Time::frameCount) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = s.textures.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace ml
