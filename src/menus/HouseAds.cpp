#include "menus/HouseAds.h"

#include <cmath>
#include <iterator>

#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/UIFactory.h"
#include "playerdata/Tools.h"

namespace {

struct HouseAd {
    const char* headline;
    const char* body;
    const char* icon;
    ml::Color colour;
};

constexpr HouseAd kHouseAds[] = {
    {TR("Election Maps"),
     TR("Win the great elections of history, state by state"),
     "Images/Play",
     {0.62f, 0.16f, 0.22f, 1}},
    {TR("Map Editor"),
     TR("Paint your own maps and share them with the world"),
     "Images/Logo",
     {0.13f, 0.42f, 0.33f, 1}},
    {TR("AI Battles"),
     TR("Sit back and watch the armies fight for the counties"),
     "Images/Speed",
     {0.2f, 0.3f, 0.62f, 1}},
};

// What an advertisement object and its overlay share: the advertisement clears `owner` when it
// goes, so late events from the overlay find nobody.
template <class Ad>
struct Core {
    Ad* owner = nullptr;
    bool loaded = false;
    bool onScreen = false;
    // Weak: a waiting event holds its core, so a strong link back would keep both alive.
    std::weak_ptr<HouseAds::Queue> queue;
    void Post(std::function<void(Ad&)> event, const std::shared_ptr<Core>& self) {
        if (auto q = queue.lock())
            q->events.push_back([self, event = std::move(event)] {
                if (self->owner) event(*self->owner);
            });
    }
};

int nextAd = 0;

class HouseInterstitial : public ml::InterstitialAd {
public:
    explicit HouseInterstitial(const std::shared_ptr<HouseAds::Queue>& q)
        : core_(std::make_shared<Core<HouseInterstitial>>()) {
        core_->owner = this;
        core_->queue = q;
    }
    ~HouseInterstitial() override { core_->owner = nullptr; }
    HouseInterstitial(const HouseInterstitial&) = delete;
    HouseInterstitial& operator=(const HouseInterstitial&) = delete;

    void Load(const ml::AdRequest&) override {
        auto core = core_;
        core->Post(
            [core](HouseInterstitial& ad) {
                core->loaded = true;
                if (ad.onAdLoaded) ad.onAdLoaded();
            },
            core);
    }
    bool IsLoaded() const override { return core_->loaded; }
    void Show() override {
        if (!core_->loaded || core_->onScreen) return;
        core_->onScreen = true;
        core_->loaded = false;  // shown once
        auto core = core_;
        HouseAdScreen* screen = HouseAdScreen::Show(false, nextAd++);
        screen->onClose = [core] {
            core->onScreen = false;
            core->Post(
                [](HouseInterstitial& ad) {
                    if (ad.onAdClosed) ad.onAdClosed();
                },
                core);
        };
        core->Post(
            [](HouseInterstitial& ad) {
                if (ad.onAdOpening) ad.onAdOpening();
            },
            core);
    }

private:
    std::shared_ptr<Core<HouseInterstitial>> core_;
};

class HouseRewarded : public ml::RewardedAd {
public:
    explicit HouseRewarded(const std::shared_ptr<HouseAds::Queue>& q)
        : core_(std::make_shared<Core<HouseRewarded>>()) {
        core_->owner = this;
        core_->queue = q;
    }
    ~HouseRewarded() override { core_->owner = nullptr; }
    HouseRewarded(const HouseRewarded&) = delete;
    HouseRewarded& operator=(const HouseRewarded&) = delete;

    void Load(const ml::AdRequest&) override {
        auto core = core_;
        core->Post(
            [core](HouseRewarded& ad) {
                core->loaded = true;
                if (ad.onAdLoaded) ad.onAdLoaded();
            },
            core);
    }
    bool IsLoaded() const override { return core_->loaded; }
    void Show() override {
        auto core = core_;
        if (!core->loaded || core->onScreen) {
            core->Post(
                [](HouseRewarded& ad) {
                    if (ad.onAdFailedToShow) ad.onAdFailedToShow("the advertisement is not ready");
                },
                core);
            return;
        }
        core->onScreen = true;
        core->loaded = false;
        HouseAdScreen* screen = HouseAdScreen::Show(true, nextAd++);
        screen->onReward = [core] {
            core->Post(
                [](HouseRewarded& ad) {
                    if (ad.onUserEarnedReward) ad.onUserEarnedReward({HouseAds::kRewardAmount, "coins"});
                },
                core);
        };
        screen->onClose = [core] {
            core->onScreen = false;
            core->Post(
                [](HouseRewarded& ad) {
                    if (ad.onAdClosed) ad.onAdClosed();
                },
                core);
        };
        core->Post(
            [](HouseRewarded& ad) {
                if (ad.onAdOpening) ad.onAdOpening();
            },
            core);
    }

private:
    std::shared_ptr<Core<HouseRewarded>> core_;
};

}  // namespace

HouseAds::HouseAds() : queue_(std::make_shared<Queue>()) {}

void HouseAds::Initialize(std::function<void()> onComplete) {
    queue_->events.push_back(std::move(onComplete));
}

std::unique_ptr<ml::InterstitialAd> HouseAds::CreateInterstitial(const std::string&) {
    return std::make_unique<HouseInterstitial>(queue_);
}

std::unique_ptr<ml::RewardedAd> HouseAds::CreateRewarded(const std::string&) {
    return std::make_unique<HouseRewarded>(queue_);
}

void HouseAds::Poll() {
    // Events raised by these events wait for the next frame.
    std::vector<Event> due;
    due.swap(queue_->events);
    for (auto& e : due)
        if (e) e();
}

HouseAdScreen* HouseAdScreen::Show(bool rewarded, int which) {
    const HouseAd& ad = kHouseAds[static_cast<size_t>(which) % std::size(kHouseAds)];
    ml::Canvas* canvas = ml::ui::CreateCanvas("HouseAdCanvas", {1920, 1080}, 1000);
    ml::GameObject* root = canvas->gameObject();
    ml::DontDestroyOnLoad(root);
    root->SetActive(false);
    auto* screen = root->AddComponent<HouseAdScreen>();
    screen->rewarded = rewarded;
    ml::Transform* t = canvas->transform();

    // The whole screen, so that nothing below takes a press while the advertisement shows.
    ml::Image* back = ml::ui::CreateImage(t, "Backdrop", {0, 0}, ad.colour);
    ml::ui::Fill(back);
    back->raycastTarget = true;
    ml::Image* glow = ml::ui::CreateImage(t, "Glow", {1500, 1500}, {1, 1, 1, 0.07f}, 750);
    glow->raycastTarget = false;
    ml::ui::Place(glow, {0.5f, 0.5f}, {420, 80});
    ml::Image* icon = ml::ui::CreateImage(t, "Icon", {330, 330}, ml::Color::White());
    icon->sprite = ad.icon;
    icon->preserveAspect = true;
    icon->raycastTarget = false;
    ml::ui::Place(icon, {0.5f, 0.5f}, {0, 200});
    ml::Label* headline = ml::ui::CreateLabel(t, Tools::TranslateText(ad.headline), {1600, 160}, 120);
    headline->bold = true;
    headline->shrinkToFit = true;
    ml::ui::Place(headline, {0.5f, 0.5f}, {0, -60});
    ml::Label* body = ml::ui::CreateLabel(t, Tools::TranslateText(ad.body), {1500, 110}, 54,
                                          ml::TextAnchor::MiddleCenter, {1, 1, 1, 0.85f});
    body->shrinkToFit = true;
    ml::ui::Place(body, {0.5f, 0.5f}, {0, -200});
    ml::Image* tag = ml::ui::CreateImage(t, "Tag", {340, 60}, {0, 0, 0, 0.35f}, 30);
    ml::ui::Place(tag, {0, 1}, {30, -30});
    ml::Label* tagText =
        ml::ui::CreateLabel(tag->transform(), Tools::TranslateText("Advertisement"), {320, 60}, 30);
    tagText->shrinkToFit = true;

    ml::Button* close = ml::ui::CreateButton(t, "X", {110, 110}, ml::ui::ButtonStyle::Secondary);
    close->gameObject()->name = "CloseAd";
    ml::ui::Place(close, {1, 1}, {-30, -30});
    ml::Handle<HouseAdScreen> self(screen);
    close->onClick.AddListener([self] {
        if (self) self->Close();
    });
    screen->closeButton = close->gameObject();
    if (rewarded) {
        ml::Label* countdown = ml::ui::CreateLabel(t, "", {900, 90}, 50);
        countdown->bold = true;
        ml::ui::Place(countdown, {0.5f, 0}, {0, 70});
        screen->countdownText = countdown;
    } else {
        close->gameObject()->SetActive(false);
    }
    root->SetActive(true);
    return screen;
}

int HouseAdScreen::Count() {
    return static_cast<int>(std::size(kHouseAds));
}

void HouseAdScreen::Update() {
    shownFor += ml::Time::unscaledDeltaTime;
    if (rewarded) {
        const float left = HouseAds::kRewardedLength - shownFor;
        if (!paid && left <= 0) {
            paid = true;
            if (onReward) onReward();
        }
        if (ml::Label* l = countdownText.Get())
            l->text = paid ? Tools::TranslateText("Reward earned!")
                           : Tools::Format(Tools::TranslateText("Reward in {0} s"),
                                           {std::to_string(static_cast<int>(std::ceil(left)))});
    } else if (ml::GameObject* close = closeButton.Get();
               close && !close->activeSelf() && shownFor >= HouseAds::kInterstitialCloseDelay) {
        close->SetActive(true);
    }
}

void HouseAdScreen::Close() {
    if (onClose) onClose();
    onClose = nullptr;
    onReward = nullptr;
    ml::Destroy(gameObject());
}
