#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Graphic.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Physics2D.h"
#include "platform/Resources.h"
#include "platform/Screen.h"
#include "platform/SpriteRenderer.h"
#include "platform/Text.h"
#include "platform/sdl/SdlBackend.h"
#include "support/EngineFixture.h"
#include "support/OffscreenBackend.h"
#include "support/TempDataDir.h"

using namespace ml;

namespace {

double MeshArea(const std::vector<Vector2>& t) {
    double a = 0;
    for (size_t i = 0; i < t.size(); i += 3)
        a += ((t[i + 1].x - t[i].x) * (t[i + 2].y - t[i].y) - (t[i + 1].y - t[i].y) * (t[i + 2].x - t[i].x)) /
             2;
    return a;
}

}  // namespace

class PolygonSpriteTest : public EngineTest {};

TEST_F(PolygonSpriteTest, FallsBackToTheColliderOutlinesAndFollowsTheirChanges) {
    auto* g = GameObject::Create("Tile");
    auto* collider = g->AddComponent<PolygonCollider2D>();
    collider->SetPaths(
        {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{5, 5}, {6, 5}, {6, 6}}});  // a square and an island
    auto* sprite = g->AddComponent<PolygonSprite>();
    EXPECT_NEAR(MeshArea(sprite->FillTriangles()), 4.5, 1e-6);
    std::vector<std::vector<Vector2>> bigger = collider->GetPaths();
    bigger[0] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}};
    collider->SetPaths(bigger);
    EXPECT_NEAR(MeshArea(sprite->FillTriangles()), 9.5, 1e-6);
    sprite->paths = {{{0, 0}, {1, 0}, {0, 1}}};  // own outlines win
    EXPECT_NEAR(MeshArea(sprite->FillTriangles()), 0.5, 1e-6);
    EXPECT_TRUE(sprite->OutlineTriangles().empty());
    // The outline width is in world units: on an object scaled by 2 the local band is half as wide.
    sprite->paths = {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}};
    sprite->outlineWidth = 0.5f;
    g->transform().SetLocalScale({2, 2, 1});
    EXPECT_NEAR(MeshArea(sprite->OutlineTriangles()), 4 * 4 * 0.25, 1e-4);
}

TEST_F(PolygonSpriteTest, TemplateFilesSetSpriteFields) {
    const char* file = R"({"format": 1, "root": {"name": "Map", "children": [
        {"name": "A", "components": [
            {"type": "PolygonCollider2D", "fields": {"paths": [[[0,0],[1,0],[1,1]]]}},
            {"type": "PolygonSprite", "fields": {"color": [2, -1, 0.5], "outlineColor": [0,0,0,0.5],
                                                  "outlineWidth": 0.1, "sortingOrder": 3}},
            {"type": "CircleSprite", "fields": {"radius": 0.7, "outlineWidth": 0.05}},
            {"type": "ImageSprite", "fields": {"image": "Images/Bomb", "size": [2, 3], "sortingOrder": 5}}]}]}})";
    GameObject* root = TemplateLoader::Load(file, "test");
    ASSERT_NE(root, nullptr);
    GameObject* a = root->transform().Find("A")->GetGameObject();
    auto* poly = a->GetComponent<PolygonSprite>();
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->color, Color(2, -1, 0.5f, 1));  // stored unclamped
    EXPECT_EQ(poly->outlineColor, Color(0, 0, 0, 0.5f));
    EXPECT_FLOAT_EQ(poly->outlineWidth, 0.1f);
    EXPECT_EQ(poly->sortingOrder, 3);
    EXPECT_NEAR(MeshArea(poly->FillTriangles()), 0.5, 1e-6);
    EXPECT_FLOAT_EQ(a->GetComponent<CircleSprite>()->radius, 0.7f);
    auto* img = a->GetComponent<ImageSprite>();
    EXPECT_EQ(img->image, "Images/Bomb");
    EXPECT_EQ(img->size, Vector2(2, 3));
    EXPECT_EQ(img->sortingOrder, 5);
}

// Renders on SDL's offscreen driver, saves the frame as PNG in the build folder and reads the
// pixels back from the file.
class ScreenshotTest : public EngineTest {
protected:
    static constexpr int W = 960, H = 540;
    const Color background{0.1f, 0.1f, 0.1f, 1};

    void SetUp() override {
        EngineTest::SetUp();
        auto backend = OffscreenBackend(W, H);
        if (!backend) GTEST_SKIP() << "the offscreen video driver cannot start";
        Engine::Get().SetBackend(std::move(backend));
        auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
        cam->orthographicSize = 5;  // 54 pixels per unit at 540 rows
        cam->backgroundColor = background;
    }
    void TearDown() override {
        if (image_) SDL_FreeSurface(image_);
        EngineTest::TearDown();  // drops the SDL back end
        Screen::SetSize(1280, 720);
    }

    void Shoot(const std::string& name) {
        Step(2);
        std::string path = std::string(MARCHLANDS_BINARY_DIR) + "/" + name + ".png";
        ASSERT_TRUE(Engine::Get().GetBackend().SaveScreenshot(path));
        SDL_Surface* loaded = IMG_Load(path.c_str());
        ASSERT_NE(loaded, nullptr);
        image_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        ASSERT_EQ(image_->w, W);
        ASSERT_EQ(image_->h, H);
    }
    // Screen pixel with the origin at the bottom left, as the engine counts.
    SDL_Color Pixel(int x, int y) const {
        const auto* row = static_cast<const Uint8*>(image_->pixels) + (H - 1 - y) * image_->pitch;
        const Uint8* p = row + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    SDL_Color PixelAtWorld(Vector2 world) const {
        Vector3 s = Camera::main()->WorldToScreenPoint(world);
        return Pixel(int(s.x), int(s.y));
    }
    static void ExpectColor(SDL_Color got, int r, int g, int b, const char* what) {
        EXPECT_NEAR(got.r, r, 2) << what;
        EXPECT_NEAR(got.g, g, 2) << what;
        EXPECT_NEAR(got.b, b, 2) << what;
    }
    // Pixels of a screen rectangle that differ clearly from the background.
    int Ink(Rect r) const {
        int n = 0;
        SDL_Color bg{26, 26, 26, 255};
        for (int y = int(r.y); y < int(r.yMax()); ++y)
            for (int x = int(r.x); x < int(r.xMax()); ++x) {
                SDL_Color c = Pixel(x, y);
                if (std::abs(c.r - bg.r) + std::abs(c.g - bg.g) + std::abs(c.b - bg.b) > 60) ++n;
            }
        return n;
    }

    PolygonSprite* Polygon(const char* name, Vector2 at, std::vector<Vector2> outline, Color color,
                           int order = 0) {
        auto* g = GameObject::Create(name);
        g->transform().SetLocalPosition(at);
        auto* s = g->AddComponent<PolygonSprite>();
        s->paths = {std::move(outline)};
        s->color = color;
        s->sortingOrder = order;
        return s;
    }
    GameObject* Canvas() {
        if (!canvas_) {
            canvas_ = GameObject::Create("Canvas");
            canvas_->AddComponent<RectTransform>();
            auto* c = canvas_->AddComponent<ml::Canvas>();
            c->referenceResolution = {W, H};  // one canvas unit per pixel
        }
        return canvas_;
    }
    // A rectangle anchored at the canvas's lower left: x, y, w, h in pixels.
    GameObject* Element(const char* name, Rect r, GameObject* parent = nullptr) {
        auto* g = GameObject::Create(name, &(parent ? parent : Canvas())->transform());
        auto* rt = g->AddComponent<RectTransform>();
        rt->SetAnchors({0, 0}, {0, 0});
        rt->pivot = {0, 0};
        rt->anchoredPosition = {r.x, r.y};
        rt->sizeDelta = {r.width, r.height};
        return g;
    }

    SDL_Surface* image_ = nullptr;
    GameObject* canvas_ = nullptr;
};

TEST_F(ScreenshotTest, WorldSpritesAreTintedClampedOrderedAndSkippedWhenInactive) {
    const std::vector<Vector2> L{{-1.5f, -2}, {1.5f, -2}, {1.5f, -1}, {-0.5f, -1}, {-0.5f, 2}, {-1.5f, 2}};
    Polygon("L", {-6, 0}, L, {0.8f, 0.2f, 0.2f, 1});
    // Colours are stored as given and clamped only when drawn.
    auto* clamped = Polygon("Clamped", {-2, 2}, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, {2, -1, 0.5f, 1});
    // Drawn above the later, lower-ordered square that overlaps it.
    Polygon("Top", {2, 2}, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, {0, 1, 0, 1}, 5);
    Polygon("Bottom", {2.8f, 2}, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, {0, 0, 1, 1}, 0);
    auto* hidden = Polygon("Hidden", {-2, -2.5f}, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, {1, 1, 1, 1});
    hidden->gameObject()->SetActive(false);
    auto* off = Polygon("Disabled", {2, -2.5f}, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, {1, 1, 1, 1});
    off->enabled = false;
    auto* outlined = Polygon("Outlined", {6, -2}, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, {1, 1, 0, 1});
    outlined->outlineColor = {1, 0, 1, 1};
    outlined->outlineWidth = 0.3f;
    auto* unit = GameObject::Create("Unit");
    unit->transform().SetLocalPosition({6, 2.5f, 0});
    auto* dot = unit->AddComponent<CircleSprite>();
    dot->radius = 1;
    dot->color = {1, 1, 1, 1};
    // A world-space canvas follows its object through the camera, like a population display.
    auto* badge = GameObject::Create("Badge");
    badge->transform().SetLocalPosition({0, -4, 0});
    badge->AddComponent<RectTransform>()->sizeDelta = {2, 1};
    badge->AddComponent<ml::Canvas>()->renderMode = ml::Canvas::RenderMode::WorldSpace;
    auto* number = GameObject::Create("Number", &badge->transform());
    number->AddComponent<RectTransform>()->Stretch();
    auto* count = number->AddComponent<Label>();
    count->text = "88";
    count->fontSize = 0.8f;
    Shoot("render_world");

    ExpectColor(PixelAtWorld({-7, 0}), 204, 51, 51, "L: inside the upright bar");
    ExpectColor(PixelAtWorld({-6.5f + 1.5f, 0.5f}), 26, 26, 26, "L: the notch stays empty");
    ExpectColor(PixelAtWorld({-2, 2}), 255, 0, 128, "(2, -1, 0.5) is drawn as (255, 0, 128)");
    EXPECT_EQ(clamped->color, Color(2, -1, 0.5f, 1));
    ExpectColor(PixelAtWorld({2.4f, 2}), 0, 255, 0, "higher sortingOrder on top");
    ExpectColor(PixelAtWorld({3.5f, 2}), 0, 0, 255, "lower sortingOrder where uncovered");
    ExpectColor(PixelAtWorld({-2, -2.5f}), 26, 26, 26, "inactive object not drawn");
    ExpectColor(PixelAtWorld({2, -2.5f}), 26, 26, 26, "disabled sprite not drawn");
    ExpectColor(PixelAtWorld({6, -2}), 255, 255, 0, "outlined fill");
    ExpectColor(PixelAtWorld({7, -2}), 255, 0, 255, "outline band on the edge");
    ExpectColor(PixelAtWorld({6, 2.5f}), 255, 255, 255, "circle centre");
    ExpectColor(PixelAtWorld({6.8f, 3.3f}), 26, 26, 26, "outside the circle, inside its box");
    if (!Text::UsingApproximateMetrics()) {
        Vector3 lo = Camera::main()->WorldToScreenPoint({-1, -4.5f, 0});
        EXPECT_GT(Ink({lo.x, lo.y, 2 * 54, 54}), 200) << "world-space label";
        EXPECT_EQ(Ink({lo.x - 60, lo.y, 50, 54}), 0) << "nothing left of the badge";
    }
}

TEST_F(ScreenshotTest, ImagesAreRoundedFilledAndMasked) {
    auto* button = Element("Button", {40, 400, 240, 100})->AddComponent<Image>();
    button->color = {0.9f, 0.7f, 0.2f, 1};
    button->cornerRadius = 30;
    auto* bar = Element("Bar", {40, 300, 240, 60})->AddComponent<Image>();
    bar->color = {0, 1, 0, 1};
    bar->fillMethod = Image::FillMethod::Horizontal;
    bar->fillAmount = 0.5f;
    auto* cooldown = Element("Cooldown", {40, 100, 160, 160})->AddComponent<Image>();
    cooldown->color = {1, 0, 0, 1};
    cooldown->fillMethod = Image::FillMethod::Radial360;
    cooldown->fillAmount = 0.25f;  // the quarter clockwise from the top: the upper right
    auto* list = Element("List", {400, 100, 200, 200});
    list->AddComponent<RectMask>();
    auto* item = Element("Item", {-50, 50, 400, 100}, list)->AddComponent<Image>();  // wider than the mask
    item->color = {0, 0.5f, 1, 1};
    {
        LogCapture log;
        auto* missing = Element("Missing", {700, 100, 100, 100})->AddComponent<Image>();
        missing->sprite = "Images/NoSuchPicture";
        Shoot("render_images");
        Step(3);
        EXPECT_EQ(log.Texts(), std::vector<std::string>{"image not found: Images/NoSuchPicture"});
    }

    ExpectColor(Pixel(160, 450), 230, 179, 51, "button centre");
    ExpectColor(Pixel(42, 402), 26, 26, 26, "rounded corner left out");
    ExpectColor(Pixel(70, 330), 0, 255, 0, "filled half of the bar");
    ExpectColor(Pixel(250, 330), 26, 26, 26, "empty half of the bar");
    ExpectColor(Pixel(160, 220), 255, 0, 0, "radial fill: upper right quarter");
    ExpectColor(Pixel(80, 140), 26, 26, 26, "radial fill: lower left stays empty");
    ExpectColor(Pixel(80, 220), 26, 26, 26, "radial fill: upper left stays empty");
    ExpectColor(Pixel(500, 200), 0, 128, 255, "masked child inside the mask");
    ExpectColor(Pixel(380, 200), 26, 26, 26, "masked child clipped at the mask's edge");
    ExpectColor(Pixel(750, 150), 26, 26, 26, "missing picture draws nothing");
}

TEST_F(ScreenshotTest, LabelsInEveryScriptLeaveInkInTheirRectangles) {
    struct Sample {
        const char* script;
        const char* text;
    };
    const Sample samples[] = {
        {"Latin", "Conquer the map"},   {"Cyrillic", "Захвати карту"},     {"Chinese", "征服地图"},
        {"Japanese", "地図を征服せよ"}, {"Arabic", "السيطرة على الخريطة"}, {"Devanagari", "नक्शा जीतें"},
    };
    std::vector<Rect> rects;
    for (int i = 0; i < 6; ++i) {
        Rect r{40, float(H - 80 - 80 * i), 520, 64};
        auto* label = Element(samples[i].script, r)->AddComponent<Label>();
        label->text = samples[i].text;
        label->fontSize = 40;
        label->color = {1, 1, 1, 1};
        label->alignment = i == 4 ? TextAnchor::MiddleRight : TextAnchor::MiddleLeft;
        rects.push_back(r);
    }
    // Wrapping: a long text in a narrow box grows downwards, in lines, inside the box's width.
    Rect narrow{620, 100, 200, 300};
    auto* wrapped = Element("Wrapped", narrow)->AddComponent<Label>();
    wrapped->text = "one two three four five six seven";
    wrapped->fontSize = 32;
    wrapped->alignment = TextAnchor::UpperLeft;
    Shoot("render_labels");

    if (Text::UsingApproximateMetrics()) GTEST_SKIP() << "no font engine";
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(samples[i].script);
        EXPECT_EQ(Text::MissingGlyphs(samples[i].text), 0);
        EXPECT_GT(Ink(rects[i]), 300);
        // Nothing spills out of the box above or below.
        EXPECT_EQ(Ink({rects[i].x, rects[i].yMax() + 1, rects[i].width, 12}), 0);
    }
    // Right-aligned Arabic ends at the right edge; left-aligned Latin starts at the left.
    EXPECT_GT(Ink({rects[4].xMax() - 60, rects[4].y, 60, rects[4].height}), 50);
    EXPECT_EQ(Ink({rects[4].x, rects[4].y, 60, rects[4].height}), 0);
    EXPECT_GT(Ink({rects[0].x, rects[0].y, 60, rects[0].height}), 50);
    EXPECT_GT(Ink({narrow.x, narrow.yMax() - 45, narrow.width, 45}), 100);   // first line
    EXPECT_GT(Ink({narrow.x, narrow.yMax() - 135, narrow.width, 40}), 100);  // third line
    EXPECT_EQ(Ink({narrow.x, narrow.y, narrow.width, 100}), 0);              // only three lines
    EXPECT_EQ(Ink({narrow.xMax(), narrow.y, 40, narrow.height}), 0);         // never past the width
}

TEST_F(ScreenshotTest, SdlEventsDriveThePrimaryPointerKeysAndText) {
    auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); };
    auto mouse = [&](Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x, e.button.y = y;
        push(e);
    };
    auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x, e.tfinger.y = y;
        push(e);
    };
    // SDL counts from the top left; the engine from the bottom left.
    mouse(SDL_MOUSEBUTTONDOWN, 100, 50);
    Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), Vector3(100, H - 50, 0));
    mouse(SDL_MOUSEBUTTONUP, 120, 60);
    mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_TOUCH_MOUSEID);  // SDL's copy of a touch: ignored
    Step();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), Vector3(120, H - 60, 0));

    // The first finger is the pointer; other fingers move nothing.
    finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
    Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), Vector3(W / 2, H * 0.75f, 0));
    finger(SDL_FINGERMOTION, 7, 0.25f, 0.5f);
    finger(SDL_FINGERMOTION, 8, 0.9f, 0.9f);
    Step();
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), Vector3(W / 4, H / 2, 0));
    // A second finger down starts a pinch: the first one's press ends, called off, and the two
    // fingers' centre holds the right button, which drags the view, until a finger lifts.
    finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f);
    Step();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_TRUE(Input::PointerCancelled());
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_NEAR(Input::mousePosition().x, (W / 4 + W * 0.9f) / 2, 0.01f);
    EXPECT_NEAR(Input::mousePosition().y, (H / 2 + H * 0.1f) / 2, 0.01f);
    const Vector3 centre = Input::mousePosition();
    finger(SDL_FINGERMOTION, 7, 0.1f, 0.1f);
    finger(SDL_FINGERUP, 7, 0.1f, 0.1f);
    finger(SDL_FINGERUP, 8, 0.9f, 0.9f);
    Step();
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(1));
    EXPECT_EQ(Input::mousePosition(), centre) << "only the gesture's centre moves the pointer";

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_BACKSPACE;
    push(key);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "é");
    push(text);
    Step();
    EXPECT_TRUE(Input::GetKeyDown(Key::Backspace));
    EXPECT_EQ(Input::inputString(), "é");

    EXPECT_FALSE(Engine::Get().GetBackend().QuitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    Step();
    EXPECT_TRUE(Engine::Get().GetBackend().QuitRequested());
}

TEST_F(ScreenshotTest, PicturesKeepTheirOrientationAndAreTinted) {
    // A picture red in its upper half, white in the lower one.
    TempDataDir dir;
    std::filesystem::create_directories(dir.Path() / "Images");
    SDL_Surface* pic = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            static_cast<Uint32*>(pic->pixels)[y * pic->pitch / 4 + x] =
                y < 32 ? SDL_MapRGBA(pic->format, 255, 0, 0, 255)
                       : SDL_MapRGBA(pic->format, 255, 255, 255, 255);
    ASSERT_EQ(IMG_SavePNG(pic, (dir.Path() / "Images" / "Flag.png").c_str()), 0);
    SDL_FreeSurface(pic);
    std::string previousRoot = Resources::Root();
    Resources::SetRoot(dir.Path().string());

    auto* flag = Element("Flag", {100, 100, 200, 200})->AddComponent<Image>();
    flag->sprite = "Images/Flag";
    auto* banner = GameObject::Create("Banner");
    banner->transform().SetLocalPosition({4, 0, 0});
    auto* sprite = banner->AddComponent<ImageSprite>();
    sprite->image = "Images/Flag";
    sprite->size = {4, 4};
    sprite->color = {0.5f, 0.5f, 1, 1};
    Shoot("render_pictures");
    Resources::SetRoot(previousRoot);

    ExpectColor(Pixel(200, 260), 255, 0, 0, "UI picture: top half red");
    ExpectColor(Pixel(200, 140), 255, 255, 255, "UI picture: bottom half white");
    ExpectColor(PixelAtWorld({4, 1.5f}), 128, 0, 0, "sprite: tinted red on top");
    ExpectColor(PixelAtWorld({4, -1.5f}), 128, 128, 255, "sprite: tinted white below");
}
