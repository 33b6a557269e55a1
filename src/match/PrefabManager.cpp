#include "match/PrefabManager.h"

#include "platform/Engine.h"

void PrefabManager::Awake() {
    ml::DontDestroyOnLoad(gameObject());
    if (instance && instance.Get() != this) {
        ml::Destroy(gameObject());
        return;
    }
    instance = this;
}
