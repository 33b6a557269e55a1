#include "platform/Text.h"

#ifdef MARCHLANDS_HEADLESS
#include "platform/headless/NoFontEngine.h"
#else
#include <SDL.h>
#include <SDL_ttf.h>
#endif
#include <fcntl.h>
#ifdef __EMSCRIPTEN__
#include "platform/web/WebPage.h"  // the page bundles the fonts: no fontconfig
#else
#include <fontconfig/fontconfig.h>
#endif
#include <fribidi.h>
#include <linebreak.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/Log.h"
#include "platform/ReadAhead.h"
#include "platform/Resources.h"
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
    const char* package;  // the Debian package that installs the family, named in warnings
};

const FaceQuery kQueries[] = {
    {"Noto Sans", "en", U'A', "fonts-noto-core"},
    {"Noto Sans Arabic", "ar", U'\u0628', "fonts-noto-core"},
    {"Noto Sans Devanagari", "hi", U'\u0915', "fonts-noto-core"},
    {"Noto Sans CJK SC", "zh-cn", U'\u4E2D', "fonts-noto-cjk"},
    {"Noto Sans CJK JP", "ja", U'\u3042', "fonts-noto-cjk"},
    {"Noto Sans CJK KR", "ko", U'\uAC00', "fonts-noto-cjk"},
};

// The Latin font shipped in the resources (Latin, Greek and Cyrillic letters), drawn when the
// system has no usable Latin font (none installed, or a damaged file), so the interface always
// has its labels.
constexpr const char* kFallbackFontFile = "Fonts/FallbackSans-Regular.ttf";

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
    float strikePx = 0;   // bitmap-only fonts (colour emoji): the one size they come in, scaled to fit
    bool colour = false;  // glyphs in their own colours
    std::shared_ptr<const MappedFont> mapped;  // the file, when small enough
    bool shipped = false;                      // the game's own fallback font
};

bool fontconfigUsed = false;  // fontconfig's tables are freed at exit when we started it

// Asks fontconfig for the preferred Noto family and checks that the match covers the script;
// when it does not, any font for the language will do.
#ifdef __EMSCRIPTEN__
// The page bundles its fonts (platform/web): families and characters are looked up among them.
std::optional<Face> BundledFace(const std::optional<web::BundledFont>& font) {
    if (!font) return std::nullopt;
    Face face;
    face.file = font->file;
    face.index = font->index;
    face.synthBold = font->synthBold;
    face.found = true;
    return face;
}

std::optional<Face> MatchFace(const FaceQuery& q, bool bold, bool withFamily) {
    return BundledFace(web::FindBundledFont(q.family, q.lang, bold, !withFamily));
}
#else
// fontconfig's best match for a pattern (nullptr when none); takes the pattern.
FcPattern* BestMatch(FcPattern* pat) {
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    return match;
}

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
    FcPattern* match = BestMatch(pat);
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
        face = Face{};
        face->file = reinterpret_cast<const char*>(file);
        face->index = index;
        face->synthBold = bold && weight < FC_WEIGHT_DEMIBOLD;
        face->found = true;
    }
    FcPatternDestroy(match);
    return face;
}
#endif

std::optional<Face> FallbackFace(bool bold) {
    std::optional<std::string> file = Resources::Find(kFallbackFontFile);
    if (!file) return std::nullopt;
    Face face;
    face.file = *file;
    face.synthBold = bold;
    face.found = true;
    face.mapped = MappedFont::Map(*file);
    face.shipped = true;
    return face;
}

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

constexpr int kScriptSlots = int(FaceGroup::Count) * 2;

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
    std::vector<Face> faces = std::vector<Face>(kScriptSlots);  // [group * 2 + bold], then fallbacks
    bool faceTried[kScriptSlots] = {};
    bool warned[int(FaceGroup::Count)] = {};
    std::map<FontKey, TTF_Font*> fonts;
    std::unordered_map<std::string, TextLayout> layouts;
    std::unordered_map<std::string, float> widths;  // of words, by face, size and text
    std::vector<std::string> ownFonts;              // Text::AddFallbackFont, first first
    std::vector<int> chain[2];                      // fallback faces in order, [bold]
    bool chainBuilt[2] = {};
    std::unordered_map<char32_t, int> characterFaces[2];  // fallback face per character, -1: none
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

// Once per script group: which font is missing and the package that brings it.
void WarnMissingFont(TextState& s, int group) {
    if (s.warned[group]) return;
    s.warned[group] = true;
    const FaceQuery& q = kQueries[group];
    Log::Warning(std::string("text: no usable font \"") + q.family + "\" (language " + q.lang +
                 "); install the Debian package " + q.package);
}

// A Latin slot whose system font is missing or damaged takes the shipped font instead; other
// scripts have no stand-in (their letters are not in it). False when there is none either.
bool UseFallbackFace(TextState& s, int slot) {
    if (slot / 2 != int(FaceGroup::Latin) || s.faces[slot].shipped) return false;
    std::optional<Face> fallback = FallbackFace(slot % 2 == 1);
    if (!fallback) {
        Log::Warning(std::string("text: the game's own font ") + kFallbackFontFile + " is missing");
        return false;
    }
    s.faces[slot] = std::move(*fallback);
    return true;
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
        WarnMissingFont(s, g);
        if (!UseFallbackFace(s, slot)) return -1;
    }
    return slot;
}

// Runs wider or taller than this, or with more pixels, are not drawn: no renderer takes such
// a texture, and a damaged font file can claim letters so big that one word would take
// gigabytes.
constexpr int kMaxRunTextureSide = 16384;
constexpr int64_t kMaxRunTexturePixels = int64_t(16) << 20;

// A face at a pixel size, when it opens and can draw its script's sample letter: a cut or
// damaged file often opens and then has no glyphs.
TTF_Font* OpenUsableFont(const Face& f, int px, char32_t sample) {
    TTF_Font* font = f.mapped ? TTF_OpenFontIndexRW(f.mapped->Stream(), 1, px, f.index)
                              : TTF_OpenFontIndex(f.file.c_str(), px, f.index);
    if (!font) {
        Log::Warning("text: cannot open " + f.file + ": " + TTF_GetError());
        return nullptr;
    }
    // A cut file keeps its tables of widths and loses the outlines: the letter has no extent.
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    if (sample != 0 && (TTF_GlyphMetrics32(font, Uint32(sample), &minX, &maxX, &minY, &maxY, &advance) != 0 ||
                        maxX <= minX)) {
        Log::Warning("text: " + f.file + " draws no letters (a damaged font file)");
        TTF_CloseFont(font);
        return nullptr;
    }
    if (f.synthBold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    return font;
}

// Bitmap-only faces open at their one size; this scales what they give to the size asked for.
float StrikeScale(int face, int px) {
    if (face < 0) return 1;
    const Face& f = S().faces[size_t(face)];
    return f.strikePx > 0 ? float(px) / f.strikePx : 1;
}

TTF_Font* FontAt(int face, int px) {
    TextState& s = S();
    if (face < 0 || size_t(face) >= s.faces.size() || !s.faces[size_t(face)].found) return nullptr;
    if (s.faces[size_t(face)].strikePx > 0) px = int(std::lround(s.faces[size_t(face)].strikePx));
    auto it = s.fonts.find({face, px});
    if (it != s.fonts.end()) return it->second;
    if (s.fonts.size() > 48) {  // sizes come and go with zoom; keep the set small
        for (auto& [k, f] : s.fonts) TTF_CloseFont(f);
        s.fonts.clear();
    }
    // Fallback faces have no sample letter of a script to check.
    const char32_t sample = face < kScriptSlots ? kQueries[face / 2].sample : 0;
    TTF_Font* font = OpenUsableFont(s.faces[size_t(face)], px, sample);
    while (!font) {
        s.faces[size_t(face)].found = false;
        if (face >= kScriptSlots || !UseFallbackFace(s, face)) return nullptr;
        font = OpenUsableFont(s.faces[size_t(face)], px, sample);
    }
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
        if (TTF_SizeUTF8(font, copy.c_str(), &w, &h) == 0) return float(w) * StrikeScale(face, px);
    }
    return 0.55f * px * float(CountCodePoints(text));
}

void LineMetrics(int face, int px, float& ascent, float& descent) {
    if (TTF_Font* font = FontAt(face, px)) {
        const float k = StrikeScale(face, px);
        ascent = std::max(ascent, float(TTF_FontAscent(font)) * k);
        descent = std::max(descent, float(-TTF_FontDescent(font)) * k);
    } else {
        ascent = std::max(ascent, 0.95f * px);
        descent = std::max(descent, 0.25f * px);
    }
}

// ---------------------------------------------------------------- fallback fonts

// Characters without a glyph of their own in any font: spaces, controls, marks that join the
// character before them.
bool IsJoiner(char32_t c) {
    return IsInherited(c) || In(c, 0x1F3FB, 0x1F3FF) || In(c, 0xE0020, 0xE007F) || c == 0x20E3;
}
bool NeedsGlyph(char32_t c) {
    return c >= 0x20 && !IsSpace(c) && !IsJoiner(c) && !In(c, 0x200B, 0x200F) && !In(c, 0x2028, 0x202E) &&
           !In(c, 0x2060, 0x206F) && c != 0xFEFF;
}

// Fonts tried, in order, for a character the script's font lacks. The game's own fonts (given
// by Text::AddFallbackFont, then the shipped Latin font) come first; after these, any font
// fontconfig finds for the character.
const char* const kFallbackFamilies[] = {"Noto Sans Symbols", "Noto Sans Symbols2", "Noto Sans Math",
                                         "Noto Color Emoji"};

// The size fonts are opened at to ask whether they have a character.
constexpr int kProbePixels = 16;

#ifdef __EMSCRIPTEN__
std::optional<Face> MatchFamily(const char* family) {
    return BundledFace(web::FindBundledFont(family, "", false, false));
}

std::optional<Face> MatchCharacter(char32_t c) {
    return BundledFace(web::FindFontForCharacter(c));
}
#else
std::optional<Face> FaceOfMatch(FcPattern* match) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
    Face face;
    face.file = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(match, FC_INDEX, 0, &face.index);
    FcBool scalable = FcTrue;
    FcPatternGetBool(match, FC_SCALABLE, 0, &scalable);
    if (!scalable) {
        double px = 0;
        face.strikePx =
            FcPatternGetDouble(match, FC_PIXEL_SIZE, 0, &px) == FcResultMatch && px > 0 ? float(px) : 109;
    }
    FcBool colour = FcFalse;
    FcPatternGetBool(match, FC_COLOR, 0, &colour);
    face.colour = colour != FcFalse;
    face.found = true;
    return face;
}

// The installed font of a family by that very name (fontconfig otherwise answers with its
// nearest substitute).
std::optional<Face> MatchFamily(const char* family) {
    FcPattern* pat = FcPatternCreate();
    if (!pat) return std::nullopt;
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPattern* match = BestMatch(pat);
    if (!match) return std::nullopt;
    std::optional<Face> face;
    FcChar8* name = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch &&
        FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family)) == 0)
        face = FaceOfMatch(match);
    FcPatternDestroy(match);
    return face;
}

// Any installed font that has the character.
std::optional<Face> MatchCharacter(char32_t c) {
    FcPattern* pat = FcPatternCreate();
    FcCharSet* chars = FcCharSetCreate();
    if (!pat || !chars) {
        if (pat) FcPatternDestroy(pat);
        if (chars) FcCharSetDestroy(chars);
        return std::nullopt;
    }
    FcCharSetAddChar(chars, FcChar32(c));
    FcPatternAddCharSet(pat, FC_CHARSET, chars);
    FcCharSetDestroy(chars);
    FcPattern* match = BestMatch(pat);
    if (!match) return std::nullopt;
    std::optional<Face> face;
    FcCharSet* has = nullptr;
    if (FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch &&
        FcCharSetHasChar(has, FcChar32(c)))
        face = FaceOfMatch(match);
    FcPatternDestroy(match);
    return face;
}
#endif

// The slot of a face, added to the list when new.
int AddFace(Face face, bool bold) {
    TextState& s = S();
    face.synthBold = bold && !face.colour;
    for (size_t i = kScriptSlots; i < s.faces.size(); ++i)
        if (s.faces[i].file == face.file && s.faces[i].index == face.index &&
            s.faces[i].synthBold == face.synthBold)
            return int(i);
    if (face.strikePx <= 0) face.mapped = MappedFont::Map(face.file);
    s.faces.push_back(std::move(face));
    return int(s.faces.size() - 1);
}

bool Provides(int face, char32_t c) {
    TTF_Font* font = FontAt(face, kProbePixels);
    return font && TTF_GlyphIsProvided32(font, Uint32(c));
}

const std::vector<int>& FallbackChain(bool bold) {
    TextState& s = S();
    std::vector<int>& chain = s.chain[bold];
    if (s.chainBuilt[bold]) return chain;
    s.chainBuilt[bold] = true;
    fontconfigUsed = true;
    std::vector<std::string> own = s.ownFonts;
    if (auto shipped = Resources::Find(kFallbackFontFile)) own.push_back(*shipped);
    for (const std::string& file : own) {
        Face face;
        face.file = file;
        face.found = true;
        face.shipped = true;
        chain.push_back(AddFace(face, bold));
    }
    for (const char* family : kFallbackFamilies)
        if (auto face = MatchFamily(family)) chain.push_back(AddFace(*face, bold));
    return chain;
}

// The face a character is drawn with: the script's own when it has the character, else the first
// of the fallback chain that has it, else any font on the system; the script's (a box) when
// none does.
int FaceForCharacter(int primary, char32_t c, bool bold) {
    if (primary < 0 || !NeedsGlyph(c)) return primary;
    if (c < 0x7F && primary < kScriptSlots && primary / 2 == int(FaceGroup::Latin)) return primary;
    if (Provides(primary, c)) return primary;
    TextState& s = S();
    auto& known = s.characterFaces[bold];
    if (auto it = known.find(c); it != known.end()) return it->second < 0 ? primary : it->second;
    if (known.size() > 4096) known.clear();
    int found = -1;
    for (int face : FallbackChain(bold))
        if (Provides(face, c)) {
            found = face;
            break;
        }
    if (found < 0)
        if (auto face = MatchCharacter(c)) {
            int slot = AddFace(*face, bold);
            if (Provides(slot, c)) found = slot;
        }
    known[c] = found;
    return found < 0 ? primary : found;
}

// ---------------------------------------------------------------- layout

// A paragraph (no newline) analysed once: per code point its script, face, bidirectional type
// and level, and whether a line may end after it.
struct Paragraph {
    std::string text;
    std::vector<CodePoint> cps;
    std::vector<Script> scripts;
    std::vector<int> faces;
    std::vector<FriBidiCharType> types;
    std::vector<FriBidiLevel> levels;
    std::vector<char> breaks;  // LINEBREAK_* after each code point
    FriBidiParType direction = FRIBIDI_PAR_LTR;
    bool japanese = false;
    int px = 0;
    bool bold = false;
};

void ResolveScriptsAndFaces(Paragraph& p) {
    const size_t n = p.cps.size();
    p.scripts.assign(n, Script::Latin);
    p.faces.assign(n, -1);
    size_t i = 0;
    for (const TextRun& run : Split(p.cps, p.japanese))
        for (; i < n && p.cps[i].end <= run.end; ++i) p.scripts[i] = run.script;
    for (i = 0; i < n; ++i) {
        const char32_t c = p.cps[i].c;
        if (i > 0 && IsJoiner(c)) {
            p.faces[i] = p.faces[i - 1];
            continue;
        }
        p.faces[i] = FaceForCharacter(FaceFor(p.scripts[i], p.bold), c, p.bold);
    }
}

bool IsKatakana(char32_t c) {
    return (In(c, 0x30A0, 0x30FF) && c != 0x30FB) || In(c, 0x31F0, 0x31FF) || In(c, 0xFF66, 0xFF9F);
}

// Japanese writes borrowed words in katakana without spaces; the rules allow a break between any
// two of its characters, but a caption cut inside one ("コミュニティマッ / プ") reads as a broken word.
// Such words stay whole (a label shrinks instead), and no line starts with a prolonged sound
// mark or a small kana.
void KeepKatakanaWordsWhole(Paragraph& p) {
    static const std::u32string kNoStart = U"ーぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶ々";
    for (size_t i = 1; i < p.cps.size(); ++i) {
        if (p.breaks[i - 1] != LINEBREAK_ALLOWBREAK) continue;
        const char32_t before = p.cps[i - 1].c, after = p.cps[i].c;
        if ((IsKatakana(before) && IsKatakana(after)) || kNoStart.find(after) != std::u32string::npos)
            p.breaks[i - 1] = LINEBREAK_NOBREAK;
    }
}

void ResolveLevels(Paragraph& p) {
    const auto n = FriBidiStrIndex(p.cps.size());
    std::vector<FriBidiChar> u(p.cps.size());
    for (size_t i = 0; i < p.cps.size(); ++i) u[i] = p.cps[i].c;
    p.types.resize(p.cps.size());
    p.levels.resize(p.cps.size());
    std::vector<FriBidiBracketType> brackets(p.cps.size());
    fribidi_get_bidi_types(u.data(), n, p.types.data());
    fribidi_get_bracket_types(u.data(), n, p.types.data(), brackets.data());
    p.direction = FRIBIDI_PAR_ON;  // from the first strong character
    if (!fribidi_get_par_embedding_levels_ex(p.types.data(), brackets.data(), n, &p.direction,
                                             p.levels.data())) {
        std::fill(p.levels.begin(), p.levels.end(), FriBidiLevel(0));
        p.direction = FRIBIDI_PAR_LTR;
    }
    p.breaks.resize(p.cps.size());
    static const bool ready = (init_linebreak(), true);
    (void)ready;
    const std::string& lang = Hint();
    // libunibreak takes U+FFFF for the end of the text (and asserts when more follows); the
    // non-character breaks like the replacement character it is drawn as.
    std::replace(u.begin(), u.end(), FriBidiChar(0xFFFF), FriBidiChar(0xFFFD));
    set_linebreaks_utf32(reinterpret_cast<const utf32_t*>(u.data()), u.size(),
                         lang.empty() ? nullptr : lang.c_str(), p.breaks.data());
    KeepKatakanaWordsWhole(p);
}

Paragraph Analyse(std::string text, bool japanese, int px, bool bold) {
    Paragraph p;
    p.text = std::move(text);
    p.cps = Decode(p.text);
    p.japanese = japanese;
    p.px = px;
    p.bold = bold;
    ResolveScriptsAndFaces(p);
    ResolveLevels(p);
    return p;
}

// Width of code points [a, b) shaped as runs of one face and script, without trailing spaces.
// Words come back often (each frame's relayout, each size tried), so widths are remembered.
float MeasureRange(const Paragraph& p, size_t a, size_t b) {
    TextState& s = S();
    float total = 0;
    for (size_t i = a; i < b;) {
        size_t j = i + 1;
        while (j < b && p.faces[j] == p.faces[i] && p.scripts[j] == p.scripts[i]) ++j;
        std::string_view piece(p.text.data() + p.cps[i].begin, p.cps[j - 1].end - p.cps[i].begin);
        std::string key = std::to_string(p.faces[i]) + '/' + std::to_string(p.px) + HbTag(p.scripts[i]);
        key.append(piece);
        auto it = s.widths.find(key);
        if (it == s.widths.end()) {
            if (s.widths.size() > 65536) s.widths.clear();
            const bool rtl = IsRtl(p.scripts[i]);
            it = s.widths.emplace(std::move(key), RunWidth(piece, p.scripts[i], rtl, p.faces[i], p.px)).first;
        }
        total += it->second;
        i = j;
    }
    return total;
}

size_t TrimSpaces(const Paragraph& p, size_t a, size_t e) {
    while (e > a && IsSpace(p.cps[e - 1].c)) --e;
    return e;
}

struct LogicalRun {
    size_t a, b;
    FriBidiLevel level;
    FriBidiStrIndex visual;
};

// One line of code points [a, e): runs of one face, script and bidirectional level, placed left
// to right in visual order.
TextLine BuildLine(const Paragraph& p, size_t a, size_t e) {
    TextLine line;
    e = TrimSpaces(p, a, e);
    if (a == e) {
        LineMetrics(FaceFor(Script::Latin, p.bold), p.px, line.ascent, line.descent);
        return line;
    }
    const auto len = FriBidiStrIndex(e - a);
    std::vector<FriBidiLevel> levels(p.levels.begin() + long(a), p.levels.begin() + long(e));
    std::vector<FriBidiStrIndex> map(static_cast<size_t>(len));
    for (FriBidiStrIndex i = 0; i < len; ++i) map[size_t(i)] = i;
    if (fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, p.types.data() + a, len, 0, p.direction, levels.data(),
                             nullptr, map.data()) == 0)
        for (FriBidiStrIndex i = 0; i < len; ++i) map[size_t(i)] = i;  // out of memory: logical order
    std::vector<FriBidiStrIndex> visualOf(static_cast<size_t>(len));
    for (FriBidiStrIndex v = 0; v < len; ++v) visualOf[size_t(map[size_t(v)])] = v;
    std::vector<LogicalRun> runs;
    for (size_t i = a; i < e;) {
        size_t j = i + 1;
        const FriBidiLevel level = levels[i - a];
        FriBidiStrIndex visual = visualOf[i - a];
        while (j < e && p.faces[j] == p.faces[i] && p.scripts[j] == p.scripts[i] && levels[j - a] == level) {
            visual = std::min(visual, visualOf[j - a]);
            ++j;
        }
        runs.push_back({i, j, level, visual});
        i = j;
    }
    std::sort(runs.begin(), runs.end(),
              [](const LogicalRun& x, const LogicalRun& y) { return x.visual < y.visual; });
    const std::vector<Face>& faces = S().faces;
    for (const LogicalRun& r : runs) {
        PlacedRun placed;
        placed.text = p.text.substr(p.cps[r.a].begin, p.cps[r.b - 1].end - p.cps[r.a].begin);
        placed.script = p.scripts[r.a];
        placed.rightToLeft = (r.level & 1) != 0;
        placed.face = p.faces[r.a];
        placed.colour = placed.face >= 0 && faces[size_t(placed.face)].colour;
        placed.x = line.width;
        placed.width = RunWidth(placed.text, placed.script, placed.rightToLeft, placed.face, p.px);
        line.width += placed.width;
        LineMetrics(placed.face, p.px, line.ascent, line.descent);
        line.runs.push_back(std::move(placed));
    }
    return line;
}

struct LineSpan {
    size_t a, e;
};

// Greedy filling: each stretch between two break opportunities is measured once, so the work
// grows with the length of the text, not its square.
std::vector<LineSpan> BreakLines(const Paragraph& p, float maxWidth, bool breakWords, bool& brokenWord) {
    std::vector<LineSpan> out;
    const size_t n = p.cps.size();
    size_t lineStart = 0;
    float advance = 0;  // of the line so far, its trailing spaces included
    auto cutWord = [&](size_t a, size_t b) {
        // Between characters (a character with its marks stays whole), at least one per line.
        size_t start = a;
        float w = 0;
        for (size_t g = a; g < b;) {
            size_t h = g + 1;
            while (h < b && IsJoiner(p.cps[h].c)) ++h;
            float gw = MeasureRange(p, g, h);
            if (g > start && w + gw > maxWidth) {
                out.push_back({start, g});
                start = g;
                w = 0;
            }
            w += gw;
            g = h;
        }
        lineStart = start;
        advance = w;
    };
    for (size_t segStart = 0; segStart < n;) {
        size_t segEnd = segStart;
        while (segEnd < n && p.breaks[segEnd] != LINEBREAK_ALLOWBREAK &&
               p.breaks[segEnd] != LINEBREAK_MUSTBREAK)
            ++segEnd;
        segEnd = std::min(segEnd + 1, n);
        const bool mustBreak = segEnd < n && p.breaks[segEnd - 1] == LINEBREAK_MUSTBREAK;
        if (maxWidth > 0) {
            const size_t visibleEnd = TrimSpaces(p, segStart, segEnd);
            const float visible = MeasureRange(p, segStart, visibleEnd);
            const float full = visible + MeasureRange(p, visibleEnd, segEnd);
            if (segStart > lineStart && advance + visible > maxWidth) {
                out.push_back({lineStart, segStart});
                lineStart = segStart;
                advance = 0;
            }
            if (segStart == lineStart && visible > maxWidth && breakWords) {
                brokenWord = true;
                cutWord(segStart, segEnd);
            } else {
                advance += full;
            }
        }
        if (mustBreak) {
            out.push_back({lineStart, segEnd});
            lineStart = segEnd;
            advance = 0;
        }
        segStart = segEnd;
    }
    if (lineStart < n || out.empty()) out.push_back({lineStart, n});
    return out;
}

constexpr std::string_view kEllipsis = "\u2026";

// The line [a, e) cut so that it and an ellipsis fit maxWidth. The cut text is analysed again
// with the ellipsis at its logical end, which puts the ellipsis on the reading end in either
// direction.
TextLine EllipsizedLine(const Paragraph& p, size_t a, size_t e, float maxWidth) {
    auto candidate = [&](size_t k) {
        k = TrimSpaces(p, a, k);
        std::string cut =
            p.text.substr(p.cps[a].begin, (k > a ? p.cps[k - 1].end : p.cps[a].begin) - p.cps[a].begin);
        cut += kEllipsis;
        Paragraph q = Analyse(std::move(cut), p.japanese, p.px, p.bold);
        return BuildLine(q, 0, q.cps.size());
    };
    // No character is narrower than this, so no more of them can fit (a bound on the work for
    // a very long line).
    const float narrowest = std::max(1.0f, 0.15f * float(p.px));
    size_t lo = a, hi = std::min(e, a + size_t(maxWidth / narrowest) + 1);
    TextLine best = candidate(a);
    while (lo < hi) {
        size_t mid = lo + (hi - lo + 1) / 2;
        while (mid > lo && mid < e && IsJoiner(p.cps[mid].c)) --mid;
        if (mid <= lo) break;
        TextLine line = candidate(mid);
        if (line.width <= maxWidth + 0.5f) {
            best = std::move(line);
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return best;
}

std::string SanitizeForLayout(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (const CodePoint& cp : Decode(raw)) {
        char32_t c = cp.c;
        if (c == '\r') continue;
        // Tabs and other controls have no glyph: they read as a space.
        if (c != '\n' && (c < 0x20 || In(c, 0x7F, 0x9F))) c = ' ';
        AppendUtf8(c, out);
    }
    return out;
}

// Lays the text out; with `clip`, lines wider than its box end in an ellipsis, and with its
// shrinkToHeight the lines below the box are left out (the last one kept ends in an ellipsis).
TextLayout BuildLayout(const std::string& rawText, int px, bool bold, float maxWidth, bool breakWords,
                       const TextFit* clip) {
    std::string text = SanitizeForLayout(rawText);
    TextLayout layout;
    layout.pixelSize = px;
    layout.bold = bold;
    const bool japanese = DrawsHanAsJapanese(Decode(text));
    const float boxHeight = clip && clip->shrinkToHeight ? clip->boxHeight : 0;
    std::unique_ptr<Paragraph> previous;  // the paragraph of the last line kept, when not the current one
    LineSpan lastSpan{0, 0};
    size_t pos = 0;
    while (true) {
        const size_t nl = text.find('\n', pos);
        auto p = std::make_unique<Paragraph>(Analyse(
            text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos), japanese, px, bold));
        bool lastIsHere = false;
        for (const LineSpan& span : BreakLines(*p, maxWidth, breakWords, layout.brokenWord)) {
            TextLine line = BuildLine(*p, span.a, span.e);
            if (clip && line.width > clip->boxWidth + 0.5f) {
                line = EllipsizedLine(*p, span.a, span.e, clip->boxWidth);
                layout.ellipsized = true;
            }
            const float h = line.ascent + line.descent;
            if (boxHeight > 0 && !layout.lines.empty() && layout.height + h > boxHeight + 0.5f) {
                // No room for this line: the one above it ends in the ellipsis instead.
                const Paragraph& of = lastIsHere ? *p : *previous;
                layout.lines.back() = EllipsizedLine(of, lastSpan.a, lastSpan.e, clip->boxWidth);
                layout.ellipsized = true;
                layout.width = 0;
                for (const TextLine& kept : layout.lines) layout.width = std::max(layout.width, kept.width);
                return layout;
            }
            layout.height += h;
            layout.width = std::max(layout.width, line.width);
            layout.lines.push_back(std::move(line));
            lastSpan = span;
            lastIsHere = true;
        }
        if (lastIsHere) previous = std::move(p);
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    return layout;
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
    const std::string clean = SanitizeForLayout(text);
    const bool japanese = DrawsHanAsJapanese(Decode(clean));
    int missing = 0;
    size_t pos = 0;
    while (true) {
        const size_t nl = clean.find('\n', pos);
        const Paragraph p = Analyse(clean.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos),
                                    japanese, kProbePixels, bold);
        for (size_t i = 0; i < p.cps.size(); ++i)
            if (NeedsGlyph(p.cps[i].c) && (p.faces[i] < 0 || !Provides(p.faces[i], p.cps[i].c))) ++missing;
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    return missing;
}

void Text::SetApproximateMetrics(bool on) {
    TextState& s = S();
    if (s.approximate != on) s.layouts.clear(), s.widths.clear();
    s.approximate = on;
}

void Text::SetLanguageHint(std::string_view tag) {
    if (Hint() == tag) return;
    Hint() = std::string(tag);
    S().layouts.clear();  // laid-out runs carry the script, and so the font
    S().widths.clear();
}

const std::string& Text::LanguageHint() {
    return Hint();
}

bool Text::UsingApproximateMetrics() {
    return S().approximate || !TtfReady();
}

namespace {

const TextLayout& CachedLayout(std::string key, const std::function<TextLayout()>& build) {
    TextState& s = S();
    auto it = s.layouts.find(key);
    if (it != s.layouts.end()) return it->second;
    if (s.layouts.size() > 4096) s.layouts.clear();
    return s.layouts.emplace(std::move(key), build()).first->second;
}

std::string LayoutKey(char kind, int px, bool bold, float width, float height, const std::string& text) {
    std::string key = std::to_string(px) + kind + (bold ? "b" : "r") +
                      std::to_string(int(std::floor(width))) + 'x' + std::to_string(int(std::floor(height))) +
                      '|';
    return key + text;
}

int MinimumPixels(const TextFit& fit, int px) {
    if (fit.minPixelSize > 0) return std::min(fit.minPixelSize, px);
    return std::min(px, std::max(kMinReadablePixels, 1));
}

const TextLayout& UnbrokenLayout(const std::string& text, int px, const TextFit& fit) {
    const float width = fit.wrap ? fit.boxWidth : 0;
    return CachedLayout(LayoutKey('w', px, fit.bold, width, 0, text),
                        [&] { return BuildLayout(text, px, fit.bold, width, false, nullptr); });
}

bool FitsBox(const TextLayout& l, const TextFit& fit) {
    return l.width <= fit.boxWidth + 0.5f && (!fit.shrinkToHeight || l.height <= fit.boxHeight + 0.5f);
}

}  // namespace

const TextLayout& Text::Layout(const std::string& rawText, int pixelSize, bool bold, float maxWidth) {
    pixelSize = std::clamp(pixelSize, 1, 1000);
    const float width = maxWidth > 0 ? std::floor(maxWidth) : 0;
    return CachedLayout(LayoutKey('l', pixelSize, bold, width, 0, rawText),
                        [&] { return BuildLayout(rawText, pixelSize, bold, width, true, nullptr); });
}

int Text::FittedPixelSize(const std::string& text, const TextFit& fit) {
    const int px = std::clamp(fit.pixelSize, 1, 1000);
    if (fit.boxWidth <= 0 || FitsBox(UnbrokenLayout(text, px, fit), fit)) return px;
    // The largest size that fits, by bisection: a smaller size never needs more room.
    int lo = MinimumPixels(fit, px), hi = px - 1;
    if (!FitsBox(UnbrokenLayout(text, lo, fit), fit)) return lo;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (FitsBox(UnbrokenLayout(text, mid, fit), fit))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

const TextLayout& Text::Fit(const std::string& text, const TextFit& fit) {
    if (fit.boxWidth <= 0) return Layout(text, fit.pixelSize, fit.bold, 0);
    const int px = FittedPixelSize(text, fit);
    const TextLayout& unbroken = UnbrokenLayout(text, px, fit);
    if (FitsBox(unbroken, fit)) return unbroken;
    const float height = fit.shrinkToHeight ? fit.boxHeight : 0;
    return CachedLayout(LayoutKey('e', px, fit.bold, fit.boxWidth, height, text), [&] {
        TextFit clip = fit;
        clip.pixelSize = px;
        return BuildLayout(text, px, fit.bold, fit.wrap ? fit.boxWidth : 0, false, &clip);
    });
}

std::string Text::Truncate(std::string_view utf8, size_t maxCodePoints) {
    size_t count = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;
        if (count++ == maxCodePoints) return std::string(utf8.substr(0, i));
    }
    return std::string(utf8);
}

void Text::AddFallbackFont(const std::string& file) {
    TextState& s = S();
    if (std::find(s.ownFonts.begin(), s.ownFonts.end(), file) != s.ownFonts.end()) return;
    s.ownFonts.insert(s.ownFonts.begin(), file);
    // Chains and choices made before the new font start over.
    for (int bold = 0; bold < 2; ++bold) {
        s.chain[bold].clear();
        s.chainBuilt[bold] = false;
        s.characterFaces[bold].clear();
    }
    s.layouts.clear();
    s.widths.clear();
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
            int tw = 0, th = 0;
            const bool drawable = TTF_SizeUTF8(font, run.text.c_str(), &tw, &th) == 0 &&
                                  tw <= kMaxRunTextureSide && th <= kMaxRunTextureSide &&
                                  int64_t(tw) * th <= kMaxRunTexturePixels;
            if (SDL_Surface* surf =
                    drawable ? TTF_RenderUTF8_Blended(font, run.text.c_str(), SDL_Color{255, 255, 255, 255})
                             : nullptr) {
                // A bitmap face's texture is drawn scaled to the size asked for.
                const float k = StrikeScale(run.face, px);
                e.texture = SDL_CreateTextureFromSurface(renderer, surf);
                e.w = int(std::lround(float(surf->w) * k));
                e.h = int(std::lround(float(surf->h) * k));
                SDL_FreeSurface(surf);
                if (e.texture) SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
                if (e.texture && k != 1) SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
                e.baseline = float(TTF_FontAscent(font)) * k;
            }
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
