#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/AppProcess.h"
#include "support/TempDataDir.h"

namespace fs = std::filesystem;

namespace {

const fs::path kResources = fs::path(MARCHLANDS_BINARY_DIR) / "Resources";

std::vector<std::string> OffscreenEnv(const TempDataDir& data, std::vector<std::string> more = {}) {
    more.insert(more.end(), {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "MARCHLANDS_LOCALE=en-US",
                             "MARCHLANDS_DATA_DIR=" + data.Path().string()});
    return more;
}

// Pixels of the main menu's button panel (right side of an 800x600 window) bright enough to be
// letters: the labels on the buttons and the logo's name.
int BrightPixelsOfTheMenuPanel(const fs::path& png) {
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded) return -1;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    int bright = 0;
    for (int y = 90; y < 520; ++y)
        for (int x = 450; x < 770; ++x) {
            const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
            if (p[0] > 180 && p[1] > 180 && p[2] > 180) ++bright;
        }
    SDL_FreeSurface(s);
    return bright;
}

// A fontconfig setup that sees one folder of fonts only.
std::string FontconfigWith(const fs::path& fonts, const fs::path& where) {
    const fs::path conf = where / "fonts.conf";
    std::ofstream(conf)
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig><dir>"
        << fonts.string() << "</dir><cachedir>" << (where / "fc-cache").string()
        << "</cachedir></fontconfig>\n";
    return "FONTCONFIG_FILE=" + conf.string();
}

}  // namespace

// The system's Latin font gone, or cut short: the menu still has every label, drawn with the
// game's own font, and the log names the package that brings the system's font back.
TEST(DamagedInstallE2E, MenuKeepsItsLabelsWithoutAUsableSystemFont) {
    TempDataDir work;
    auto shoot = [&](const std::string& name, std::vector<std::string> env) {
        TempDataDir data;
        const fs::path shot = work.Path() / (name + ".png");
        AppProcess app({"--size", "800x600", "--screenshot", shot.string(), "--frames", "5"},
                       OffscreenEnv(data, std::move(env)), work.Path() / (name + ".txt"));
        EXPECT_EQ(app.Wait(60), 0) << app.Output();
        return std::pair{BrightPixelsOfTheMenuPanel(shot), app.Output()};
    };
    const auto [normal, normalLog] = shoot("normal", {});
    ASSERT_GT(normal, 2000) << "the normal menu has its labels";

    fs::create_directories(work.Path() / "empty");
    fs::create_directories(work.Path() / "cut");
    const fs::path noto = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
    ASSERT_TRUE(fs::exists(noto));
    {
        std::ifstream in(noto, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(work.Path() / "cut/NotoSans-Regular.ttf", std::ios::binary)
            << bytes.substr(0, bytes.size() / 2);
    }
    for (const char* folder : {"empty", "cut"}) {
        SCOPED_TRACE(folder);
        fs::create_directories(work.Path() / (std::string(folder) + "-conf"));
        const auto [bright, log] = shoot(
            folder, {FontconfigWith(work.Path() / folder, work.Path() / (std::string(folder) + "-conf"))});
        EXPECT_GT(bright, normal * 8 / 10) << "labels are missing";
        EXPECT_LT(bright, normal * 12 / 10);
        if (std::string(folder) == "empty") {
            EXPECT_NE(log.find("install the Debian package fonts-noto-core"), std::string::npos) << log;
        } else {
            EXPECT_NE(log.find("draws no letters (a damaged font file)"), std::string::npos) << log;
        }
    }
}

// An installation the game cannot be played from ends at once with exit status 2 and says
// what is wrong, instead of a menu without maps or texts.
TEST(DamagedInstallE2E, MissingOrIncompleteResourcesEndTheGameWithStatusTwo) {
    TempDataDir work;
    const fs::path empty = work.Path() / "empty", partial = work.Path() / "partial";
    fs::create_directories(empty);
    fs::create_directories(partial);
    // Everything but the translations.
    for (const auto& e : fs::directory_iterator(kResources))
        if (e.path().filename() != "Translations")
            fs::create_directory_symlink(e.path(), partial / e.path().filename());
    const std::string nowhere = (work.Path() / "nowhere").string();
    struct Case {
        std::string resources, message;
    };
    const Case cases[] = {
        {nowhere, "MARCHLANDS_RESOURCES names " + nowhere + ", which is not a folder"},
        {empty.string(),
         "the game's data folder " + empty.string() + " is incomplete: Maps/Campaign is missing"},
        {partial.string(), "the game's data folder " + partial.string() +
                               " is incomplete: Translations/Translations.csv is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resources);
        TempDataDir data;
        AppProcess app({"--screenshot", (work.Path() / "x.png").string()},
                       OffscreenEnv(data, {"MARCHLANDS_RESOURCES=" + c.resources}), work.Path() / "err.txt");
        EXPECT_EQ(app.Wait(60), 2);
        EXPECT_NE(app.Output().find("marchlands: cannot start: " + c.message + "."), std::string::npos)
            << app.Output();
        EXPECT_FALSE(fs::exists(work.Path() / "x.png"));
    }
}
