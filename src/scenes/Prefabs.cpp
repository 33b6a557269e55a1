#include "scenes/Prefabs.h"

#include "community/DownloadMapPopup.h"
#include "community/RecordPopup.h"
#include "community/RecordsPopup.h"
#include "community/UploadMapPopup.h"
#include "maps/MapData.h"
#include "match/Particle2D.h"
#include "match/PrefabManager.h"
#include "match/TutorialDragger.h"
#include "menus/AdvertisementPopup.h"
#include "menus/Popup.h"
#include "platform/Audio.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/Graphic.h"
#include "platform/Physics2D.h"
#include "platform/SpriteRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScaleToFit.h"
#include "platform/ui/UIFactory.h"
#include "playerdata/Tools.h"
#include "playerdata/Translator.h"
#include "scenes/SceneKit.h"
#include "simulation/MatchContext.h"
#include "simulation/MovingPopulation.h"

using namespace ml;

namespace {

// World-space canvases are laid out in canvas units of 1/100 world unit.
constexpr float kWorldCanvasScale = 0.01f;
// Drawing order on the map: units' discs, then their numbers, then the tiles' numbers.
constexpr int kUnitDiscOrder = 20;
constexpr int kUnitNumberOrder = 21;
constexpr int kPopulationDisplayOrder = 22;

GameObject* WorldCanvas(const std::string& name, Transform* parent, Vector2 size) {
    GameObject* g = parent ? GameObject::Create(name, parent) : Engine::Get().CreateTemplate(name);
    auto* canvas = g->AddComponent<Canvas>();
    canvas->renderMode = Canvas::RenderMode::WorldSpace;
    canvas->sortingOrder = 10;
    canvas->receivesPointer = false;  // map labels: presses go to the tiles below
    auto* rt = g->AddComponent<RectTransform>();
    rt->sizeDelta = size;
    g->transform().SetLocalScale({kWorldCanvasScale, kWorldCanvasScale, 1});
    return g;
}

GameObject* Child(const std::string& name, GameObject* parent, Vector2 anchorMin, Vector2 anchorMax,
                  Vector2 position = {}, Vector2 size = {}) {
    GameObject* g = GameObject::Create(name, &parent->transform());
    auto* rt = g->AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return g;
}

Label* AddLabel(GameObject* g, float size, bool bold, Color color) {
    auto* l = g->AddComponent<Label>();
    l->fontSize = size;
    l->bold = bold;
    l->color = color;
    l->wrap = false;
    l->shrinkToFit = true;
    return l;
}

// A rounded plate with the population in large type over the maximum in small type.
GameObject* BuildPopulationDisplay() {
    GameObject* root = WorldCanvas("PopulationDisplay", nullptr, {90, 60});
    // Over the units' badges (20 and 21): a tile's number must stay readable as units arrive.
    root->GetComponent<Canvas>()->sortingOrder = kPopulationDisplayOrder;
    GameObject* plate = Child("Plate", root, {0, 0}, {1, 1});
    auto* img = plate->AddComponent<Image>();
    img->color = {0.05f, 0.06f, 0.09f, 0.55f};
    img->cornerRadius = 14;
    img->raycastTarget = false;
    GameObject* pop = Child("Population", root, {0, 0.36f}, {1, 1}, {0, -2});
    AddLabel(pop, 34, true, Color::White());
    GameObject* max = Child("Maximum", root, {0, 0}, {1, 0.42f}, {0, 3});
    AddLabel(max, 15, false, {0.85f, 0.88f, 0.93f, 1});
    return root;
}

// A coloured disc with its population, a contact circle and the hit sound.
GameObject* BuildMovingPopulation() {
    GameObject* root = Engine::Get().CreateTemplate("MovingPopulation");
    auto* unit = root->AddComponent<MovingPopulation>();
    auto* disc = root->AddComponent<CircleSprite>();
    disc->radius = 0.2f;
    disc->outlineColor = {0.05f, 0.05f, 0.08f, 0.9f};
    disc->outlineWidth = 0.03f;
    disc->sortingOrder = kUnitDiscOrder;
    root->AddComponent<CircleCollider2D>()->SetRadius(0.2f);
    auto* sound = root->AddComponent<AudioSource>();
    sound->clip = AudioClip::Load("hit");
    sound->volume = 0.6f;
    sound->pitch = 1.f;
    GameObject* label = WorldCanvas("Label", &root->transform(), {40, 40});
    label->GetComponent<Canvas>()->sortingOrder = kUnitNumberOrder;
    GameObject* text = Child("Text", label, {0, 0}, {1, 1});
    Label* l = AddLabel(text, 22, true, {0.06f, 0.06f, 0.08f, 1});
    unit->circleDisplay = disc;
    unit->popText = l;
    return root;
}

// A centred panel with a title, a button caption and a button; the popup's texts are the title
// and the caption.
GameObject* BuildGameOverPopup() {
    GameObject* root = Engine::Get().CreateTemplate("GameOverPopup");
    root->AddComponent<RectTransform>()->Stretch();
    auto* shade = root->AddComponent<Image>();
    shade->color = {0, 0, 0, 0.55f};
    GameObject* panel = Child("Panel", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {720, 470});
    panel->AddComponent<ScaleToFit>()->SetMargins(16, 16, 16, 16);
    auto* bg = panel->AddComponent<Image>();
    bg->color = {0.12f, 0.14f, 0.19f, 0.97f};
    bg->cornerRadius = 28;
    GameObject* title = Child("Title", panel, {0, 0.5f}, {1, 1}, {0, -20}, {-60, -40});
    AddLabel(title, 72, true, Color::White());
    GameObject* button = Child("Button", panel, {0.5f, 0}, {0.5f, 0}, {90, 110}, {380, 110});
    auto* bimg = button->AddComponent<Image>();
    bimg->color = {0.2f, 0.62f, 0.98f, 1};
    bimg->cornerRadius = 24;
    GameObject* caption = Child("Caption", button, {0, 0}, {1, 1});
    Label* cap = AddLabel(caption, 44, true, Color::White());
    cap->raycastTarget = false;
    // The coins a win paid, under the title: shown by the match only when it paid some.
    GameObject* coins = Child("Coins", panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -10}, {300, 70});
    GameObject* coinIcon = Child("Icon", coins, {0, 0.5f}, {0, 0.5f}, {40, 0}, {64, 64});
    auto* coinImage = coinIcon->AddComponent<Image>();
    coinImage->sprite = "Images/Coin";
    coinImage->raycastTarget = false;
    GameObject* amount = Child("Amount", coins, {0, 0}, {1, 1}, {50, 0}, {-100, 0});
    Label* coinText = AddLabel(amount, 52, true, {1, 0.86f, 0.35f, 1});
    coinText->alignment = TextAnchor::MiddleLeft;
    coinText->raycastTarget = false;
    coins->SetActive(false);
    // What turned a lost match, in the same place: a win shows its coins there instead.
    GameObject* reason = Child("Reason", panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -10}, {660, 70});
    Label* reasonText = AddLabel(reason, 34, false, {0.85f, 0.88f, 0.94f, 1});
    reasonText->wrap = true;
    reasonText->shrinkToFit = true;
    reasonText->raycastTarget = false;
    reason->SetActive(false);
    // A win that was the map's fastest says so between the title and the coins.
    GameObject* best = Child("NewBest", panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 45}, {660, 48});
    Label* bestText = AddLabel(best, 36, true, {1, 0.84f, 0.3f, 1});
    bestText->shrinkToFit = true;
    bestText->raycastTarget = false;
    best->SetActive(false);
    // Above the bottom row once the server is known to take records (the panel grows for it).
    GameObject* record = Child("RecordButton", panel, {0.5f, 0}, {0.5f, 0}, {0, 230}, {520, 96});
    auto* recordImage = record->AddComponent<Image>();
    recordImage->color = {0.22f, 0.25f, 0.32f, 1};
    recordImage->cornerRadius = 24;
    GameObject* recordCaption = Child("Caption", record, {0, 0}, {1, 1}, {0, 0}, {-40, 0});
    Label* recordText = AddLabel(recordCaption, 38, true, {1, 0.86f, 0.35f, 1});
    recordText->text = TR("Send record");
    recordText->shrinkToFit = true;
    recordText->raycastTarget = false;
    recordCaption->AddComponent<Translator>();
    auto* recordPress = record->AddComponent<Button>();
    recordPress->targetGraphic = recordImage;
    GameScenes::kit::AddFeedback(recordPress);
    record->SetActive(false);
    auto* popup = root->AddComponent<GameOverPopup>();
    popup->recordButton = recordPress;
    popup->texts = {title->GetComponent<Label>(), cap, coinText, reasonText, bestText};
    auto* press = button->AddComponent<Button>();
    press->targetGraphic = bimg;
    // The handle in the listener is remapped to the copy's popup when the template is cloned.
    GameScenes::kit::AddFeedback(press);
    Handle<GameOverPopup> self(popup);
    press->onClick.AddListener([self] {
        if (self) self->GoNextLevel();
    });
    // Back to the main menu, through the advertising gate as every exit after a match.
    GameObject* home = Child("MenuButton", panel, {0.5f, 0}, {0.5f, 0}, {-200, 110}, {140, 110});
    auto* homeImage = home->AddComponent<Image>();
    homeImage->color = {0.22f, 0.25f, 0.32f, 1};
    homeImage->cornerRadius = 24;
    GameObject* homeIcon = Child("Icon", home, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {72, 72});
    auto* icon = homeIcon->AddComponent<Image>();
    icon->sprite = "Images/Home";
    icon->raycastTarget = false;
    auto* homeButton = home->AddComponent<Button>();
    homeButton->targetGraphic = homeImage;
    GameScenes::kit::AddFeedback(homeButton);
    homeButton->onClick.AddListener([self] {
        if (self) self->ToSceneWithAds(0);
    });
    return root;
}

// A dimmed backdrop that takes every press and a centred panel; returns the panel.
GameObject* PopupFrame(GameObject* root, Vector2 size) {
    root->AddComponent<RectTransform>()->Stretch();
    auto* shade = root->AddComponent<Image>();
    shade->color = {0, 0, 0, 0.55f};
    GameObject* panel = Child("Panel", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, size);
    auto* bg = panel->AddComponent<Image>();
    bg->color = {0.12f, 0.14f, 0.19f, 0.97f};
    bg->cornerRadius = 28;
    return panel;
}

// A button of a popup template; its listener is bound by the caller.
Button* PopupButton(GameObject* panel, const std::string& name, const std::string& caption, Vector2 anchor,
                    Vector2 position, Vector2 size, Color color) {
    GameObject* button = Child(name, panel, anchor, anchor, position, size);
    auto* img = button->AddComponent<Image>();
    img->color = color;
    img->cornerRadius = 24;
    GameObject* text = Child("Caption", button, {0, 0}, {1, 1});
    Label* cap = AddLabel(text, 40, true, Color::White());
    cap->text = caption;
    cap->raycastTarget = false;
    text->AddComponent<Translator>();
    auto* press = button->AddComponent<Button>();
    press->targetGraphic = img;
    GameScenes::kit::AddFeedback(press);
    return press;
}

// A coin and a number side by side about `at` of the panel, a quarter of the text's size apart.
Label* CoinLine(GameObject* panel, Vector2 at, float fontSize) {
    constexpr float kNumberStart = -40;  // the number's left edge from `at`
    constexpr float kNumberWidth = 300;
    const float coinSize = fontSize * 1.4f;
    const float gap = fontSize * 0.25f;
    GameObject* coin = Child("Coin", panel, {0.5f, 0.5f}, {0.5f, 0.5f},
                             {at.x + kNumberStart - gap - coinSize / 2, at.y}, {coinSize, coinSize});
    auto* icon = coin->AddComponent<Image>();
    icon->sprite = "Images/Coin";
    icon->raycastTarget = false;
    GameObject* number =
        Child("Amount", panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {at.x + kNumberStart + kNumberWidth / 2, at.y},
              {kNumberWidth, fontSize * 1.5f});
    Label* l = AddLabel(number, fontSize, true, Color::White());
    l->alignment = TextAnchor::MiddleLeft;
    return l;
}

// The offer of a rewarded advertisement: the coin range, TR("Watch") and a close button.
GameObject* BuildAdvertisementPopup() {
    GameObject* root = Engine::Get().CreateTemplate("AdvertisementPopup");
    GameObject* panel = PopupFrame(root, {820, 520});
    GameObject* title = Child("Title", panel, {0, 1}, {1, 1}, {0, -80}, {-60, 100});
    AddLabel(title, 56, true, Color::White())->text = TR("Watch an ad for coins");
    title->AddComponent<Translator>();
    Label* range = CoinLine(panel, {0, 30}, 64);
    // Said when an advertisement was closed before it paid.
    GameObject* note = Child("Note", panel, {0, 0.5f}, {1, 0.5f}, {0, -60}, {-80, 70});
    Label* noteLabel = AddLabel(note, 30, false, {1, 0.86f, 0.35f, 1});
    noteLabel->wrap = true;
    noteLabel->shrinkToFit = true;
    auto* popup = root->AddComponent<AdvertisementPopup>();
    popup->rewardText = range;
    popup->noteText = noteLabel;
    popup->texts = {title->GetComponent<Label>(), range};
    Handle<AdvertisementPopup> self(popup);
    Button* watch = PopupButton(panel, "WatchButton", TR("Watch"), {0.5f, 0}, {110, 100}, {380, 110},
                                {0.2f, 0.62f, 0.98f, 1});
    watch->onClick.AddListener([self] {
        if (self) self->WatchAd();
    });
    Button* close = PopupButton(panel, "CloseButton", TR("Close"), {0.5f, 0}, {-200, 100}, {200, 110},
                                {0.22f, 0.25f, 0.32f, 1});
    close->onClick.AddListener([self] {
        if (self) self->Dismiss();
    });
    return root;
}

// What a watched advertisement paid: text 0 is the amount.
GameObject* BuildRewardPopup() {
    GameObject* root = Engine::Get().CreateTemplate("RewardPopup");
    GameObject* panel = PopupFrame(root, {720, 460});
    GameObject* title = Child("Title", panel, {0, 1}, {1, 1}, {0, -80}, {-60, 100});
    AddLabel(title, 60, true, Color::White())->text = TR("You earned");
    title->AddComponent<Translator>();
    Label* amount = CoinLine(panel, {0, 20}, 72);
    auto* popup = root->AddComponent<Popup>();
    popup->texts = {amount, title->GetComponent<Label>()};
    Handle<Popup> self(popup);
    Button* ok =
        PopupButton(panel, "OkButton", TR("OK"), {0.5f, 0}, {0, 90}, {300, 110}, {0.2f, 0.62f, 0.98f, 1});
    ok->onClick.AddListener([self] {
        if (self) self->Dismiss();
    });
    return root;
}

// A spark: a small disc that flies, slows and fades (scaled by whoever spawns it).
GameObject* BuildParticle() {
    GameObject* root = Engine::Get().CreateTemplate("Particle");
    auto* disc = root->AddComponent<CircleSprite>();
    disc->radius = 0.5f;
    disc->sortingOrder = 30;
    root->AddComponent<Particle2D>();
    return root;
}

GameObject* BuildPerkTriggerEffect(GameObject* particle) {
    GameObject* root = Engine::Get().CreateTemplate("PerkTriggerEffect");
    auto* e = root->AddComponent<PerkEffect>();
    e->particlePrefab = particle;
    e->particleAmount = 24;
    e->spawnRadius = 0.45f;
    e->spawnWidth = 1.0f;
    e->spawnHeight = 0.6f;
    return root;
}

GameObject* BuildBombExplosion(GameObject* particle) {
    GameObject* root = Engine::Get().CreateTemplate("BombExplosion");
    auto* e = root->AddComponent<Explosion>();
    e->particlePrefab = particle;
    e->particleAmount = 40;
    e->explosionRadius = 0.9f;
    auto* sound = root->AddComponent<AudioSource>();
    sound->clip = AudioClip::Load("explosion");
    sound->volume = 0.9f;
    return root;
}

// The tutorial hand: the fingertip of the picture sits on the object's position.
GameObject* BuildTutorialDragger() {
    GameObject* root = Engine::Get().CreateTemplate("TutorialDragger");
    root->AddComponent<TutorialDragger>();
    GameObject* picture = GameObject::Create("Hand", &root->transform());
    constexpr float kSize = 1.3f;
    constexpr Vector2 kFingertip{0.3f, 0.15f};  // fraction of the picture from its top-left corner
    picture->transform().SetLocalPosition({(0.5f - kFingertip.x) * kSize, (kFingertip.y - 0.5f) * kSize, -3});
    auto* sprite = picture->AddComponent<ImageSprite>();
    sprite->image = "Images/Hand";
    sprite->size = {kSize, kSize};
    sprite->sortingOrder = 60;
    return root;
}

// The round close button in a popup's top right corner; its listener is bound by the caller.
Button* CornerCloseButton(GameObject* panel) {
    GameObject* close = Child("CloseButton", panel, {1, 1}, {1, 1}, {-60, -60}, {90, 90});
    auto* image = close->AddComponent<Image>();
    image->color = {0.22f, 0.25f, 0.32f, 1};
    image->cornerRadius = 45;
    GameObject* caption = Child("Caption", close, {0, 0}, {1, 1});
    Label* cross = AddLabel(caption, 44, true, Color::White());
    cross->text = "×";
    cross->raycastTarget = false;
    auto* button = close->AddComponent<Button>();
    button->targetGraphic = image;
    GameScenes::kit::AddFeedback(button);
    return button;
}

Label* CaptionOf(Button* b) {
    return b->gameObject()->GetComponentInChildren<Label>(true);
}

// The community browser's popup for one map: its name and author, the description (later the
// team the player commands), a status line, the download button (later "Start Game") and a close
// button. The name and author labels are filled from the popup's fields when it starts.
GameObject* BuildDownloadPopup() {
    GameObject* root = Engine::Get().CreateTemplate("DownloadMapPopup");
    GameObject* panel = PopupFrame(root, {900, 620});
    GameObject* title = Child("Title", panel, {0, 1}, {1, 1}, {0, -80}, {-80, 110});
    Label* titleLabel = AddLabel(title, 52, true, Color::White());
    titleLabel->wrap = true;
    GameObject* description = Child("Description", panel, {0, 0.5f}, {1, 0.5f}, {0, 50}, {-100, 200});
    Label* descriptionLabel = AddLabel(description, 32, false, {0.85f, 0.88f, 0.93f, 1});
    descriptionLabel->wrap = true;
    GameObject* status = Child("Status", panel, {0, 0}, {1, 0}, {0, 190}, {-100, 60});
    Label* statusLabel = AddLabel(status, 34, false, {0.65f, 0.8f, 1, 1});
    Button* download = PopupButton(panel, "DownloadButton", TR("Download"), {0.5f, 0}, {140, 90}, {420, 110},
                                   {0.2f, 0.62f, 0.98f, 1});
    CaptionOf(download)->fontSize = 44;
    CaptionOf(download)->shrinkToFit = true;
    Button* records = PopupButton(panel, "RecordsButton", TR("Records"), {0.5f, 0}, {-250, 90}, {300, 110},
                                  {0.22f, 0.25f, 0.32f, 1});
    CaptionOf(records)->shrinkToFit = true;
    Button* close = CornerCloseButton(panel);

    auto* popup = root->AddComponent<DownloadMapPopup>();
    popup->texts = {titleLabel};
    popup->descriptionText = descriptionLabel;
    popup->downloadText = statusLabel;
    popup->downloadButton = download;
    popup->recordsButton = records;
    Handle<DownloadMapPopup> self(popup);
    records->onClick.AddListener([self] {
        if (self) self->ShowRecords();
    });
    download->onClick.AddListener([self] {
        if (self) self->DownloadMap();
    });
    close->onClick.AddListener([self] {
        if (self) self->Dismiss();
    });
    return root;
}

// The news message: the text in a card, a button that opens its link and a close button.
GameObject* BuildMessagePopup() {
    GameObject* root = Engine::Get().CreateTemplate("MessagePopup");
    GameObject* panel = PopupFrame(root, {1000, 640});
    GameObject* content = Child("Content", panel, {0, 0}, {1, 1}, {0, 60}, {-100, -260});
    Label* text = AddLabel(content, 36, false, Color::White());
    text->wrap = true;
    Button* link = PopupButton(panel, "LinkButton", TR("Open Link"), {0.5f, 0}, {0, 90}, {420, 110},
                               {0.2f, 0.62f, 0.98f, 1});
    Button* close = CornerCloseButton(panel);

    auto* popup = root->AddComponent<MessagePopup>();
    popup->contentText = text;
    popup->linkButton = link->gameObject();
    Handle<MessagePopup> self(popup);
    link->onClick.AddListener([self] {
        if (self) self->GoToLink();
    });
    close->onClick.AddListener([self] {
        if (self) self->Dismiss();
    });
    return root;
}

// The top of a popup that sends something under an author name: the translated title, one
// line under it naming what is sent, the author field and the status line over the buttons.
struct AuthorForm {
    Label* title;
    Label* line;
    InputField* author;
    Label* status;
};

AuthorForm BuildAuthorForm(GameObject* panel, const std::string& title, float titleInset) {
    AuthorForm f{};
    GameObject* top = Child("Title", panel, {0, 1}, {1, 1}, {0, -70}, {-titleInset, 90});
    f.title = AddLabel(top, 56, true, Color::White());
    f.title->text = title;
    top->AddComponent<Translator>();
    GameObject* line = Child("Line", panel, {0, 1}, {1, 1}, {0, -140}, {-120, 56});
    f.line = AddLabel(line, 34, false, {0.85f, 0.88f, 0.93f, 1});
    f.author = ui::CreateInputField(&panel->transform(), Tools::TranslateText("Author"), {640, 96});
    f.author->characterLimit = MapData::kMaxAuthorLength;
    ui::Place(f.author, {0.5f, 1}, {0, -225});
    GameObject* status = Child("Status", panel, {0, 0}, {1, 0}, {0, 220}, {-100, 90});
    f.status = AddLabel(status, 32, false, {0.65f, 0.8f, 1, 1});
    f.status->wrap = true;
    return f;
}

// The editor screen's popup for sending a player map: the author field, a status line, the upload
// button with the price beside its caption, and cancel.
GameObject* BuildUploadPopup() {
    GameObject* root = Engine::Get().CreateTemplate("UploadMapPopup");
    GameObject* panel = PopupFrame(root, {900, 600});
    const AuthorForm form = BuildAuthorForm(panel, TR("Upload"), 80);
    Label* nameLabel = form.line;
    InputField* author = form.author;
    Label* statusLabel = form.status;

    Button* upload = PopupButton(panel, "UploadButton", TR("Upload"), {0.5f, 0}, {200, 90}, {360, 110},
                                 {0.2f, 0.62f, 0.98f, 1});
    // The caption keeps to the left of the price marker.
    ui::RectOf(CaptionOf(upload))->sizeDelta = {-140, 0};
    ui::RectOf(CaptionOf(upload))->anchoredPosition = {-70, 0};
    // Child 1: the price marker, a coin and "10", removed once the map is accepted.
    GameObject* price = Child("Price", upload->gameObject(), {1, 0.5f}, {1, 0.5f}, {-70, 0}, {120, 80});
    GameObject* coin = Child("Coin", price, {0, 0.5f}, {0, 0.5f}, {24, 0}, {48, 48});
    auto* coinImage = coin->AddComponent<Image>();
    coinImage->sprite = "Images/Coin";
    coinImage->raycastTarget = false;
    GameObject* amount = Child("Amount", price, {1, 0.5f}, {1, 0.5f}, {-28, 0}, {60, 60});
    Label* amountLabel = AddLabel(amount, 36, true, Color::White());
    amountLabel->text = std::to_string(UploadMapPopup::kPrice);
    amountLabel->raycastTarget = false;
    Button* cancel = PopupButton(panel, "CancelButton", TR("Cancel"), {0.5f, 0}, {-200, 90}, {360, 110},
                                 {0.22f, 0.25f, 0.32f, 1});

    auto* popup = root->AddComponent<UploadMapPopup>();
    popup->uploadText = statusLabel;
    popup->mapNameText = nameLabel;
    popup->uploadButton = upload;
    popup->cancelButton = cancel;
    popup->authorNameInput = author;
    Handle<UploadMapPopup> self(popup);
    upload->onClick.AddListener([self] {
        if (self) self->UploadMap();
    });
    cancel->onClick.AddListener([self] {
        if (self) self->Dismiss();
    });
    return root;
}

// Sending a won match as a record: the title, the map and its time, the author field, a status
// line, the send button (later "Records") and a close button.
GameObject* BuildRecordPopup() {
    GameObject* root = Engine::Get().CreateTemplate("RecordPopup");
    GameObject* panel = PopupFrame(root, {900, 600});
    panel->AddComponent<ScaleToFit>()->SetMargins(16, 16, 16, 16);
    // The title keeps clear of the corner's close button.
    const AuthorForm form = BuildAuthorForm(panel, TR("Send record"), 200);
    Button* send = PopupButton(panel, "SendButton", TR("Send record"), {0.5f, 0}, {0, 90}, {440, 110},
                               {0.2f, 0.62f, 0.98f, 1});
    CaptionOf(send)->shrinkToFit = true;
    Button* close = CornerCloseButton(panel);

    auto* popup = root->AddComponent<RecordPopup>();
    popup->texts = {form.title};
    popup->detailsText = form.line;
    popup->statusText = form.status;
    popup->authorNameInput = form.author;
    popup->sendButton = send;
    Handle<RecordPopup> self(popup);
    send->onClick.AddListener([self] {
        if (self) self->Send();
    });
    close->onClick.AddListener([self] {
        if (self) self->Dismiss();
    });
    return root;
}

// A map's records: the title and the map, up to ten rows of place, author and time, the
// player's own place under them, the status line over the rows and a close button.
GameObject* BuildRecordsPopup() {
    constexpr float kRowHeight = 54;
    constexpr float kFirstRow = -215;
    GameObject* root = Engine::Get().CreateTemplate("RecordsPopup");
    GameObject* panel = PopupFrame(root, {960, 880});
    panel->AddComponent<ScaleToFit>()->SetMargins(16, 16, 16, 16);
    GameObject* title = Child("Title", panel, {0, 1}, {1, 1}, {0, -70}, {-220, 90});
    Label* titleLabel = AddLabel(title, 56, true, Color::White());
    titleLabel->shrinkToFit = true;
    GameObject* map = Child("Map", panel, {0, 1}, {1, 1}, {0, -140}, {-120, 52});
    Label* mapLabel = AddLabel(map, 34, false, {0.85f, 0.88f, 0.93f, 1});
    mapLabel->wrap = false;
    mapLabel->shrinkToFit = false;  // cut to one line by the popup

    auto* popup = root->AddComponent<RecordsPopup>();
    for (size_t i = 0; i < MapServer::kTopRecords; ++i) {
        const float y = kFirstRow - static_cast<float>(i) * kRowHeight;
        GameObject* row =
            Child("Record" + std::to_string(i), panel, {0, 1}, {1, 1}, {0, y}, {-100, kRowHeight - 4});
        auto* shade = row->AddComponent<Image>();
        shade->color = {1, 1, 1, i % 2 == 0 ? 0.05f : 0.f};
        shade->cornerRadius = 12;
        shade->raycastTarget = false;
        GameObject* rank = Child("Rank", row, {0, 0}, {0, 1}, {70, 0}, {90, 0});
        Label* rankLabel = AddLabel(rank, 32, true, i < 3 ? Color{1, 0.84f, 0.3f, 1} : Color::White());
        rankLabel->alignment = TextAnchor::MiddleRight;
        GameObject* who = Child("Author", row, {0, 0}, {1, 1}, {-10, 0}, {-400, 0});
        Label* whoLabel = AddLabel(who, 32, false, Color::White());
        whoLabel->alignment = TextAnchor::MiddleLeft;
        whoLabel->wrap = false;
        whoLabel->shrinkToFit = false;  // one size for every name; a long one is cut
        GameObject* time = Child("Time", row, {1, 0}, {1, 1}, {-120, 0}, {200, 0});
        Label* timeLabel = AddLabel(time, 32, true, {0.85f, 0.88f, 0.93f, 1});
        timeLabel->alignment = TextAnchor::MiddleRight;
        popup->rows.push_back({Handle<GameObject>(row), rankLabel, whoLabel, timeLabel});
    }
    GameObject* own = Child("Own", panel, {0, 0}, {1, 0}, {0, 70}, {-100, 60});
    Label* ownLabel = AddLabel(own, 34, true, {1, 0.86f, 0.35f, 1});
    ownLabel->wrap = false;
    ownLabel->shrinkToFit = true;
    GameObject* status = Child("Status", panel, {0, 0.5f}, {1, 0.5f}, {0, 40}, {-120, 120});
    Label* statusLabel = AddLabel(status, 36, false, {0.65f, 0.8f, 1, 1});
    statusLabel->wrap = true;
    statusLabel->shrinkToFit = true;
    Button* close = CornerCloseButton(panel);

    popup->texts = {titleLabel};
    popup->mapText = mapLabel;
    popup->ownText = ownLabel;
    popup->statusText = statusLabel;
    Handle<RecordsPopup> self(popup);
    close->onClick.AddListener([self] {
        if (self) self->Dismiss();
    });
    return root;
}

}  // namespace

void BuildPrefabs(PrefabManager& prefabs) {
    prefabs.tilePopulationDisplay = BuildPopulationDisplay();
    prefabs.movingPopulation = BuildMovingPopulation();
    prefabs.gameOverPopup = BuildGameOverPopup();
    GameObject* particle = BuildParticle();
    prefabs.perkTriggerEffect = BuildPerkTriggerEffect(particle);
    prefabs.bombExplosion = BuildBombExplosion(particle);
    prefabs.tutorialDragger = BuildTutorialDragger();
    prefabs.showAdPopup = BuildAdvertisementPopup();
    prefabs.showRewardPopup = BuildRewardPopup();
    prefabs.downloadMapUI = BuildDownloadPopup();
    prefabs.messagesPopup = BuildMessagePopup();
    prefabs.uploadMapUI = BuildUploadPopup();
    prefabs.recordPopup = BuildRecordPopup();
    prefabs.recordsPopup = BuildRecordsPopup();
    SimulationTemplates::Set(prefabs.tilePopulationDisplay.Get(), prefabs.movingPopulation.Get());
}
