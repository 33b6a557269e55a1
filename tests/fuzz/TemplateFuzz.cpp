#include "fuzz/FuzzMatch.h"
#include "fuzz/FuzzTargets.h"
#include "maps/LayoutCheck.h"
#include "match/Node.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "scenes/GameComponents.h"
#include "simulation/GameMap.h"

namespace {

// Frames an input plays on its layout; big layouts play fewer.
constexpr int kFrames = 30;
constexpr int kBigLayoutFrames = 6;

void AddLayout(void* layout) {
    if (Node* node = Node::instance.Get()) node->mapTemplates.push_back(static_cast<ml::GameObject*>(layout));
}

}  // namespace

std::string FuzzTemplate(std::string_view text) {
    // No shipped layouts: the match scene gets only the one read from the input.
    FuzzMatch::Ensure("NoTemplatesWhileFuzzing");
    ml::GameObject* layout = nullptr;
    {
        ml::LogCapture quiet;
        RegisterGameComponents();
        layout = ml::TemplateLoader::Load(std::string(text), "fuzz.json");
    }
    if (!layout) return {};
    // The game leaves out layouts the check refuses (MapTemplates); so does the fuzzer.
    if (layout->GetComponent<GameMap>() && LayoutCheck::Problem(layout).empty()) {
        const std::string document = "{\"templateName\":" + ml::Json(layout->name).dump() + "}";
        const bool big = layout->transform().GetChildCount() > FuzzMatch::kBigLayoutTiles;
        FuzzMatch::Play(document, big ? kBigLayoutFrames : kFrames, AddLayout, layout);
    }
    ml::Engine::Get().Destroy(layout);
    ml::Engine::Get().Tick(1.0 / 60);
    return {};
}
