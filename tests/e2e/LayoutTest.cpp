#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "community/CommunityMapsManager.h"
#include "maps/MapManager.h"
#include "maps/MapTemplates.h"
#include "match/CameraZoom.h"
#include "match/MapEditing.h"
#include "match/Node.h"
#include "match/PopulationBoxes.h"
#include "menus/EditorManager.h"
#include "menus/Popup.h"
#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/EventSystem.h"
#include "platform/Graphic.h"
#include "platform/Http.h"
#include "platform/Physics2D.h"
#include "platform/Screen.h"
#include "platform/SpriteRenderer.h"
#include "platform/Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/SharedTextSize.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"
#include "scenes/GameScenes.h"
#include "simulation/MatchContext.h"
#include "simulation/MovingPopulation.h"
#include "simulation/Team.h"
#include "simulation/Tile.h"
#include "support/EngineFixture.h"
#include "support/TempDataDir.h"

// Every screen at sizes from a small phone to an ultra-wide monitor, in both orientations:
// each control a player can use lies inside the window, and a click on its centre reaches it
// (nothing drawn over it swallows the press).
class LayoutTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        data_ = std::make_unique<TempDataDir>();
        MyPlayerPrefs::instance = nullptr;
        MapTemplates::UseFolder("Templates");
        GameScenes::RegisterAll();
    }
    void TearDown() override {
        ml::Engine::Get().Reset();
        MyPlayerPrefs::instance = nullptr;
        ml::Screen::SetSize(1280, 720);
        data_.reset();
        EngineTest::TearDown();
    }

    // The game as it starts, in a window of w x h: nothing left of the last case, a fresh
    // preference store.
    static void StartFresh(int w, int h) {
        ml::Engine::Get().Reset();
        GameScenes::RegisterAll();
        MyPlayerPrefs::instance = nullptr;
        ml::Screen::SetSize(w, h);
        GameScenes::CreateRunLongObjects();
    }

    // The map editor screen, then its New map card's Create: the in-match editing panel.
    static void OpenEditingPanel(bool settingsTool) {
        ml::Engine::Get().LoadSceneNow(GameScenes::kMapEditor);
        Step(2);
        ml::GameObject* card = ml::GameObject::Find("NewMapCard");
        auto* screen = card ? card->GetComponentInParent<EditorManager>() : nullptr;
        ASSERT_TRUE(screen);
        screen->CreateMap();
        Step(3);
        ASSERT_TRUE(Node::instance && Node::instance->editing);
        if (settingsTool) Node::instance->editing->editorDropdown1->SetValue(4);  // "Map Settings"
    }

    // The community browser with a page of maps whose names and authors run long, in several
    // scripts, and with big numbers, as a good reply shows it. Its own list request goes to a port
    // nothing listens on and has failed before the page is filled.
    static void OpenCommunityRows() {
        const char* port = getenv("MARCHLANDS_MAP_SERVER_PORT");
        const std::string saved = port ? port : "";
        setenv("MARCHLANDS_MAP_SERVER_PORT", "1", 1);
        ml::Engine::Get().LoadSceneNow(GameScenes::kCommunity);
        Step(2);
        for (int i = 0; i < 600 && ml::Http::InFlight() > 0; ++i) Step(1);
        if (port)
            setenv("MARCHLANDS_MAP_SERVER_PORT", saved.c_str(), 1);
        else
            unsetenv("MARCHLANDS_MAP_SERVER_PORT");
        ASSERT_TRUE(CommunityMapsManager::instance);
        const char* names[] = {"The Great Lakes Showdown of the Twentieth Century", "Zz",
                               "Карта всего мира с очень длинным названием", "みんなのマップ日本列島の全県",
                               "خريطة العالم الكبيرة مع الأنهار"};
        std::string body = "\"{'strData':[";
        for (int i = 0; i < 5; ++i)
            body += std::string(i ? "," : "") + "{'map_name':'" + names[i] +
                    "','author':'AnAuthorWithAVeryLongNameIndeed','description':'','views':" +
                    std::to_string(1234567 + i) +
                    ",'likes':0,'dislikes':98765,'map_id':" + std::to_string(100 + i) + "}";
        ASSERT_TRUE(CommunityMapsManager::instance->UpdateMaps(body + "]}\""));
        CommunityMapsManager::instance->state = BrowserState::Shown;  // as after a good reply
    }

    static bool IsUnder(const ml::GameObject* hit, const ml::GameObject* control) {
        for (const ml::Transform* t = hit ? &hit->transform() : nullptr; t; t = t->GetParent())
            if (t->GetGameObject() == control) return true;
        return false;
    }

    // Problems with the controls on screen now, one line each. With `modal` set, only the
    // controls on that panel count: it covers the rest of the screen on purpose.
    static std::string Problems(const char* modal = nullptr) {
        std::ostringstream out;
        const float w = float(ml::Screen::width), h = float(ml::Screen::height);
        int controls = 0;
        std::vector<std::pair<ml::GameObject*, ml::Rect>> usable;
        for (ml::GameObject* root : ml::Engine::Get().SceneRoots())
            for (ml::Selectable* s : root->GetComponentsInChildren<ml::Selectable>()) {
                if (!s->IsActiveAndEnabled() || !s->interactable) continue;
                auto* rt = s->GetComponent<ml::RectTransform>();
                ml::Canvas* canvas = rt ? rt->GetCanvas() : nullptr;
                if (!canvas || canvas->IsWorldSpace()) continue;
                if (modal && !IsUnder(s->gameObject(), ml::GameObject::Find(modal))) continue;
                ++controls;
                ml::Rect r = rt->GetScreenRect();
                usable.emplace_back(s->gameObject(), r);
                const std::string& name = s->gameObject()->name;
                if (r.x < -0.5f || r.y < -0.5f || r.xMax() > w + 0.5f || r.yMax() > h + 0.5f)
                    out << name << " outside the window at (" << r.x << ", " << r.y << ", " << r.width
                        << " x " << r.height << ")\n";
                ml::Graphic* hit = ml::EventSystem::Raycast(r.Center());
                if (!IsUnder(hit ? hit->gameObject() : nullptr, s->gameObject()))
                    out << name << " covered by " << (hit ? hit->gameObject()->name : std::string("nothing"))
                        << "\n";
            }
        // No two controls share screen space (a press near an edge must not hit the other).
        for (size_t i = 0; i < usable.size(); ++i)
            for (size_t j = i + 1; j < usable.size(); ++j) {
                const ml::Rect &a = usable[i].second, &b = usable[j].second;
                float w = std::min(a.xMax(), b.xMax()) - std::max(a.x, b.x);
                float h = std::min(a.yMax(), b.yMax()) - std::max(a.y, b.y);
                if (w > 1 && h > 1)
                    out << usable[i].first->name << " overlaps " << usable[j].first->name << "\n";
            }
        if (controls == 0) out << "no controls at all\n";
        return out.str();
    }

    struct Drawn {
        const ml::Label* label;
        ml::Rect box;  // screen pixels
        ml::TextLayout layout;
    };

    // Every label on a screen-space canvas as the renderer draws it.
    static std::vector<Drawn> DrawnTexts() {
        std::vector<Drawn> out;
        for (ml::GameObject* root : ml::Engine::Get().SceneRoots())
            for (ml::Label* label : root->GetComponentsInChildren<ml::Label>()) {
                if (!label->IsActiveAndEnabled() || label->text.empty() || label->color.a <= 0) continue;
                auto* rt = label->GetComponent<ml::RectTransform>();
                ml::Canvas* canvas = rt ? rt->GetCanvas() : nullptr;
                if (!canvas || canvas->IsWorldSpace() || !canvas->IsActiveAndEnabled()) continue;
                const ml::Rect local = rt->LocalRect(), box = rt->GetScreenRect();
                if (local.height <= 0 || box.width <= 0 || box.height <= 0) continue;
                const int px = int(std::lround(label->fontSize * box.height / local.height));
                if (px < 5) continue;  // the renderer draws nothing this small
                out.push_back(
                    {label, box, ml::Text::Fit(label->text, label->FitAt(px, box.width, box.height, false))});
            }
        return out;
    }

    // What is wrong with the texts on screen now, one line each: a text cut short or broken in a
    // word, taller than its box (it runs into what is below), under the readable size, or a
    // row of same-sized buttons whose captions differ in size.
    static std::string TextProblems() {
        std::ostringstream out;
        std::map<std::tuple<const ml::Transform*, int, int>, std::vector<const Drawn*>> rows;
        const std::vector<Drawn> texts = DrawnTexts();
        if (getenv("LAYOUT_DUMP"))
            for (const Drawn& d : texts)
                std::printf("  %s | %d px %s %.0fx%.0f in %.0fx%.0f\n", d.label->text.c_str(),
                            d.layout.pixelSize, d.layout.ellipsized ? "cut" : "", d.layout.width,
                            d.layout.height, d.box.width, d.box.height);
        for (const Drawn& d : texts) {
            const std::string what = "\"" + d.label->text.substr(0, 60) + "\"";
            if (d.layout.brokenWord) out << what << " breaks a word\n";
            if (d.layout.ellipsized) out << what << " is cut short\n";
            if (d.layout.pixelSize < ml::kMinReadablePixels)
                out << what << " is " << d.layout.pixelSize << " px high\n";
            if (d.layout.height > d.box.height + 2 && d.layout.lines.size() > 1)
                out << what << " is taller than its box (" << d.layout.height << " > " << d.box.height
                    << ")\n";
            // A caption of a button: the button's siblings of the same size form its row.
            const ml::Transform* parent = d.label->transform()->GetParent();
            const ml::Button* button = parent ? parent->GetGameObject()->GetComponent<ml::Button>() : nullptr;
            if (!button || button->captionLabel.Get() != d.label) continue;
            const auto* buttonRect = parent->GetGameObject()->GetComponent<ml::RectTransform>();
            const ml::Rect b = buttonRect->GetScreenRect();
            rows[{parent->GetParent(), int(std::lround(b.width)), int(std::lround(b.height))}].push_back(&d);
        }
        for (const auto& [key, captions] : rows)
            for (const Drawn* d : captions)
                if (d->layout.pixelSize != captions.front()->layout.pixelSize)
                    out << "\"" << d->label->text << "\" is " << d->layout.pixelSize << " px beside \""
                        << captions.front()->label->text << "\" at " << captions.front()->layout.pixelSize
                        << " px\n";
        return out.str();
    }

private:
    std::unique_ptr<TempDataDir> data_;
};

TEST_F(LayoutTest, EveryControlIsInsideTheWindowAndTakesClicksAtEverySize) {
    struct Size {
        int w, h;
    } sizes[] = {{800, 480},   {480, 800},   {1280, 720},  {720, 1280},  {1024, 768},
                 {768, 1024},  {1900, 500},  {500, 1900},  {2560, 1080}, {1080, 2560},
                 {3840, 1080}, {1080, 3840}, {1080, 1920}, {390, 844}};
    struct Screen {
        const char* name;
        std::function<void()> open;
        const char* modal = nullptr;
    } screens[] = {
        {"main menu", [] { GameScenes::Boot(); }},
        {"main menu after the tutorial",
         [] {
             MyPlayerPrefs::SetInt("levelsUnlocked0", 1);  // every menu entry usable
             GameScenes::Boot();
         }},
        {"level select", [] { ml::Engine::Get().LoadSceneNow(GameScenes::kLevelSelect); }},
        {"match", [] { GameScenes::BootToMatch(0, 1); }},
        {"paused match",
         [] {
             GameScenes::BootToMatch(0, 1);
             Step(3);
             Node::instance->PauseGame();
         },
         "PausePanel"},
        {"watched battle", [] { GameScenes::BootToMatch(2, 0); }},
        {"perk shop", [] { ml::Engine::Get().LoadSceneNow(GameScenes::kPerkShop); }},
        {"skill shop", [] { ml::Engine::Get().LoadSceneNow(GameScenes::kSkillShop); }},
        {"map editor", [] { ml::Engine::Get().LoadSceneNow(GameScenes::kMapEditor); }},
        {"editing panel", [] { OpenEditingPanel(false); }},
        {"editing panel's map settings", [] { OpenEditingPanel(true); }},
        {"community browser", [] { OpenCommunityRows(); }},
    };
    for (const Screen& screen : screens)
        for (bool resized : {false, true})
            for (const Size& size : sizes) {
                // Built at the size, or built at the usual size and then resized (a dragged window).
                ml::Screen::SetSize(resized ? 1280 : size.w, resized ? 720 : size.h);
                GameScenes::CreateRunLongObjects();
                Step(1);
                screen.open();
                Step(3);
                ml::Screen::SetSize(size.w, size.h);
                Step(3);
                EXPECT_EQ(Problems(screen.modal), "")
                    << screen.name << " at " << size.w << "x" << size.h << (resized ? " after a resize" : "");
            }
}

// Every screen in every language at the sizes players use: no word broken or cut short, no text
// running out of its box, none under the readable size, one text size along a row of buttons.
TEST_F(LayoutTest, EveryTextFitsInEveryLanguageAtEverySize) {
    if (ml::Text::UsingApproximateMetrics()) GTEST_SKIP() << "no font engine";
    const char* languages[] = {"English",  "Chinese", "Spanish", "Russian", "Ukrainian", "French",
                               "Japanese", "German",  "Polish",  "Arabic",  "Hindi"};
    struct Size {
        int w, h;
    } sizes[] = {{800, 480}, {1366, 768}, {1920, 1080}, {1080, 1920}};
    auto scene = [](int index) { return [index] { ml::Engine::Get().LoadSceneNow(index); }; };
    struct Screen {
        const char* name;
        std::function<void()> open;
    } screens[] = {{"main menu", [] { GameScenes::Boot(); }},
                   {"level select", scene(GameScenes::kLevelSelect)},
                   {"map editor", scene(GameScenes::kMapEditor)},
                   {"perk shop", scene(GameScenes::kPerkShop)},
                   {"skill shop", scene(GameScenes::kSkillShop)},
                   {"editing panel", [] { OpenEditingPanel(false); }},
                   {"editing panel's map settings", [] { OpenEditingPanel(true); }},
                   {"community browser", [] { OpenCommunityRows(); }}};
    for (const char* language : languages)
        for (const Size& size : sizes)
            for (const Screen& screen : screens) {
                StartFresh(size.w, size.h);
                MyPlayerPrefs::SetString(PrefKeys::kLanguage, language);
                MyPlayerPrefs::SetInt("levelsUnlocked0", 1);  // every menu entry usable
                screen.open();
                Step(4);
                EXPECT_EQ(TextProblems(), "")
                    << screen.name << " in " << language << " at " << size.w << "x" << size.h;
            }
}

// A map too big for its numbers at the whole-map view opens on the player's own tiles with their
// numbers readable; a small map opens as its level sets it.
TEST_F(LayoutTest, BigMapsOpenOnThePlayersTilesWithTheirNumbersShown) {
    struct Case {
        const char* name;
        int level;
        bool zoomed;
    } cases[] = {{"Every County", 39, true}, {"Tutorial", 1, false}};
    for (const Case& c : cases) {
        StartFresh(1280, 720);
        GameScenes::BootToMatch(0, c.level);
        Step(5);
        auto* zoom = ml::Camera::main()->GetComponent<CameraZoom>();
        auto* boxes = ml::Camera::main()->GetComponent<PopulationBoxes>();
        ASSERT_TRUE(zoom && boxes && Node::instance) << c.name;
        EXPECT_EQ(zoom->zoom > 1, c.zoomed) << c.name << " opens at zoom " << zoom->zoom;
        int own = 0;
        for (const auto& h : Node::instance->MapTiles())
            if (const Tile* t = h.Get(); t && t->team == Match::PlayerTeam()) {
                ++own;
                EXPECT_TRUE(boxes->Shown(t)) << c.name << ": an own tile's number is hidden";
            }
        EXPECT_GT(own, 0) << c.name;
    }
}

// The Hawaii inset sits against California's coast: its number plate lies on its own islands and
// the sea, not on California.
TEST_F(LayoutTest, TheHawaiiPlateStaysOffCalifornia) {
    struct Case {
        const char* map;
        int category, level;
        const char* tile;
    } cases[] = {{"States at War", 2, 11, "Hawaii"}, {"Four Way Frontier", 2, 0, "Hawaii"}};
    for (const Case& c : cases) {
        StartFresh(1280, 720);
        GameScenes::BootToMatch(c.category, c.level);
        Step(3);
        ml::GameObject* g = ml::GameObject::Find(c.tile);
        const Tile* tile = g ? g->GetComponent<Tile>() : nullptr;
        ASSERT_TRUE(tile && tile->populationText) << c.map;
        const ml::Transform* display = tile->populationText->transform()->GetParent();
        const ml::Rect plate = display->GetGameObject()->GetComponent<ml::RectTransform>()->LocalRect();
        std::set<std::string> covered;
        for (int i = 0; i <= 10; ++i)
            for (int j = 0; j <= 10; ++j) {
                const ml::Vector2 local{plate.x + plate.width * float(i) / 10,
                                        plate.y + plate.height * float(j) / 10};
                for (ml::Collider2D* hit : ml::Physics2D::OverlapPointAll(display->TransformPoint(local)))
                    if (const Tile* other = hit->gameObject()->GetComponent<Tile>(); other && other != tile)
                        covered.insert(other->gameObject()->name);
            }
        EXPECT_TRUE(covered.empty()) << c.map << ": " << c.tile << "'s plate covers " << *covered.begin();
    }
}

// With the colour-blind palette teams differ in shape too: the owned tiles with room for it show
// their team's mark (beside a drawn plate, or alone and enlarged), units take their team's shape;
// with the standard palette nothing of it exists, and switching back takes it all away.
TEST_F(LayoutTest, TeamsCarryTheirMarksWithTheColourBlindPalette) {
    GameScenes::CreateRunLongObjects();
    MyPlayerPrefs::SetInt(PrefKeys::kColourBlindTeams, 1);
    GameScenes::ApplyTeamPalette();
    GameScenes::BootToMatch(2, 4);  // six teams around the world, watched whole
    Step(400);
    ASSERT_TRUE(Node::instance);
    auto* boxes = ml::Camera::main()->GetComponent<PopulationBoxes>();
    int marked = 0, shaped = 0;
    std::set<TeamMark> kinds;
    for (const auto& h : Node::instance->MapTiles()) {
        const Tile* t = h.Get();
        if (!t || t->team == Team::Neutral) continue;
        const ml::PolygonSprite* mark = t->MarkSprite();
        ASSERT_TRUE(mark) << t->gameObject()->name;
        if (!mark->enabled) continue;
        ++marked;
        kinds.insert(TeamMarkOf(t->team));
        ASSERT_EQ(mark->paths.size(), 1u);
        EXPECT_EQ(mark->paths[0].size(), TeamMarkOutline(TeamMarkOf(t->team), 1).size())
            << t->gameObject()->name;
        const ml::Vector3 at = mark->transform()->GetLocalPosition();
        EXPECT_EQ(at.x != 0, boxes->Shown(t))
            << t->gameObject()->name << ": beside its plate only while it shows";
    }
    EXPECT_GE(kinds.size(), 6u) << "the six teams' marks";
    EXPECT_GE(marked, 6);
    for (const auto& h : Node::instance->Units())
        if (const MovingPopulation* u = h.Get(); u && TeamMarkOf(u->team) != TeamMark::Circle) {
            ++shaped;
            EXPECT_FALSE(u->circleDisplay->enabled);
        }
    EXPECT_GT(shaped, 0) << "units under way";

    MyPlayerPrefs::SetInt(PrefKeys::kColourBlindTeams, 0);
    GameScenes::ApplyTeamPalette();
    Step(1);
    for (const auto& h : Node::instance->MapTiles())
        if (const Tile* t = h.Get(); t && t->MarkSprite()) {
            EXPECT_FALSE(t->MarkSprite()->enabled);
        }
    for (const auto& h : Node::instance->Units())
        if (const MovingPopulation* u = h.Get()) {
            EXPECT_TRUE(u->circleDisplay->enabled);
        }

    // A match started with the standard palette makes no marks at all.
    GameScenes::BootToMatch(2, 4);
    Step(400);
    for (ml::GameObject* root : ml::Engine::Get().SceneRoots())
        for (const ml::PolygonSprite* s : root->GetComponentsInChildren<ml::PolygonSprite>(true))
            EXPECT_TRUE(s->gameObject()->name != "TeamMark" && s->gameObject()->name != "MarkBody");
}

// The main menu's demo map sits where the menu leaves room: no corner button covers its land.
TEST_F(LayoutTest, TheCornerButtonsNeverCoverTheDemoMap) {
    struct Size {
        int w, h;
    } sizes[] = {{1920, 1080}, {2520, 1080}, {800, 480}, {1080, 1920}, {390, 844}};
    for (const Size& size : sizes) {
        StartFresh(size.w, size.h);
        GameScenes::Boot();
        Step(4);
        ml::Camera* cam = ml::Camera::main();
        ml::GameObject* demo = ml::GameObject::Find("MenuDemo");
        ASSERT_TRUE(cam && demo);
        int tiles = 0;
        for (const ml::Collider2D* shape : demo->GetComponentsInChildren<ml::Collider2D>()) {
            ++tiles;
            const ml::Rect w = shape->WorldBounds();
            const ml::Vector2 a = cam->WorldToScreenPoint({w.x, w.y, 0}).XY();
            const ml::Vector2 b = cam->WorldToScreenPoint({w.xMax(), w.yMax(), 0}).XY();
            const ml::Rect land{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x),
                                std::fabs(b.y - a.y)};
            for (const char* name : {"FreeCoins", "News"}) {
                const ml::Rect r =
                    ml::GameObject::Find(name)->GetComponent<ml::RectTransform>()->GetScreenRect();
                const bool apart =
                    r.xMax() <= land.x || land.xMax() <= r.x || r.yMax() <= land.y || land.yMax() <= r.y;
                EXPECT_TRUE(apart) << name << " covers the demo map at " << size.w << "x" << size.h;
            }
        }
        EXPECT_GT(tiles, 0);
    }
}
