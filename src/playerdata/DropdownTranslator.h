#pragma once

#include <string>
#include <vector>

#include "platform/Component.h"

// Translates the options of the dropdown on its object once, before its first frame: the
// option texts as the scene wrote them are the English keys. The caption then shows the first
// option, whichever option is selected.
class DropdownTranslator : public ml::ComponentT<DropdownTranslator> {
public:
    std::vector<std::string> englishTranslation;

    std::string TypeName() const override { return "DropdownTranslator"; }
    void Start() override;
};
