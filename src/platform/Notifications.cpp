#include "platform/Notifications.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/ChildProcess.h"
#include "platform/Log.h"

namespace ml::Notifications {
namespace {

class DesktopService : public NotificationService {
public:
    explicit DesktopService(std::string searchPath) : searchPath_(std::move(searchPath)) {}

    std::string RegisterChannel(const NotificationChannel& channel) override {
        channel_ = channel;
        return {};
    }

    std::string Send(const Notification& n, const std::string& channelId) override {
        const std::string scheduler = FindProgram("systemd-run", searchPath_);
        const std::string notifier = FindProgram("notify-send", searchPath_);
        if (scheduler.empty() || notifier.empty()) {
            const char* missing = scheduler.empty() && notifier.empty()
                                      ? "neither systemd-run nor notify-send"
                                  : scheduler.empty() ? "no systemd-run"
                                                      : "no notify-send";
            return std::string("reminders are unavailable: ") + missing + " on this system";
        }
        const long minutes = std::lround(std::max(1.0, n.dueInMinutes));
        const std::string urgency = channel_.importance >= 4   ? "critical"
                                    : channel_.importance <= 2 ? "low"
                                                               : "normal";
        auto child = std::make_unique<ChildProcess>(std::vector<std::string>{
            scheduler, "--user", "--collect", "--on-active=" + std::to_string(minutes) + "min",
            "--timer-property=AccuracySec=1min", "--description=" + channel_.name, notifier,
            "--urgency=" + urgency, "--category=" + (channelId.empty() ? std::string("default") : channelId),
            n.title, n.text});
        // Only a program that could not start at all is known at once.
        if (child->Poll() && !child->Failure().empty())
            return "reminders are unavailable: " + child->Failure();
        running_.push_back(std::move(child));
        return {};
    }

    std::vector<std::string> CollectFailures() override {
        std::vector<std::string> failures;
        std::erase_if(running_, [&failures](const std::unique_ptr<ChildProcess>& child) {
            if (!child->Poll()) return false;
            if (!child->Failure().empty())
                failures.push_back("reminders are unavailable: " + child->Failure());
            return true;
        });
        return failures;
    }

    bool Waiting() const override { return !running_.empty(); }

private:
    std::string searchPath_;
    NotificationChannel channel_;
    std::vector<std::unique_ptr<ChildProcess>> running_;
};

std::unique_ptr<NotificationService>& Installed() {
    static std::unique_ptr<NotificationService> service;
    return service;
}

}  // namespace

std::unique_ptr<NotificationService> CreateDesktopService(std::string searchPath) {
    return std::make_unique<DesktopService>(std::move(searchPath));
}

// Without an installed service reminders are only logged (headless runs, tests).
class LogOnlyService : public NotificationService {
public:
    std::string RegisterChannel(const NotificationChannel&) override { return {}; }
    std::string Send(const Notification& n, const std::string&) override {
        Log::Info("reminder not sent (no notification service): " + n.title);
        return {};
    }
};

NotificationService& Service() {
    auto& s = Installed();
    if (!s) s = std::make_unique<LogOnlyService>();
    return *s;
}

std::unique_ptr<NotificationService> CreateDesktopService() {
    const char* path = std::getenv("PATH");
    return CreateDesktopService(path ? path : "/usr/bin:/bin");
}

void SetService(std::unique_ptr<NotificationService> service) {
    Installed() = std::move(service);
}

}  // namespace ml::Notifications
