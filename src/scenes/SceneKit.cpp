#include "scenes/SceneKit.h"

#include <algorithm>
#include <cstdio>

#include "match/ButtonDimmer.h"
#include "match/SafeArea.h"
#include "match/UISound.h"
#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"
#include "platform/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScaleToFit.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UIFactory.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/Tools.h"
#include "playerdata/Translator.h"
#include "simulation/Shop2.h"

namespace GameScenes::kit {

ml::Canvas* CreateScreen() {
    ml::GameObject* camObject = ml::GameObject::Create("Main Camera");
    camObject->AddComponent<ml::Camera>()->backgroundColor = ml::ui::Theme::Current().background;
    ml::Canvas* canvas = ml::ui::CreateCanvas("Canvas");
    canvas->gameObject()->SetActive(false);
    ml::RectTransform* hud = ml::ui::CreateRect(canvas->transform(), "SafeArea", {0, 0});
    hud->Stretch();
    hud->gameObject()->AddComponent<SafeArea>();
    return canvas;
}

ml::Transform* SafeAreaOf(ml::Canvas* canvas) {
    return canvas->transform()->Find("SafeArea");
}

ml::Button* IconButton(ml::Transform* parent, const std::string& name, const std::string& icon,
                       ml::Vector2 size) {
    ml::Button* b = ml::ui::CreateButton(parent, "", size, ml::ui::ButtonStyle::Secondary);
    b->gameObject()->name = name;
    // The builder's caption is not needed for an icon.
    if (auto* caption = b->gameObject()->GetComponentInChildren<ml::Label>(true))
        ml::Destroy(caption->gameObject());
    ml::Image* img = ml::ui::CreateImage(b->transform(), "Icon", size * 0.62f, ml::Color::White());
    img->sprite = icon;
    img->raycastTarget = false;
    img->preserveAspect = true;
    return b;
}

void AddFeedback(ml::Button* button) {
    ml::GameObject* g = button->gameObject();
    if (!g->GetComponent<ButtonDimmer>()) g->AddComponent<ButtonDimmer>()->includeAllChildren = true;
    if (!g->GetComponent<UISound>()) g->AddComponent<UISound>();
}

ml::Label* CoinAmount(ml::Transform* parent, ml::Vector2 size, float fontSize) {
    ml::RectTransform* box = ml::ui::CreateRect(parent, "Coins", size);
    ml::Image* coin =
        ml::ui::CreateImage(box->transform(), "Coin", {fontSize * 1.3f, fontSize * 1.3f}, ml::Color::White());
    coin->sprite = "Images/Coin";
    coin->raycastTarget = false;
    ml::ui::Place(coin, {0.5f, 0.5f}, {-size.x * 0.5f + fontSize * 0.8f, 0});
    ml::Label* amount = ml::ui::CreateLabel(box->transform(), "", {size.x - fontSize * 1.8f, size.y},
                                            fontSize, ml::TextAnchor::MiddleLeft);
    amount->bold = true;
    amount->shrinkToFit = true;
    amount->wrap = false;
    ml::ui::Place(amount, {1, 0.5f}, {0, 0});
    return amount;
}

ml::Label* ScreenHeader(ml::Transform* root, const std::string& englishTitle, std::function<void()> home) {
    ml::Button* back = IconButton(root, "BackButton", "Images/Home", {104, 104});
    ml::ui::Place(back, {0, 1}, {24, -24});
    back->onClick.AddListener(std::move(home));
    ml::Label* title = ml::ui::CreateLabel(root, Tools::TranslateText(englishTitle), {1100, 110}, 72);
    title->bold = true;
    title->shrinkToFit = true;
    // Between the home button and the coin plate on any width: a narrow screen shrinks it.
    ml::RectTransform* titleRect = ml::ui::RectOf(title);
    titleRect->anchorMin = {0, 1};
    titleRect->anchorMax = {1, 1};
    titleRect->pivot = {0.5f, 1};
    titleRect->sizeDelta = {-2 * 380, 110};
    titleRect->anchoredPosition = {0, -24};
    ml::Image* plate = ml::ui::CreateImage(root, "CoinPlate", {330, 96}, ml::ui::Theme::Current().panel, 48);
    ml::ui::Place(plate, {1, 1}, {-28, -28});
    return CoinAmount(plate->transform(), {290, 96}, 46);
}

ml::Transform* ListScreenBody(ml::Transform* root, const std::string& englishTitle,
                              std::function<void()> home) {
    ml::RectTransform* body = ml::ui::CreateRect(root, "Body", {1560, 1080});
    body->anchorMin = body->anchorMax = {0.5f, 1};
    body->pivot = {0.5f, 1};
    body->anchoredPosition = {0, 0};
    body->gameObject()->AddComponent<ml::ScaleToFit>()->SetMargins(8, 8, 0, 0);
    ml::Transform* content = body->transform();
    ml::Button* back = IconButton(content, "BackButton", "Images/Home", {104, 104});
    ml::ui::Place(back, {0, 1}, {24, -24});
    back->onClick.AddListener(std::move(home));
    ml::Label* title = ml::ui::CreateLabel(content, Tools::TranslateText(englishTitle), {900, 100}, 64);
    title->bold = true;
    ml::ui::Place(title, {0.5f, 1}, {0, -24});
    return content;
}

ButtonGrid::ButtonGrid(ml::Transform* parent, int columns, ml::Vector2 cell, float gap)
    : parent_(parent), columns_(columns), cell_(cell), gap_(gap) {}

ml::Vector2 ButtonGrid::Next(bool wide, ml::Vector2* size) {
    if (wide && column_ != 0) {
        ++row_;
        column_ = 0;
    }
    const float rowWidth = cell_.x * static_cast<float>(columns_) + gap_ * static_cast<float>(columns_ - 1);
    const float y = -(cell_.y + gap_) * static_cast<float>(row_) - cell_.y * 0.5f;
    ml::Vector2 centre;
    if (wide) {
        if (size) *size = {rowWidth, cell_.y};
        centre = {0, y};
        ++row_;
        return centre;
    }
    if (size) *size = cell_;
    centre = {-rowWidth * 0.5f + cell_.x * 0.5f + (cell_.x + gap_) * static_cast<float>(column_), y};
    if (++column_ == columns_) {
        column_ = 0;
        ++row_;
    }
    return centre;
}

ml::Button* ButtonGrid::Add(const std::string& englishCaption, bool wide, int style) {
    ml::Vector2 size;
    ml::Vector2 at = Next(wide, &size);
    ml::Button* b =
        ml::ui::CreateButton(parent_, englishCaption, size, static_cast<ml::ui::ButtonStyle>(style));
    b->gameObject()->name = englishCaption;
    ml::ui::Place(b, {0.5f, 1}, {at.x, at.y + size.y * 0.5f});
    if (auto* l = b->gameObject()->GetComponentInChildren<ml::Label>(true)) {
        l->shrinkToFit = true;
        l->gameObject()->AddComponent<Translator>()->constantUpdate = true;  // follows a language change
    }
    return b;
}

float ButtonGrid::Height() const {
    const int rows = row_ + (column_ > 0 ? 1 : 0);
    return static_cast<float>(rows) * (cell_.y + gap_) - gap_;
}

void PreferenceLabel::Update() {
    if (auto* l = GetComponent<ml::Label>()) l->text = std::to_string(MyPlayerPrefs::GetInt(key));
}

void SliderValueLabel::Update() {
    const ml::Slider* s = slider.Get();
    auto* l = GetComponent<ml::Label>();
    if (!s || !l) return;
    char buf[32];
    std::snprintf(buf, sizeof buf, s->GetWholeNumbers() ? "%.0f" : "%.2f",
                  static_cast<double>(s->GetValue()));
    l->text = buf;
}

ml::Button* RemoveAdsButton(ml::Transform* parent) {
    ml::Button* removeAds = ml::ui::CreateButton(parent, "", {620, 104}, ml::ui::ButtonStyle::Secondary);
    removeAds->gameObject()->name = "RemoveAds";
    ml::ui::Place(removeAds, {0.5f, 0}, {-330, 40});
    if (auto* caption = removeAds->gameObject()->GetComponentInChildren<ml::Label>(true)) {
        caption->text = Tools::TranslateText("Remove Ads");
        ml::ui::RectOf(caption)->anchorMax = {0.62f, 1};
        caption->shrinkToFit = true;
    }
    ml::RectTransform* price = ml::ui::CreateRect(removeAds->transform(), "Price", {200, 104});
    ml::ui::Place(price, {1, 0.5f}, {-16, 0});
    CoinAmount(price->transform(), {200, 80}, 36)->text = std::to_string(Shop2::kRemoveAdsPrice);
    return removeAds;
}

void DemoFraming::Update() {
    ml::Camera* cam = GetComponent<ml::Camera>();
    ml::GameObject* root = demo.Get();
    if (!cam || !root || !panel) return;
    // The demo map's extent in the world.
    bool any = false;
    ml::Rect map{};
    for (const ml::Collider2D* shape : root->GetComponentsInChildren<ml::Collider2D>()) {
        const ml::Rect b = shape->WorldBounds();
        if (!any) {
            map = b;
            any = true;
            continue;
        }
        const float x0 = std::min(map.x, b.x), y0 = std::min(map.y, b.y);
        map = {x0, y0, std::max(map.xMax(), b.xMax()) - x0, std::max(map.yMax(), b.yMax()) - y0};
    }
    const float w = float(ml::Screen::width), h = float(ml::Screen::height);
    if (!any || map.width <= 0 || map.height <= 0 || w <= 0 || h <= 0) return;
    const ml::Rect p = panel->GetScreenRect();
    ml::Rect c{0, h, 0, 0};  // the corner block, empty at the top left
    for (const auto& r : corner)
        if (r && r->gameObject()->ActiveInHierarchy()) {
            const ml::Rect b = r->GetScreenRect();
            const float x1 = std::max(c.xMax(), b.xMax()), y0 = std::min(c.y, b.y);
            c = {0, y0, x1, h - y0};
        }
    const float m = margin;
    const ml::Rect regions[] = {
        {c.xMax() + m, m, p.x - c.xMax() - 2 * m, h - 2 * m},  // beside the corner, left of the panel
        {m, m, p.x - 2 * m, c.y - 2 * m},                      // below the corner, left of the panel
        {m, m, w - 2 * m, std::min(p.y, c.y) - 2 * m},         // below the panel
        {c.xMax() + m, p.yMax() + m, w - c.xMax() - 2 * m, h - p.yMax() - 2 * m},  // above the panel
    };
    float best = 0;
    ml::Rect room{};
    for (const ml::Rect& r : regions) {
        if (r.width <= 0 || r.height <= 0) continue;
        const float s = std::min(r.width / map.width, r.height / map.height);
        if (s > best) best = s, room = r;
    }
    if (!(best > 0)) return;
    // Pixels per world unit `best`, the map's centre on the room's centre.
    cam->orthographicSize = h / (2 * best);
    const ml::Vector2 centre = map.Center(), target = room.Center();
    const ml::Vector3 at = transform()->GetPosition();
    transform()->SetPosition(
        {centre.x - (target.x - w / 2) / best, centre.y - (target.y - h / 2) / best, at.z});
}

ShopLayout* CreateShopContent(ml::Transform* root, int columns, float footerHeight) {
    ml::RectTransform* content = ml::ui::CreateRect(root, "ShopContent", {100, 100});
    ml::ui::Place(content, {0.5f, 0.5f}, {0, 0});
    auto* layout = content->gameObject()->AddComponent<ShopLayout>();
    layout->columns = columns;
    layout->footerHeight = footerHeight;
    content->gameObject()->AddComponent<ml::ScaleToFit>()->SetMargins(24, 24, layout->headerHeight,
                                                                      footerHeight);
    return layout;
}

void ShopLayout::Arrange() {
    auto* self = GetComponent<ml::RectTransform>();
    const ml::Transform* parentT = transform()->GetParent();
    const auto* parent = parentT ? parentT->GetGameObject()->GetComponent<ml::RectTransform>() : nullptr;
    if (!self || !parent || cards.empty() || !cards.front()) return;
    const ml::Rect area = parent->LocalRect();
    const float availW = area.width - 48, availH = area.height - headerHeight - footerHeight;
    if (availW <= 0 || availH <= 0) return;
    const ml::Vector2 card = cards.front()->sizeDelta;
    const int n = static_cast<int>(cards.size());
    float footerRowW = 0, footerH = 0, footerColW = 0;
    for (const auto& f : footer)
        if (f) {
            footerRowW += f->sizeDelta.x + (footerRowW > 0 ? gap : 0);
            footerColW = std::max(footerColW, f->sizeDelta.x);
            footerH = std::max(footerH, f->sizeDelta.y);
        }
    // The number of columns that shows the content largest.
    int best = 1;
    float bestScale = 0;
    ml::Vector2 bestSize{0, 0};
    for (int c = std::min(columns, n); c >= 1; --c) {
        const int rows = (n + c - 1) / c;
        const bool rowFooter = c == std::min(columns, n);
        const float fw = rowFooter ? footerRowW : footerColW;
        const float fh = footer.empty() ? 0
                         : rowFooter    ? footerH
                                        : footerH * float(footer.size()) + 24 * float(footer.size() - 1);
        const ml::Vector2 size{
            std::max(card.x * float(c) + gap * float(c - 1), fw),
            card.y * float(rows) + gap * float(rows - 1) + (footer.empty() ? 0 : gap + fh)};
        const float scale = std::min({1.0f, availW / size.x, availH / size.y});
        if (scale > bestScale * 1.02f) best = c, bestScale = scale, bestSize = size;
    }
    self->sizeDelta = bestSize;
    // The rectangle's centre sits in the middle of the room between the header and the footer.
    self->anchoredPosition = {0, (footerHeight - headerHeight) / 2};
    const int rows = (n + best - 1) / best;
    for (int i = 0; i < n; ++i) {
        if (!cards[size_t(i)]) continue;
        const int r = i / best, col = i % best;
        const int inRow = std::min(best, n - r * best);
        const float rowStart = -(card.x * float(inRow) + gap * float(inRow - 1)) / 2;
        ml::RectTransform* rt = cards[size_t(i)].Get();
        rt->anchorMin = rt->anchorMax = {0.5f, 1};
        rt->pivot = {0.5f, 0.5f};
        rt->anchoredPosition = {rowStart + card.x / 2 + (card.x + gap) * float(col),
                                -card.y / 2 - (card.y + gap) * float(r)};
    }
    const bool rowFooter = best == std::min(columns, n);
    float y = -(card.y * float(rows) + gap * float(rows - 1)) - gap;
    float x = -footerRowW / 2;
    for (const auto& f : footer) {
        if (!f) continue;
        ml::RectTransform* rt = f.Get();
        rt->anchorMin = rt->anchorMax = {0.5f, 1};
        rt->pivot = {0.5f, 0.5f};
        if (rowFooter) {
            rt->anchoredPosition = {x + rt->sizeDelta.x / 2, y - footerH / 2};
            x += rt->sizeDelta.x + gap;
        } else {
            rt->anchoredPosition = {0, y - rt->sizeDelta.y / 2};
            y -= rt->sizeDelta.y + 24;
        }
    }
}

}  // namespace GameScenes::kit
