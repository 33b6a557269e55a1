#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace ml {

// Writing systems the game's eleven languages use; each gets its own font and shaping.
enum class Script { Common, Latin, Greek, Cyrillic, Arabic, Devanagari, Hangul, Han, Japanese };
const char* ScriptName(Script script);

// A stretch of text in one script: bytes [begin, end) of the UTF-8 text. Spaces, digits and
// punctuation join the run around them; Han joins Japanese when the text has kana or the
// language hint is Japanese ("ja").
struct TextRun {
    Script script;
    size_t begin, end;
    bool rightToLeft;
    bool operator==(const TextRun&) const = default;
};

// A laid-out run: x from the line's left edge, in pixels.
struct PlacedRun {
    std::string text;
    Script script;
    bool rightToLeft;
    float x;
    float width;
    int face;             // font face index, -1 when no font is available for the script
    bool colour = false;  // drawn in its own colours (emoji): tint only its alpha
};

struct TextLine {
    std::vector<PlacedRun> runs;
    float width = 0;
    float ascent = 0;   // above the baseline
    float descent = 0;  // below the baseline (positive)
};

struct TextLayout {
    std::vector<TextLine> lines;
    float width = 0, height = 0;
    int pixelSize = 0;
    bool bold = false;
    bool brokenWord = false;  // a word wider than the line was cut between its characters
    bool ellipsized = false;  // text was left out and "…" stands in for it
};

// How a label's text goes into its box, in pixels. The text wraps at the box's width (when
// `wrap`) only where its script allows a line break; when a word or an unwrapped line is wider
// than the box (or, with `shrinkToHeight`, the lines are taller), the whole text shrinks down to
// `minPixelSize`, and below that it is cut with an ellipsis ("…"). A word is never broken.
struct TextFit {
    int pixelSize = 0;
    int minPixelSize = 0;  // <= 0: the default, kMinReadablePixels or pixelSize when smaller
    bool bold = false;
    float boxWidth = 0, boxHeight = 0;
    bool wrap = true;
    bool shrinkToHeight = false;
};

// Text smaller than this is hard to read on any screen; labels shrink no further.
constexpr int kMinReadablePixels = 11;

// Shaped multi-script text: fonts picked per script through fontconfig from the Noto fonts, with
// a chain of fallback fonts (the game's own, symbols, emoji, then any font that has the
// character) for what the script's font lacks; runs shaped by HarfBuzz (through SDL_ttf), put in
// visual order by the Unicode bidirectional algorithm (FriBidi), wrapped where the Unicode line
// breaking rules allow (libunibreak: spaces, after hyphens, between CJK characters). Layout time
// grows linearly with the length of the text. Without SDL_ttf or fonts (and when tests ask
// for it) metrics are approximated as 0.55 x size per character and 1.2 x size per line.
class Text {
public:
    static std::vector<TextRun> SplitRuns(std::string_view utf8);
    // Size of the text in the units of `fontSize` (canvas units), wrapped at maxWidth (<= 0: no
    // wrapping).
    static Vector2 Measure(const std::string& text, float fontSize, bool bold, float maxWidth = 0);
    // Layout in pixels at a pixel size; cached. A word wider than maxWidth is cut between its
    // characters (the layout says so in brokenWord); labels use Fit, which never does that.
    static const TextLayout& Layout(const std::string& text, int pixelSize, bool bold, float maxWidth);
    // The text fitted into a box by the rules of TextFit; cached.
    static const TextLayout& Fit(const std::string& text, const TextFit& fit);
    // The largest pixel size (at most fit.pixelSize) at which the text fits the box without an
    // ellipsis, or the fit's minimum when none does. Rows of buttons share the smallest of theirs.
    static int FittedPixelSize(const std::string& text, const TextFit& fit);
    // The first `maxCodePoints` characters of a text from outside the game (a server's list, a
    // name, the clipboard), cut at a character boundary, before it is stored or laid out.
    static std::string Truncate(std::string_view utf8, size_t maxCodePoints);
    // Adds a font file to the front of the fallback chain (the game's own font, always
    // present); faces the script fonts lack a character for are looked for there first.
    static void AddFallbackFont(const std::string& file);
    // Characters (other than spaces and controls) that the fonts picked for the text cannot
    // draw; 0 when every character has a glyph. Content checks use it on translated texts.
    static int MissingGlyphs(const std::string& text, bool bold = false);
    static void SetApproximateMetrics(bool on);
    // The interface language as a language tag ("ja", "zh", "en"...), for what the script alone
    // cannot tell: Han without kana is drawn with the Japanese font when the hint is "ja", else
    // with the Chinese one. Empty by default.
    static void SetLanguageHint(std::string_view tag);
    static const std::string& LanguageHint();
    static bool UsingApproximateMetrics();

    // Drawing side: a white texture of one run (tint it with colour and alpha mods), its size and
    // the distance from the texture's top to the baseline; nullptr for blank runs or no font.
    static SDL_Texture* RunTexture(SDL_Renderer* renderer, const PlacedRun& run, int pixelSize, bool bold,
                                   int& w, int& h, float& baselineFromTop);
    // Frees cached textures; call before the renderer they belong to is destroyed.
    static void ReleaseTextures();
    // Starts matching the fonts of Latin text on a worker thread, so that the first text drawn
    // finds them ready; the back end calls it as it starts. Text waits for it where needed.
    static void PrepareFonts();
    // Closes the fonts and the font engine; the last step of the engine's shutdown, after the
    // renderer is gone. Text works again afterwards (it starts over on first use).
    static void Shutdown();
    // Drops cache entries that have not been used for a while; once per rendered frame.
    static void EndFrame();
};

}  // namespace ml
