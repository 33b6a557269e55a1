#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <utility>

#include "menus/MenuManager.h"
#include "menus/ReviewDialog.h"
#include "platform/Log.h"
#include "platform/Notifications.h"
#include "platform/Review.h"
#include "platform/System.h"
#include "playerdata/MyPlayerPrefs.h"
#include "support/EngineFixture.h"
#include "support/ScopedPlayerPrefs.h"
#include "support/TempDataDir.h"

namespace {

struct ScriptedReview : ml::ReviewService {
    int requests = 0, launches = 0;
    std::string error;
    void RequestReviewFlow(std::function<void(const std::string&, const ml::ReviewInfo&)> done) override {
        ++requests;
        done(error, {"info"});
    }
    void LaunchReviewFlow(const ml::ReviewInfo& info, std::function<void(const std::string&)> done) override {
        if (info.token == "info") ++launches;
        done({});
    }
};

struct ScriptedNotifications : ml::NotificationService {
    std::vector<ml::NotificationChannel> channels;
    std::vector<std::pair<ml::Notification, std::string>> sent;
    std::string error;
    bool waiting = false;              // a send whose outcome is not known yet
    std::vector<std::string> arrived;  // failures the service has learnt of since
    std::vector<std::string> CollectFailures() override { return std::exchange(arrived, {}); }
    bool Waiting() const override { return waiting; }
    std::string RegisterChannel(const ml::NotificationChannel& c) override {
        channels.push_back(c);
        return {};
    }
    std::string Send(const ml::Notification& n, const std::string& channel) override {
        sent.emplace_back(n, channel);
        return error;
    }
};

}  // namespace

class MenuServicesTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ml::Engine::Get().RegisterScene(0, "Menu", [] {});
        ml::Engine::Get().RegisterScene(4, "Shop", [] {});
        auto r = std::make_unique<ScriptedReview>();
        review = r.get();
        ml::Review::SetService(std::move(r));
        auto n = std::make_unique<ScriptedNotifications>();
        notes = n.get();
        ml::Notifications::SetService(std::move(n));
        MyPlayerPrefs::SetInt("playedBefore", 1);
    }
    void TearDown() override {
        ml::Review::SetService(nullptr);
        ml::Notifications::SetService(nullptr);
        EngineTest::TearDown();
    }
    void EnterMenu() {
        ml::Engine::Get().LoadSceneNow(0);
        ml::GameObject::Create("Canvas")->AddComponent<MenuManager>();
        Step(1);
    }
    ScopedPlayerPrefs prefs;
    ScriptedReview* review = nullptr;
    ScriptedNotifications* notes = nullptr;
};

TEST_F(MenuServicesTest, ReviewIsAskedOnceAtTheFifthMatchStart) {
    struct Case {
        int reviewTime;
        int requests;
        int after;
    } cases[] = {{4, 0, 4}, {5, 1, 100}, {6, 0, 6}, {100, 0, 100}};
    for (auto c : cases) {
        review->requests = review->launches = 0;
        MyPlayerPrefs::SetInt("reviewTime", c.reviewTime);
        EnterMenu();
        EXPECT_EQ(review->requests, c.requests) << c.reviewTime;
        EXPECT_EQ(review->launches, c.requests) << c.reviewTime;
        EXPECT_EQ(MyPlayerPrefs::GetInt("reviewTime"), c.after);
        EnterMenu();
        EXPECT_EQ(review->requests, c.requests) << "never again";
    }
    EXPECT_EQ(MyPlayerPrefs::LoadData().intDict["reviewTime"], 100) << "saved before asking";
    // A failed request launches nothing and is not retried.
    review->requests = review->launches = 0;
    review->error = "no store";
    MyPlayerPrefs::SetInt("reviewTime", 5);
    EnterMenu();
    EnterMenu();
    EXPECT_EQ(review->requests, 1);
    EXPECT_EQ(review->launches, 0);
}

TEST_F(MenuServicesTest, ReminderScheduledOnceWhateverHappens) {
    EnterMenu();
    auto* menu = ml::GameObject::Find("Canvas")->GetComponent<MenuManager>();
    menu->ToScene(4);
    Step(1);
    EXPECT_EQ(ml::Engine::Get().ActiveSceneIndex(), 4);
    EnterMenu();
    ml::GameObject::Find("Canvas")->GetComponent<MenuManager>()->ToScene(4);
    ASSERT_EQ(notes->sent.size(), 1u);
    ASSERT_EQ(notes->channels.size(), 1u);
    EXPECT_EQ(notes->channels[0].id, "channel_id");
    EXPECT_EQ(notes->channels[0].name, "Default Channel");
    EXPECT_EQ(notes->channels[0].description, "Generic notifications");
    EXPECT_EQ(notes->channels[0].importance, 3);
    EXPECT_EQ(notes->sent[0].first.title, "Try some new maps!");
    EXPECT_EQ(notes->sent[0].first.text, "It's never too late for a quick game");
    EXPECT_EQ(notes->sent[0].first.dueInMinutes, 7000);
    EXPECT_EQ(notes->sent[0].second, "channel_id");
    EXPECT_EQ(MyPlayerPrefs::GetInt("scheduledNotification"), 1);
    EXPECT_EQ(MyPlayerPrefs::LoadData().intDict["scheduledNotification"], 1)
        << "saved, so the next launch does not schedule another";
}

// The scheduler's outcome arrives frames later, after the menu is gone; it is still logged.
TEST_F(MenuServicesTest, AReminderFailureLearntLaterIsAWarning) {
    notes->waiting = true;
    EnterMenu();
    ml::LogCapture log;
    ml::GameObject::Find("Canvas")->GetComponent<MenuManager>()->ToScene(4);
    Step(3);
    EXPECT_EQ(ml::Engine::Get().ActiveSceneIndex(), 4);
    EXPECT_FALSE(log.Contains("reminder not scheduled: systemd-run failed with status 1"));
    notes->arrived = {"systemd-run failed with status 1"};
    notes->waiting = false;
    Step(2);
    EXPECT_TRUE(log.Contains("reminder not scheduled: systemd-run failed with status 1"));
    EXPECT_EQ(ml::GameObject::Find("ReminderWatch"), nullptr) << "the watcher goes once nothing is pending";
}

TEST_F(MenuServicesTest, ReminderErrorIsAWarningAndTheSceneStillChanges) {
    notes->error = "reminders are unavailable";
    EnterMenu();
    ml::LogCapture log;
    ml::GameObject::Find("Canvas")->GetComponent<MenuManager>()->ToScene(4);
    Step(1);
    EXPECT_EQ(ml::Engine::Get().ActiveSceneIndex(), 4);
    bool warned = false;
    for (const auto& line : log.Lines())
        if (line.level == ml::Log::Level::Warning &&
            line.text.find("reminders are unavailable") != std::string::npos)
            warned = true;
    EXPECT_TRUE(warned);
}

namespace {

// Collects the service's failures until no send is pending (a few seconds at most).
std::vector<std::string> WaitForOutcome(ml::NotificationService& service) {
    std::vector<std::string> failures;
    for (int i = 0; i < 1000 && (service.Waiting() || failures.empty()); ++i) {
        for (auto& f : service.CollectFailures()) failures.push_back(f);
        if (!service.Waiting()) break;
        usleep(5000);
    }
    return failures;
}

void WriteScript(const std::string& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ASSERT_EQ(std::system(("chmod +x '" + path + "'").c_str()), 0);
}

}  // namespace

// The warning names the program that is missing.
TEST(DesktopNotifications, SaysWhichProgramIsMissing) {
    struct Case {
        bool scheduler, notifier;
        const char* says;
    } cases[] = {{false, false, "neither systemd-run nor notify-send"},
                 {true, false, "no notify-send"},
                 {false, true, "no systemd-run"}};
    for (auto c : cases) {
        TempDataDir dir;
        const std::string bin = dir.Path().string();
        if (c.scheduler) WriteScript(bin + "/systemd-run", "");
        if (c.notifier) WriteScript(bin + "/notify-send", "");
        const std::string error = ml::Notifications::CreateDesktopService(bin)->Send({"T", "X", 7000}, "c");
        EXPECT_NE(error.find(std::string("reminders are unavailable: ") + c.says + " on this system"),
                  std::string::npos)
            << error;
    }
}

// A slow user bus must not hold the frame: Send returns while the scheduler still runs, and its
// exit status is read on a later call.
TEST(DesktopNotifications, NeverWaitsForTheSchedulerAndCollectsItsStatusLater) {
    TempDataDir dir;
    const std::string bin = dir.Path().string();
    const std::string gate = bin + "/gate";
    WriteScript(bin + "/systemd-run", "i=0; while [ ! -e '" + gate +
                                          "' ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\nexit 3\n");
    WriteScript(bin + "/notify-send", "");
    auto service = ml::Notifications::CreateDesktopService(bin);
    EXPECT_EQ(service->Send({"Try some new maps!", "Text", 7000}, "channel_id"), "");
    EXPECT_TRUE(service->Waiting()) << "the scheduler is still running";
    EXPECT_TRUE(service->CollectFailures().empty());
    std::ofstream(gate) << "go";
    const std::vector<std::string> failures = WaitForOutcome(*service);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("systemd-run failed with status 3"), std::string::npos) << failures[0];
    EXPECT_FALSE(service->Waiting());
}

// The desktop facility hands the reminder to a timer of the user's service manager; here fake
// programs on the search path record what they were given.
TEST(DesktopNotifications, SchedulesThroughTheUserTimerOrSaysItCannot) {
    TempDataDir dir;
    const std::string bin = dir.Path().string();
    auto service = ml::Notifications::CreateDesktopService(bin);
    EXPECT_NE(service->Send({"Title", "Text", 7000}, "c").find("reminders are unavailable"),
              std::string::npos);

    const std::string record = bin + "/args.txt";
    {
        std::ofstream run(bin + "/systemd-run");
        run << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << record << "'\n";
        std::ofstream send(bin + "/notify-send");
        send << "#!/bin/sh\n";
    }
    std::string chmod = "chmod +x '" + bin + "/systemd-run' '" + bin + "/notify-send'";
    ASSERT_EQ(std::system(chmod.c_str()), 0);
    EXPECT_EQ(service->RegisterChannel({"channel_id", "Default Channel", "Generic notifications", 3}), "");
    EXPECT_EQ(
        service->Send({"Try some new maps!", "It's never too late; \"quoted\" $HOME", 7000}, "channel_id"),
        "");
    EXPECT_TRUE(WaitForOutcome(*service).empty());
    std::ifstream in(record);
    std::stringstream got;
    got << in.rdbuf();
    const std::string expected =
        "--user\n--collect\n--on-active=7000min\n--timer-property=AccuracySec=1min\n"
        "--description=Default Channel\n" +
        bin +
        "/notify-send\n--urgency=normal\n--category=channel_id\nTry some new maps!\n"
        "It's never too late; \"quoted\" $HOME\n";
    EXPECT_EQ(got.str(), expected) << "each text is one argument, never read by a shell";
}

TEST(DesktopReviewService, OnlyAnHttpsPageIsOffered) {
    struct Case {
        const char* url;
        bool offered;
    } cases[] = {{"", false},
                 {"https://example.org/rate", true},
                 {"http://example.org", false},
                 {"file:///etc/passwd", false},
                 {"https://a b", false}};
    for (auto c : cases) {
        unsetenv("MARCHLANDS_REVIEW_URL");
        DesktopReview review(c.url);
        std::string error = "not called";
        review.RequestReviewFlow([&](const std::string& e, const ml::ReviewInfo&) { error = e; });
        EXPECT_EQ(error.empty(), c.offered) << c.url;
    }
}

class ReviewDialogTest : public EngineTest {};

TEST_F(ReviewDialogTest, RateOpensThePageAndEndsTheFlow) {
    ml::System::Reset();
    DesktopReview review("https://example.org/rate");
    ml::ReviewInfo info;
    review.RequestReviewFlow([&](const std::string&, const ml::ReviewInfo& i) { info = i; });
    int done = 0;
    review.LaunchReviewFlow(info, [&](const std::string&) { ++done; });
    Step(1);
    auto* dialog = ml::GameObject::Find("ReviewCanvas")->GetComponent<ReviewDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->Rate();
    Step(1);
    EXPECT_EQ(done, 1);
    ASSERT_EQ(ml::System::OpenedURLs().size(), 1u);
    EXPECT_EQ(ml::System::OpenedURLs()[0], "https://example.org/rate");
    EXPECT_EQ(ml::GameObject::Find("ReviewCanvas"), nullptr);
    ml::System::Reset();
}

// With nothing on the system to open a page, the dialog says so and shows the address.
TEST_F(ReviewDialogTest, WithoutABrowserTheDialogShowsTheAddress) {
    ml::System::Reset();
    DesktopReview review("https://example.org/rate");
    review.canOpenPages = [] { return false; };
    int done = 0;
    review.LaunchReviewFlow({"https://example.org/rate"}, [&](const std::string&) { ++done; });
    Step(1);
    auto* dialog = ml::GameObject::Find("ReviewCanvas")->GetComponent<ReviewDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->addressText);
    EXPECT_TRUE(dialog->addressText->gameObject()->activeSelf());
    EXPECT_EQ(dialog->addressText->text, "https://example.org/rate");
    EXPECT_NE(dialog->askText->text.find("No web browser"), std::string::npos);
    EXPECT_FALSE(dialog->rateButton->activeSelf()) << "no button that cannot work";
    EXPECT_TRUE(ml::System::OpenedURLs().empty());
    dialog->NotNow();
    Step(1);
    EXPECT_EQ(done, 1);
    ml::System::Reset();
}

TEST(PageOpener, LooksForTheDesktopOpener) {
    TempDataDir dir;
    const std::string bin = dir.Path().string();
    EXPECT_FALSE(ml::Review::PageOpenerAvailable(bin));
    WriteScript(bin + "/xdg-open", "");
    EXPECT_TRUE(ml::Review::PageOpenerAvailable(bin));
}
