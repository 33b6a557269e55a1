#include "menus/ReplaysScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "match/MatchReplay.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/Graphic.h"
#include "platform/ui/Button.h"
#include "playerdata/Tools.h"
#include "simulation/Team.h"

void ReplaysScreen::Start() {
    Reload();
}

void ReplaysScreen::Reload() {
    entries_ = ReplayStore::List();
    page_ = 0;
    ShowPage();
    if (ml::Label* e = emptyText.Get()) {
        e->text = Tools::TranslateText("No match has been recorded yet. Every match you play is kept here.");
        e->gameObject()->SetActive(entries_.empty());
    }
}

std::string ReplaysScreen::Details(const ReplayStore::Entry& entry) {
    const Replay& r = entry.replay;
    std::string result;
    switch (r.result) {
        case Replay::Result::Won:
            result = Tools::TranslateText("Won");
            break;
        case Replay::Result::Lost:
            result = Tools::TranslateText("Lost");
            break;
        case Replay::Result::Left:
            result = Tools::TranslateText("Left");
            break;
        case Replay::Result::Decided:
            result =
                Tools::Format(Tools::TranslateText("{0} Won!"), {Tools::TranslateText(TeamName(r.winner))});
            break;
    }
    const std::time_t when = static_cast<std::time_t>(r.recordedAt);
    std::tm local{};
    char date[32] = "";
    if (localtime_r(&when, &local)) std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &local);
    return Tools::Format(Tools::TranslateText("{0} · {1} · {2}"),
                         {result, ReplayStore::Clock(r.gameSeconds), date});
}

void ReplaysScreen::ShowPage() {
    const size_t pages = std::max<size_t>(1, (entries_.size() + kRowsPerPage - 1) / kRowsPerPage);
    page_ = std::min(page_, pages - 1);
    for (size_t i = 0; i < rows.size(); ++i) {
        const size_t index = page_ * kRowsPerPage + i;
        ml::Button* b = rows[i].button.Get();
        if (!b) continue;
        b->gameObject()->SetActive(index < entries_.size());
        if (index >= entries_.size()) continue;
        const ReplayStore::Entry& e = entries_[index];
        if (ml::Label* l = rows[i].map.Get())
            l->text = Tools::TranslateText(e.replay.mapName.empty() ? "Unnamed map" : e.replay.mapName);
        if (ml::Label* l = rows[i].details.Get()) l->text = Details(e);
        if (ml::Label* l = rows[i].best.Get()) l->gameObject()->SetActive(e.best);
        const bool sendable = e.best && canSendRecord && sendRecord && canSendRecord(e.replay);
        if (ml::Button* r = rows[i].record.Get()) r->gameObject()->SetActive(sendable);
        ShowRecordSpace(rows[i], sendable);
    }
    if (ml::Label* p = pageText.Get()) p->text = std::to_string(page_ + 1) + " / " + std::to_string(pages);
    if (ml::Button* b = previousButton.Get()) b->interactable = page_ > 0;
    if (ml::Button* b = nextButton.Get()) b->interactable = page_ + 1 < pages;
    if (ml::Label* s = statusText.Get()) s->gameObject()->SetActive(false);
}

void ReplaysScreen::ShowRecordSpace(const Row& row, bool shown) {
    // The texts and the best mark give up the row's right end to the record button.
    const float textWidth = shown ? kTextWidthBesideRecord : kTextWidth;
    for (const ml::Handle<ml::Label>& h : {row.map, row.details})
        if (ml::Label* l = h.Get())
            if (auto* rt = l->GetComponent<ml::RectTransform>()) rt->sizeDelta.x = textWidth;
    if (ml::Label* b = row.best.Get())
        if (auto* rt = b->GetComponent<ml::RectTransform>())
            rt->anchoredPosition.x = shown ? kBestBesideRecord : kBestAtEnd;
}

void ReplaysScreen::SendRecord(size_t row) {
    const size_t index = page_ * kRowsPerPage + row;
    if (index < entries_.size() && entries_[index].best && sendRecord) sendRecord(entries_[index].replay);
}

void ReplaysScreen::NextPage() {
    ++page_;
    ShowPage();
}

void ReplaysScreen::PreviousPage() {
    if (page_ > 0) --page_;
    ShowPage();
}

void ReplaysScreen::Play(size_t row) {
    const size_t index = page_ * kRowsPerPage + row;
    if (index >= entries_.size()) return;
    const std::string refused = MatchReplay::Watch(entries_[index].replay);
    if (refused.empty()) return;
    if (ml::Label* s = statusText.Get()) {
        s->text = refused;
        s->gameObject()->SetActive(true);
    }
}

void ReplaysScreen::ToMenu() {
    ml::LoadScene(0);
}
