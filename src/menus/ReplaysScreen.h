#pragma once

#include <functional>
#include <string>
#include <vector>

#include "maps/ReplayStore.h"
#include "platform/Component.h"

namespace ml {
class Button;
class Label;
}  // namespace ml

// The replays screen: the kept replays a page at a time, newest first, each row naming its map,
// how it ended, its game time and when it was played, with a mark on each map's fastest win.
// Pressing a row watches it; a replay that cannot be played says why over the rows. A best
// win that the map server can take as a record has a button of its own to send it.
class ReplaysScreen : public ml::ComponentT<ReplaysScreen> {
public:
    static constexpr size_t kRowsPerPage = 6;
    // A row's layout: its texts' width, and the best mark's place from the row's right end,
    // without and with the record button there.
    static constexpr float kTextWidth = 900, kTextWidthBesideRecord = 560;
    static constexpr float kBestAtEnd = -30, kBestBesideRecord = -360;

    // --- set by the scene ---
    struct Row {
        ml::Handle<ml::Button> button;
        ml::Handle<ml::Label> map;
        ml::Handle<ml::Label> details;
        ml::Handle<ml::Label> best;     // the mark of a map's fastest win
        ml::Handle<ml::Button> record;  // sends a best win as a record, where it may be sent
    };
    std::vector<Row> rows;
    ml::Handle<ml::Label> emptyText;   // the line saying nothing was recorded yet
    ml::Handle<ml::Label> statusText;  // why the chosen replay cannot be played
    ml::Handle<ml::Label> pageText;
    ml::Handle<ml::Button> previousButton;
    ml::Handle<ml::Button> nextButton;
    // Whether a kept best win may go to the map server, and sending it; set by the scene.
    std::function<bool(const Replay&)> canSendRecord;
    std::function<void(const Replay&)> sendRecord;

    void Start() override;
    std::string TypeName() const override { return "ReplaysScreen"; }

    // Reads the kept replays again and shows the first page.
    void Reload();
    void NextPage();
    void PreviousPage();
    // Watches the replay of row `row` on the current page.
    void Play(size_t row);
    // Sends the best win of row `row` on the current page as a record.
    void SendRecord(size_t row);
    void ToMenu();

    // One row's second line: the result, the game time and the date it was played.
    static std::string Details(const ReplayStore::Entry& entry);

private:
    void ShowPage();
    static void ShowRecordSpace(const Row& row, bool shown);
    std::vector<ReplayStore::Entry> entries_;
    size_t page_ = 0;
};
