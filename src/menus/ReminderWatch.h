#pragma once

#include "platform/Component.h"

// Waits, across scene changes, for the notification service to learn how scheduling the
// reminder went, and logs a failure as a warning; it removes itself once nothing is pending.
// The frame never waits for the service.
class ReminderWatch : public ml::ComponentT<ReminderWatch> {
public:
    void Update() override;
    std::string TypeName() const override { return "ReminderWatch"; }
    // Starts watching (one watcher at a time).
    static void Begin();
};
