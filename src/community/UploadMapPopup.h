#pragma once

#include <string>

#include "menus/Popup.h"
#include "platform/Http.h"
#include "platform/Routine.h"

namespace ml {
class Button;
class InputField;
}  // namespace ml

// Opened from the map editor screen for a selected player map: asks for an author name, sends the
// map to the map server and takes 10 coins when the server accepts it. States: editing the author
// -> uploading (controls disabled) -> accepted ("OK" closes) or refused/failed (the status says
// why: the server's own reason for a refusal; the author can be changed and the map sent again).
// Texts the server would refuse are caught before sending, with the same limits.
class UploadMapPopup : public ml::ComponentT<UploadMapPopup, Popup> {
public:
    static constexpr int kPrice = 10;

    // --- set by whoever opens the popup ---
    std::string data;  // the player map's stored document
    std::string mapName;
    std::string mapDescription;
    // --- set by the template ---
    ml::Handle<ml::Label> uploadText;
    ml::Handle<ml::Label> mapNameText;    // which map is being sent
    ml::Handle<ml::Button> uploadButton;  // child 0 its label, child 1 a marker beside it
    ml::Handle<ml::Button> cancelButton;
    ml::Handle<ml::InputField> authorNameInput;

    bool uploaded = false;

    // Creates the popup from the template holder's uploadMapUI under the scene's "Canvas" for a
    // stored player map; nullptr (with a warning) when the document cannot be read.
    static UploadMapPopup* Open(const std::string& document);

    void Start() override;
    void Update() override;
    std::string TypeName() const override { return "UploadMapPopup"; }

    // Bound to the upload button: uploads, or once accepted closes the popup.
    void UploadMap();
    // Applies the server's reply to an upload: a 400 shows the server's reason, a request that
    // did not reach the server says so.
    void HandleReply(const ml::HttpReply& reply);
    void HandleReply(const std::string& body);

private:
    ml::Routine RequestCall();
    void ShowStatus(const std::string& text);
    bool sending_ = false;
    std::string localProblem_;  // shown while the texts break the server's rules
};
