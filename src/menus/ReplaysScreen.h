#pragma once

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
// Pressing a row watches it; a replay that cannot be played says why over the rows.
class ReplaysScreen : public ml::ComponentT<ReplaysScreen> {
public:
    static constexpr size_t kRowsPerPage = 6;

    // --- set by the scene ---
    struct Row {
        ml::Handle<ml::Button> button;
        ml::Handle<ml::Label> map;
        ml::Handle<ml::Label> details;
        ml::Handle<ml::Label> best;  // the mark of a map's fastest win
    };
    std::vector<Row> rows;
    ml::Handle<ml::Label> emptyText;   // the line saying nothing was recorded yet
    ml::Handle<ml::Label> statusText;  // why the chosen replay cannot be played
    ml::Handle<ml::Label> pageText;
    ml::Handle<ml::Button> previousButton;
    ml::Handle<ml::Button> nextButton;

    void Start() override;
    std::string TypeName() const override { return "ReplaysScreen"; }

    // Reads the kept replays again and shows the first page.
    void Reload();
    void NextPage();
    void PreviousPage();
    // Watches the replay of row `row` on the current page.
    void Play(size_t row);
    void ToMenu();

    // One row's second line: the result, the game time and the date it was played.
    static std::string Details(const ReplayStore::Entry& entry);

private:
    void ShowPage();
    std::vector<ReplayStore::Entry> entries_;
    size_t page_ = 0;
};
