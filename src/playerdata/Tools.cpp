#include "playerdata/Tools.h"

#include "playerdata/LocalizationSystem.h"

std::string Tools::TranslateText(const std::string& text) {
    if (text.empty()) return text;
    return LocalizationSystem::GetLocalizedValue(text);
}
