#pragma once

#include <string>

#include "platform/Component.h"

// Translates the label on its object: the label's text as the scene wrote it is the English
// key. Labels with constantUpdate follow a language change at once (they look the text up
// every frame); the others are translated once, before their first frame.
class Translator : public ml::ComponentT<Translator> {
public:
    std::string englishTranslation;
    bool constantUpdate = false;

    std::string TypeName() const override { return "Translator"; }
    void ReadFields(ml::FieldReader& reader) override;
    void Start() override;
    void Update() override;
};
