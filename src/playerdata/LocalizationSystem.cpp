#include "playerdata/LocalizationSystem.h"

#include <utility>

#include "platform/Text.h"

#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"

void LocalizationSystem::Init() {
    CSVLoader loader;
    loader.LoadCSV(kResourcePath);
    // One pass over the file for all eleven tables.
    std::vector<Table> tables =
        loader.GetDictionaryValuies({"English", "Chinese", "Spanish", "Russian", "French", "Japanese",
                                     "Arabic", "Ukrainian", "German", "Polish", "Hindi"});
    Table* targets[] = {&localizedEN, &localizedCN, &localizedES, &localizedRU, &localizedFR, &localizedJP,
                        &localizedAR, &localizedUR, &localizedGE, &localizedPL, &localizedHI};
    for (size_t i = 0; i < tables.size(); ++i) *targets[i] = std::move(tables[i]);
    isInit = true;
}

const LocalizationSystem::Table& LocalizationSystem::TableFor(const std::string& language) {
    if (language == "Chinese") return localizedCN;
    if (language == "Spanish") return localizedES;
    if (language == "Russian") return localizedRU;
    if (language == "Ukrainian") return localizedUR;
    if (language == "French") return localizedFR;
    if (language == "Japanese") return localizedJP;
    if (language == "German") return localizedGE;
    if (language == "Polish") return localizedPL;
    if (language == "Arabic") return localizedAR;
    if (language == "Hindi") return localizedHI;
    return localizedEN;
}

const char* LocalizationSystem::LanguageTag(const std::string& language) {
    static const std::pair<const char*, const char*> kTags[] = {
        {"Chinese", "zh"},  {"Spanish", "es"}, {"Russian", "ru"}, {"Ukrainian", "uk"}, {"French", "fr"},
        {"Japanese", "ja"}, {"German", "de"},  {"Polish", "pl"},  {"Arabic", "ar"},    {"Hindi", "hi"}};
    for (const auto& [name, tag] : kTags)
        if (language == name) return tag;
    return "en";
}

std::string LocalizationSystem::GetLocalizedValue(const std::string& key) {
    if (!isInit) Init();
    const std::string language = MyPlayerPrefs::GetString(PrefKeys::kLanguage);
    ml::Text::SetLanguageHint(LanguageTag(language));  // does nothing when unchanged
    const Table& table = TableFor(language);
    auto it = table.find(key);
    if (it != table.end() && !it->second.empty()) return it->second;
    return key;
}
