#pragma once

#include <string>

#include "menus/Popup.h"
#include "platform/Routine.h"

namespace ml {
class Button;
}

// Opened from a row of the community browser: shows the map's description, downloads the map
// into the player maps with the facts its ratings need later, then starts the match on it.
// States: listing shown -> downloading (button disabled) -> ready ("Start Game") or error.
class DownloadMapPopup : public ml::ComponentT<DownloadMapPopup, Popup> {
public:
    // --- set by the browser before the first frame ---
    std::string mapName;
    std::string author;
    std::string description;
    int32_t mapId = 0;
    // --- set by the template ---
    ml::Handle<ml::Label> downloadText;
    ml::Handle<ml::Label> descriptionText;
    ml::Handle<ml::Button> downloadButton;  // its first child holds its label
    ml::Handle<ml::Button> recordsButton;

    bool readyToPlay = false;

    void Start() override;
    std::string TypeName() const override { return "DownloadMapPopup"; }

    // Bound to the download button: downloads, or once stored starts the match.
    void DownloadMap();
    // Bound to the records button: the map's records on the server.
    void ShowRecords();
    // Stores a download reply body; false (and "Download Error") when it is not a usable map.
    bool StoreDownload(const std::string& body);

private:
    ml::Routine RequestCall();
};
