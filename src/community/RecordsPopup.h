#pragma once

#include <string>
#include <vector>

#include "community/MapServer.h"
#include "menus/Popup.h"
#include "platform/Routine.h"

// A map's records from the map server: the best times, best first (place, author, time), and
// under them the player's own place under their author name. Asks once when it opens; a
// failure or an empty list says so where the rows would be.
class RecordsPopup : public ml::ComponentT<RecordsPopup, Popup> {
public:
    static constexpr ml::Color kOwnColor{1, 0.86f, 0.35f, 1};

    // --- set by Open ---
    std::string mapKey;
    std::string mapName;
    // --- set by the template ---
    struct Row {
        ml::Handle<ml::GameObject> root;
        ml::Handle<ml::Label> rank, author, time;
    };
    std::vector<Row> rows;             // kTopRecords of them
    ml::Handle<ml::Label> mapText;     // the map's name under the title
    ml::Handle<ml::Label> ownText;     // the player's place
    ml::Handle<ml::Label> statusText;  // loading, failures, no records yet

    bool loading = false;
    std::optional<MapRecords> shown;

    // Opens the popup under the scene's "Canvas" for a map's key; nullptr without a template.
    static RecordsPopup* Open(const std::string& mapKey, const std::string& mapName);

    void Start() override;
    std::string TypeName() const override { return "RecordsPopup"; }

    // Fills the rows from a records reply; false (and a failure line) when it cannot be read.
    bool ShowReply(const ml::HttpReply& reply);

private:
    ml::Routine Fetch();
    void SetStatus(const std::string& text);
};
