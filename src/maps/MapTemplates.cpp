#include "maps/MapTemplates.h"

#include <cctype>
#include <optional>
#include <string_view>

#include "maps/LayoutCheck.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "simulation/SimulationComponents.h"
#include "simulation/Tile.h"

namespace {

// The opening read to learn a layout's name; the generated files write it in the first lines.
constexpr size_t kNameBytes = 4096;

struct Entry {
    std::string name;
    std::string file;                   // path from the resources root, with extension
    std::string source;                 // as warnings name it: folder/stem
    std::optional<bool> menu;           // known once PlayableNames has read the file
    bool refused = false;               // read once and refused: left out from then on
    size_t bytes = 0;                   // the file's size, once read
    ml::Handle<ml::GameObject> layout;  // the tree while it is kept
};

struct Catalogue {
    std::string folder = "Templates";
    bool listed = false;
    std::vector<Entry> entries;
};

Catalogue& C() {
    static Catalogue catalogue;
    return catalogue;
}

std::string Stem(const std::string& file) {
    const size_t dot = file.rfind('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

std::optional<std::string> NameOf(const std::string& file) {
    if (auto start = ml::Resources::LoadTextStart(file, kNameBytes))
        if (auto name = ml::TemplateLoader::RootName(*start)) return name;
    // A name further in than the opening: read the whole file for it.
    auto text = ml::Resources::LoadText(file);
    return text ? ml::TemplateLoader::RootName(*text) : std::nullopt;
}

std::vector<Entry>& Entries() {
    Catalogue& c = C();
    if (!c.listed) {
        c.listed = true;
        for (const std::string& file : ml::Resources::ListFolder(c.folder)) {
            Entry e;
            e.file = c.folder + "/" + file;
            e.source = c.folder + "/" + Stem(file);
            if (auto name = NameOf(e.file)) {
                e.name = std::move(*name);
                c.entries.push_back(std::move(e));
            } else {
                ml::Log::Warning("template " + e.source + " skipped: no root object with a name");
            }
        }
    }
    return c.entries;
}

void Drop(Entry& e) {
    if (ml::GameObject* t = e.layout.Get()) ml::Destroy(t);
    e.layout = {};
}

// The tree of one entry, read now when it is not kept; nullptr (and the entry refused) when the
// file is bad or the layout piles up.
ml::GameObject* Load(Entry& e) {
    if (ml::GameObject* t = e.layout.Get()) return t;
    if (e.refused) return nullptr;
    RegisterSimulationComponents();
    std::optional<std::string> text = ml::Resources::LoadText(e.file);
    ml::GameObject* t = text ? ml::TemplateLoader::Load(*text, e.source) : nullptr;
    e.bytes = text ? text->size() : 0;
    if (t) {
        if (std::string problem = LayoutCheck::Problem(t); !problem.empty()) {
            ml::Log::Warning("template " + t->name + " skipped: " + problem);
            ml::Destroy(t);
            t = nullptr;
        }
    }
    if (!t) {
        e.refused = true;
        return nullptr;
    }
    e.layout = t;
    e.menu = false;
    for (const Tile* tile : t->GetComponentsInChildren<Tile>(true)) e.menu = *e.menu || tile->isMenu;
    return t;
}

// Follows a whole file for a Tile field "isMenu": true, without building anything.
class MenuTileReader : public ml::JsonKeyFollower {
public:
    bool menu = false;

protected:
    bool OnBoolean(bool v) override {
        if (v && Key() == "isMenu" && !Parents().empty() && Parents().back() == "fields") {
            menu = true;
            return false;
        }
        return true;
    }
};

// Whether some "isMenu" in the text is followed by true: only then can a tile be a menu tile,
// unless an escaped key spells the name another way.
bool MayHaveMenuTiles(const std::string& text) {
    if (text.find("\\u") != std::string::npos) return true;
    static constexpr std::string_view kKey = "\"isMenu\"";
    auto blank = [&](size_t i) {
        return i < text.size() && std::isspace(static_cast<unsigned char>(text[i]));
    };
    for (size_t at = text.find(kKey); at != std::string::npos; at = text.find(kKey, at + 1)) {
        size_t i = at + kKey.size();
        while (blank(i)) ++i;
        if (i >= text.size() || text[i] != ':') continue;
        ++i;
        while (blank(i)) ++i;
        if (text.compare(i, 4, "true") == 0) return true;
    }
    return false;
}

bool HasMenuTiles(const std::string& text) {
    if (!MayHaveMenuTiles(text)) return false;
    MenuTileReader reader;
    ml::Json::sax_parse(text, &reader, nlohmann::detail::input_format_t::json, false);
    return reader.menu;
}

}  // namespace

std::vector<std::string> MapTemplates::Names() {
    std::vector<std::string> out;
    for (const Entry& e : Entries())
        if (!e.refused) out.push_back(e.name);
    return out;
}

std::vector<std::string> MapTemplates::PlayableNames() {
    std::vector<std::string> out;
    for (Entry& e : Entries()) {
        if (e.refused) continue;
        if (!e.menu) {
            std::optional<std::string> text = ml::Resources::LoadText(e.file);
            e.menu = text && HasMenuTiles(*text);
        }
        if (!*e.menu) out.push_back(e.name);
    }
    return out;
}

bool MapTemplates::Has(const std::string& name) {
    for (const Entry& e : Entries())
        if (!e.refused && e.name == name) return true;
    return false;
}

ml::GameObject* MapTemplates::Find(const std::string& name) {
    std::vector<Entry>& entries = Entries();
    for (Entry& wanted : entries) {
        if (wanted.refused || wanted.name != name) continue;
        for (Entry& e : entries)
            if (&e != &wanted) Drop(e);
        if (ml::GameObject* t = Load(wanted)) return t;
    }
    return nullptr;
}

ml::GameObject* MapTemplates::Instantiate(const std::string& name, ml::Vector3 position,
                                          ml::Transform* parent) {
    ml::GameObject* layout = Find(name);
    if (!layout) return nullptr;
    for (Entry& e : Entries())
        if (e.layout.Get() == layout && e.bytes > kKeepBytes) {
            // Not kept: the tree just read goes into the scene itself instead of a copy of it.
            e.layout = {};
            return ml::Engine::Get().PlaceTemplate(layout, position, 0, parent);
        }
    return ml::Instantiate(layout, position, 0, parent);
}

std::vector<ml::GameObject*> MapTemplates::All() {
    std::vector<ml::GameObject*> out;
    for (Entry& e : Entries())
        if (ml::GameObject* t = Load(e)) out.push_back(t);
    return out;
}

void MapTemplates::UseFolder(const std::string& folder) {
    Catalogue& c = C();
    for (Entry& e : c.entries) Drop(e);
    c.entries.clear();
    c.listed = false;
    c.folder = folder;
}
