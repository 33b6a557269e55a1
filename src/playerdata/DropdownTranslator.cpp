#include "playerdata/DropdownTranslator.h"

#include "platform/GameObject.h"
#include "platform/ui/Dropdown.h"
#include "playerdata/Tools.h"

void DropdownTranslator::Start() {
    ml::Dropdown* dropdown = GetComponent<ml::Dropdown>();
    if (!dropdown) return;
    englishTranslation.resize(dropdown->options.size());
    for (size_t i = 0; i < dropdown->options.size(); ++i) {
        englishTranslation[i] = dropdown->options[i].text;
        dropdown->options[i].text = Tools::TranslateText(englishTranslation[i]);
    }
    if (ml::Label* caption = dropdown->captionText.Get(); caption && !dropdown->options.empty()) {
        caption->text = dropdown->options[0].text;
    }
}
