#include "menus/ReminderWatch.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Notifications.h"

void ReminderWatch::Begin() {
    if (ml::GameObject::Find("ReminderWatch")) return;
    ml::GameObject* g = ml::GameObject::Create("ReminderWatch");
    ml::DontDestroyOnLoad(g);
    g->AddComponent<ReminderWatch>();
}

void ReminderWatch::Update() {
    ml::NotificationService& service = ml::Notifications::Service();
    for (const std::string& failure : service.CollectFailures())
        ml::Log::Warning("reminder not scheduled: " + failure);
    if (!service.Waiting()) ml::Destroy(gameObject());
}
