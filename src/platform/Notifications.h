#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ml {

// The local notification service: channels, and notifications due at a later time that the
// system shows even while the app is closed.
struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    int importance = 3;  // the platform's default level
};

struct Notification {
    std::string title;
    std::string text;
    double dueInMinutes = 0;  // from the moment it is sent; shown once
};

class NotificationService {
public:
    virtual ~NotificationService() = default;
    // Each returns an empty text on success, else what went wrong. Send never waits: a failure
    // that shows only later is reported by CollectFailures.
    virtual std::string RegisterChannel(const NotificationChannel& channel) = 0;
    virtual std::string Send(const Notification& notification, const std::string& channelId) = 0;
    // Called from the frame loop without waiting: the failures of sends that ended since the
    // last call. Waiting() is true while a send's outcome is still unknown.
    virtual std::vector<std::string> CollectFailures() { return {}; }
    virtual bool Waiting() const { return false; }
};

namespace Notifications {

// The installed service; without one, reminders are only logged.
NotificationService& Service();
void SetService(std::unique_ptr<NotificationService> service);

// The desktop's own facility: the reminder is handed to the user's service manager as a
// one-shot timer (`systemd-run --user --on-active=...`) that runs `notify-send` when it is due,
// so it fires while the app is closed; where either program is missing, Send reports which one.
// `systemd-run` runs beside the game: its exit status (a user bus that cannot be reached, say)
// comes through CollectFailures. `searchPath` is where the programs are looked for (PATH).
std::unique_ptr<NotificationService> CreateDesktopService(std::string searchPath);
// The same on the PATH of the process.
std::unique_ptr<NotificationService> CreateDesktopService();

}  // namespace Notifications

}  // namespace ml
