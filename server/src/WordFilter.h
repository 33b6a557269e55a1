#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mapserver {

// Words that keep a map out of the plain lists and searches (the "_uncensored" searches skip
// the filter). Text and words are compared after Unicode compatibility decomposition, case
// folding and the removal of accents and invisible characters, so "BÄSTARD" is "bastard".
// A word is caught where a word of the text starts with it and goes on with nothing, a common
// ending ("-s", "-es", "-ed", "-er", "-ers", "-ing", "-y") or more of its own letters
// ("baaastard"); letters spelled apart ("b.a.s.t.a.r.d", "b a s t a r d", "bas_tard") are read
// as one word. A filtered word inside a longer ordinary word does not count ("class" keeps
// "ass" out, "Scunthorpe" stays). Words of scripts written without spaces match anywhere.
class WordFilter {
public:
    WordFilter() = default;
    explicit WordFilter(std::vector<std::string> words);
    // One word a line; '#' starts a comment line; blank lines are skipped. Throws
    // std::runtime_error when the file cannot be read.
    static WordFilter Load(const std::string& path);

    bool Matches(std::string_view text) const;
    // A short text that changes when the list changes (stored flags are recomputed then).
    std::string Digest() const;

private:
    struct Word {
        std::u32string letters;  // folded
        bool anywhere = false;   // of a script without spaces
    };
    std::vector<Word> words_;
    std::vector<std::string> sources_;  // as listed, folded, sorted, unique (for the digest)
};

}  // namespace mapserver
