#pragma once

#include <cstdint>
#include <string>

#include "community/MapServer.h"
#include "menus/Popup.h"
#include "platform/Routine.h"

namespace ml {
class Button;
class InputField;
}  // namespace ml

// Sends the kept fastest win on a map to the map server as a record, under the author name the
// player uses for map uploads (the same rules). States: editing the author -> sending ->
// checking (the server plays the replay back; the popup asks for the verdict every few seconds,
// a bounded number of times) -> accepted (its place; the button then shows the map's records)
// or refused with the server's reason, or failed (no reply, an error): then it may be sent again.
class RecordPopup : public ml::ComponentT<RecordPopup, Popup> {
public:
    static constexpr double kPollSeconds = 2;
    static constexpr int kMaxPolls = 90;        // three minutes of checking
    static constexpr int kMaxPollFailures = 5;  // status requests in a row that got no answer

    // --- set by Open ---
    std::string replayFile;  // the replay's bytes, as kept in its file
    std::string mapKey;      // the map's key on the server
    std::string mapName;
    double gameSeconds = 0;
    // --- set by the template ---
    ml::Handle<ml::Label> detailsText;  // the map and the time being sent
    ml::Handle<ml::Label> statusText;
    ml::Handle<ml::InputField> authorNameInput;
    ml::Handle<ml::Button> sendButton;  // child 0 its caption; "Records" once accepted

    // How often and how many times the verdict is asked for.
    double pollSeconds = kPollSeconds;
    int maxPolls = kMaxPolls;

    RecordStatus status;
    bool sending = false;
    bool accepted = false;

    // Opens the popup under the scene's "Canvas" for the kept fastest win on the map of this
    // document hash; nullptr when there is none, the server does not have the map, or there is
    // no template.
    static RecordPopup* Open(uint64_t mapHash);
    // After a win: asks the server for the map's records and, when it answers, shows the win
    // popup's record button, which opens this popup.
    static void OfferAfterWin(uint64_t mapHash);

    void Start() override;
    void Update() override;
    std::string TypeName() const override { return "RecordPopup"; }

    // Bound to the send button: sends the record, or once accepted shows the map's records.
    void Send();
    // Shows where the record stands.
    void ShowStatus(const RecordStatus& s);

private:
    ml::Routine SendAndWait();
    void SetStatusText(const std::string& text);
    std::string localProblem_;
};
