// Untrusted text on screen (player names, map names and descriptions from the server, search
// words), and the bytes of the fonts it is drawn with.

#include <SDL.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "fuzz/FuzzTargets.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Text.h"

namespace {

// A software renderer of its own: the runs are drawn the way the screen draws them.
SDL_Renderer* Renderer() {
    static SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
    static SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    return renderer;
}

bool Finite(float v) {
    return std::isfinite(v) && v >= 0;
}

// Lays `text` out and draws every run; the empty text when every measure is sane.
std::string LayOutAndDraw(const std::string& text, int px, bool bold, float maxWidth) {
    const ml::TextLayout& layout = ml::Text::Layout(text, px, bold, maxWidth);
    if (!Finite(layout.width) || !Finite(layout.height)) return "a layout has a bad size";
    for (const ml::TextLine& line : layout.lines) {
        if (!Finite(line.width) || !Finite(line.ascent) || !Finite(line.descent))
            return "a line has a bad size";
        for (const ml::PlacedRun& run : line.runs) {
            if (!std::isfinite(run.x) || !Finite(run.width)) return "a run has a bad place";
            int w = 0, h = 0;
            float baseline = 0;
            if (SDL_Renderer* r = Renderer()) ml::Text::RunTexture(r, run, px, bold, w, h, baseline);
            if (w < 0 || h < 0) return "a run's texture has a bad size";
        }
    }
    const ml::Vector2 size = ml::Text::Measure(text, float(px), bold, maxWidth);
    if (!Finite(size.x) || !Finite(size.y)) return "a measure is bad";
    ml::Text::MissingGlyphs(text, bold);
    // The screen drops textures it stops drawing; so does the fuzzer, after every input.
    ml::Text::ReleaseTextures();
    return {};
}

// The folder the font target gives the game as its resources: only the fallback font, whose
// bytes are the input.
struct FontWorkshop {
    std::filesystem::path root, conf;
    FontWorkshop() {
        char pattern[] = "/tmp/marchlands-fuzz-font-XXXXXX";
        root = mkdtemp(pattern);
        std::filesystem::create_directories(root / "Fonts");
        std::filesystem::create_directories(root / "no-fonts");
        conf = root / "fonts.conf";
        // fontconfig finds no font at all, so the Latin text takes the fallback.
        std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << (root / "no-fonts").string()
                            << "</dir><cachedir>" << (root / "cache").string()
                            << "</cachedir></fontconfig>\n";
    }
    ~FontWorkshop() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

// Puts fontconfig's setting back as it was and starts text over with the system's fonts.
class FontconfigSwap {
public:
    explicit FontconfigSwap(const std::string& conf) {
        if (const char* old = std::getenv("FONTCONFIG_FILE")) previous_ = old;
        setenv("FONTCONFIG_FILE", conf.c_str(), 1);
        ml::Text::ReleaseTextures();
        ml::Text::Shutdown();
    }
    ~FontconfigSwap() {
        ml::Text::ReleaseTextures();  // their renderer lives on, unlike at the game's shutdown
        ml::Text::Shutdown();
        if (previous_)
            setenv("FONTCONFIG_FILE", previous_->c_str(), 1);
        else
            unsetenv("FONTCONFIG_FILE");
    }
    FontconfigSwap(const FontconfigSwap&) = delete;
    FontconfigSwap& operator=(const FontconfigSwap&) = delete;

private:
    std::optional<std::string> previous_;
};

}  // namespace

std::string FuzzTextLayout(std::string_view bytes) {
    if (bytes.size() < 3) return {};
    const int px = 6 + static_cast<unsigned char>(bytes[0]) % 90;
    const bool bold = (bytes[1] & 1) != 0;
    const float maxWidth = (bytes[1] & 2) ? 0.f : float(static_cast<unsigned char>(bytes[2]) * 4);
    ml::Text::SetLanguageHint((bytes[1] & 4) ? "ja" : "");
    ml::LogCapture quiet;
    return LayOutAndDraw(std::string(bytes.substr(3)), px, bold, maxWidth);
}

std::string FuzzFont(std::string_view bytes) {
    static FontWorkshop workshop;
    std::ofstream(workshop.root / "Fonts/FallbackSans-Regular.ttf", std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
    const std::string previousRoot = ml::Resources::Root();
    ml::Resources::SetRoot(workshop.root.string());
    std::string broken;
    {
        ml::LogCapture quiet;
        FontconfigSwap swap(workshop.conf.string());
        for (int px : {7, 16, 41}) {
            broken =
                LayOutAndDraw("Play Quit \xC3\x89t\xC3\xA9 \xD0\x9F\xD1\x80\xD0\xB8 fi \xE2\x80\x94 100%", px,
                              px == 16, px == 41 ? 60.f : 0.f);
            if (!broken.empty()) break;
        }
    }
    ml::Resources::SetRoot(previousRoot);
    return broken;
}
