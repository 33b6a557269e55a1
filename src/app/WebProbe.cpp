#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/WebProbe.h"
#include "match/Node.h"
#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Graphic.h"
#include "platform/Screen.h"
#include "playerdata/MyPlayerPrefs.h"
#include "simulation/MovingPopulation.h"
#include "simulation/Tile.h"

// What the page's own tests ask of the running game (tests/web): the scene, the player's coins
// and progress, whether this tab may save, and where on the screen a tile or a label is, so that
// a test can touch it as a player would. Points are screen pixels from the bottom left.
namespace {

// The work of the last frames (the engine's tick: input, updates, routines, drawing), in ms.
constexpr size_t kFramesKept = 240;
std::vector<double> frameTimes;
size_t nextFrame = 0;

double MedianFrameTime() {
    if (frameTimes.empty()) return 0;
    std::vector<double> sorted = frameTimes;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    return sorted[sorted.size() / 2];
}

size_t UnitsInFlight() {
    size_t n = 0;
    if (Node::instance)
        for (auto& u : Node::instance->movingPopulations) n += u ? 1 : 0;
    return n;
}

nlohmann::json Point(ml::Vector2 p) {
    return nlohmann::json::array({p.x, p.y});
}

// The centre of the match's perks button ("perks button") or of a perk's slot ("perk 0", ...), of
// the tile or the shown control of this name, or of the first visible label with this text (or
// first line).
nlohmann::json Find(const std::string& name) {
    if (Node* node = Node::instance.Get()) {
        if (name == "perks button")
            if (ml::GameObject* b = node->perksButton.Get())
                if (auto* rect = b->GetComponent<ml::RectTransform>())
                    return Point(rect->GetScreenRect().Center());
        for (size_t i = 0; i < node->perkRects.size(); ++i)
            if (name == "perk " + std::to_string(i))
                if (ml::RectTransform* rect = node->perkRects[i].Get())
                    return Point(rect->GetScreenRect().Center());
    }
    if (ml::GameObject* g = ml::GameObject::Find(name)) {
        if (auto* tile = g->GetComponent<Tile>(); tile && ml::Camera::main())
            return Point(ml::Camera::main()->WorldToScreenPoint(tile->PivotPosition()).XY());
        if (auto* rect = g->GetComponent<ml::RectTransform>(); rect && g->ActiveInHierarchy())
            return Point(rect->GetScreenRect().Center());
    }
    for (ml::GameObject* root : ml::Engine::Get().SceneRoots())
        for (ml::Label* label : root->GetComponentsInChildren<ml::Label>())
            if (label->text == name || label->text.rfind(name + "\n", 0) == 0)  // or a list row's first line
                if (auto* rect = label->GetComponent<ml::RectTransform>())
                    return Point(rect->GetScreenRect().Center());
    return nullptr;
}

}  // namespace

void RecordFrameTime(double milliseconds) {
    if (frameTimes.size() < kFramesKept) {
        frameTimes.push_back(milliseconds);
    } else {
        frameTimes[nextFrame] = milliseconds;
        nextFrame = (nextFrame + 1) % kFramesKept;
    }
}

// A JSON text the caller frees; `names` is a JSON array of tile names or label texts to find.
extern "C" EMSCRIPTEN_KEEPALIVE char* marchlands_probe(const char* names) {
    nlohmann::json state = {
        {"scene", ml::Engine::Get().ActiveSceneIndex()},
        {"screen", {ml::Screen::width, ml::Screen::height}},
        {"money", MyPlayerPrefs::instance ? MyPlayerPrefs::GetInt("money") : -1},
        {"levelsUnlocked0", MyPlayerPrefs::instance ? MyPlayerPrefs::GetInt("levelsUnlocked0") : -1},
        {"matchStarts", MyPlayerPrefs::instance ? MyPlayerPrefs::GetInt("reviewTime") : -1},
        {"readOnly", MyPlayerPrefs::saveStatus.readOnly},
        {"gameOver", Node::instance && Node::instance->gameOver()},
        {"frameMs", MedianFrameTime()},
        {"frames", frameTimes.size()},
        {"units", UnitsInFlight()},
    };
    nlohmann::json found = nlohmann::json::object();
    const nlohmann::json wanted = nlohmann::json::parse(names ? names : "[]", nullptr, false);
    if (wanted.is_array())
        for (const auto& n : wanted)
            if (n.is_string()) found[n.get<std::string>()] = Find(n.get<std::string>());
    state["found"] = found;
    const std::string text = state.dump();
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}
