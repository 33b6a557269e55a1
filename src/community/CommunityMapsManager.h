#pragma once

#include <string>
#include <vector>

#include "community/MapServer.h"
#include "platform/Component.h"
#include "platform/Graphic.h"
#include "platform/Routine.h"

namespace ml {
class Button;
class InputField;
class Toggle;
}  // namespace ml

// What the browser's last request came to; every state but Shown and Loading is told on screen.
enum class BrowserState { Loading, Shown, Unreachable, ServerError, NoMaps };

// One row of the community browser: the listing of one map; its button opens the download popup.
class MapEntry : public ml::ComponentT<MapEntry> {
public:
    std::string mapName;
    std::string author;
    std::string description;
    int32_t mapId = 0;

    // Bound to the row's button.
    void CreatePopup();
    std::string TypeName() const override { return "MapEntry"; }
};

// The community browser: lists maps from the map server five at a time (popular, most recent, by
// author, or a search by author or map name) with paging; a row opens the download popup. At most
// one list request runs at a time; the two search texts persist in the preference store.
class CommunityMapsManager : public ml::ComponentT<CommunityMapsManager> {
public:
    static inline ml::Handle<CommunityMapsManager> instance;

    // --- set by the scene ---
    ml::Handle<ml::Toggle> censorToggle;
    ml::Handle<ml::Label> pageText;
    ml::Handle<ml::InputField> authorInput;
    ml::Handle<ml::InputField> mapInput;
    std::vector<ml::Handle<MapEntry>> queryObjects;
    ml::Handle<ml::GameObject> loadingIndicator;  // shown while a request is in flight
    ml::Handle<ml::Label> statusText;             // what the last request came to, over the rows
    ml::Handle<ml::Button> retryButton;           // shown with a failure: sends the request again
    ml::Handle<ml::Button> previousButton;        // usable only when there is a page to go to
    ml::Handle<ml::Button> nextButton;

    // --- state ---
    int32_t pageIndex = 0;
    DataType deltaDatatype = DataType::popular;
    bool deltaIsSearching = false;
    OnlineMapInformation recentInformation;
    bool hasRecentInformation = false;
    bool searching = false;
    BrowserState state = BrowserState::Loading;
    std::string serverReason;  // the server's own words with an error, when it sent readable ones

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    std::string TypeName() const override { return "CommunityMapsManager"; }

    // --- bound to the screen's controls ---
    void GetData(DataType requestType);
    void SearchData();
    void NextPage();
    void PreviousPage();
    // Sends the last request again (same kind and page).
    void Retry();
    // The status line's text for the current state, translated; empty while rows are shown.
    std::string StatusText() const;
    void SelectMapEntry(const MapEntry& e);
    void ToMenu();

    // Fills the rows from a list reply body; false (rows unchanged) when it cannot be read.
    bool UpdateMaps(const std::string& returnedJsonQueryes);
    // The address the next request of this kind would use (also what the routine sends).
    std::string RequestAddress(DataType request, bool isSearching) const;

private:
    ml::Routine GetOnlineSearcher(DataType request, bool isSearching);
    void ShowState();
};
