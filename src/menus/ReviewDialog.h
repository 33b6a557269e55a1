#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Component.h"
#include "platform/Graphic.h"
#include "platform/Review.h"

namespace ml {
class Button;
}

// The desktop game's review service: a small "rate the game" dialog of our own whose button
// opens the store or project page named by the setting MARCHLANDS_REVIEW_URL. With no page set
// (or one that is not a web address) the flow request fails and nothing is shown.
class DesktopReview : public ml::ReviewService {
public:
    // The page from the environment, else `fallbackUrl`.
    explicit DesktopReview(std::string fallbackUrl = {});
    // Whether a page can be opened; the dialog shows the address instead when not.
    std::function<bool()> canOpenPages = [] { return ml::Review::PageOpenerAvailable(); };
    void RequestReviewFlow(
        std::function<void(const std::string& error, const ml::ReviewInfo& info)> done) override;
    void LaunchReviewFlow(const ml::ReviewInfo& info,
                          std::function<void(const std::string& error)> done) override;

    // Whether a page address may be opened: https only.
    static bool IsWebPage(const std::string& url);

private:
    std::string url_;
};

// The dialog on screen; its buttons open the page or dismiss it, and either ends the flow. Where
// no page can be opened it says so and shows the address to type in elsewhere.
class ReviewDialog : public ml::ComponentT<ReviewDialog> {
public:
    std::string url;
    std::function<void(const std::string&)> onDone;
    ml::Handle<ml::Label> askText;
    ml::Handle<ml::Label> addressText;
    ml::Handle<ml::GameObject> rateButton;
    ml::Handle<ml::Button> closeButton;
    ml::Handle<ml::Label> closeCaption;

    std::string TypeName() const override { return "ReviewDialog"; }
    void Rate();
    void NotNow();
    // Turns the dialog into the note that no browser can be opened, with the address.
    void ShowAddress();
    // Builds the dialog over the current scene; `canOpen` false shows the address at once.
    static ReviewDialog* Show(const std::string& url, std::function<void(const std::string&)> done,
                              bool canOpen = true);

private:
    void Finish();
};
