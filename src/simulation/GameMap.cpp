#include "simulation/GameMap.h"

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"

void GameMap::Awake() {
    if (ml::GameObject* m = mapMeasurer.Get()) {
        mapSize = m->transform().GetLossyScale().x;
        ml::Destroy(m);
    }
}

void GameMap::ReadFields(ml::FieldReader& r) {
    r.Read("mapName", mapName);
    r.Read("mapDescription", mapDescription);
    r.Read("hideSlider", hideSlider);
    r.Read("templateName", templateName);
    r.Read("tileCount", tileCount);
    r.Read("cameraInitialPosition", cameraInitialPosition);
    r.Read("cameraOffset", cameraOffset);
    r.Read("cameraZoom", cameraZoom);
    r.ReadRef("mapMeasurer", mapMeasurer);
    r.Read("iconScale", iconScale);
}
