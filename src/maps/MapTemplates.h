#pragma once

#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Math.h"

// The map layouts of the resource folder "Templates". The catalogue (each file's layout name)
// comes from the opening of every file; a layout's object tree is read only when a scene asks
// for it and is kept until another one is asked for (a retry or the menu's next deal reuses it),
// except that a big one goes into the scene itself when it is placed: a match on it holds the
// only tree.
class MapTemplates {
public:
    // The name of every layout file in file-name order; files whose name cannot be read are
    // reported and left out.
    static std::vector<std::string> Names();
    // The layouts meant for play, in the same order: all but those of menu tiles (the main
    // menu's demo layout). Reads each file through once per folder, without building it.
    static std::vector<std::string> PlayableNames();
    // Whether the catalogue has a layout named `name` exactly (its file is not read).
    static bool Has(const std::string& name);
    // The layout named `name`, read now unless it is the one kept; nullptr when there is none or
    // its file is refused. Asking for another layout destroys the one kept before (at the end of
    // the frame, so a pointer taken earlier in the frame stays good until then).
    static ml::GameObject* Find(const std::string& name);
    // A copy of the layout named `name` at `position` (under `parent`, or at the scene's top), or
    // nullptr as Find. The layout stays kept when its file is at most kKeepBytes; a bigger one is
    // not kept but placed itself (a pointer from Find now points into the scene), and the next
    // copy reads it again.
    static ml::GameObject* Instantiate(const std::string& name, ml::Vector3 position,
                                       ml::Transform* parent = nullptr);
    static constexpr size_t kKeepBytes = 1 << 20;
    // Every layout read and kept at once, in file-name order; refused files are reported and left
    // out. For checks and tools: the game itself asks for one layout at a time.
    static std::vector<ml::GameObject*> All();
    // Drops the catalogue and the layouts kept; the next use reads `folder` (a resources folder).
    static void UseFolder(const std::string& folder);
};
