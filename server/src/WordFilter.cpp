#include "WordFilter.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "Text.h"

namespace mapserver {

namespace {

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
    size_t start = 0;
    while (start < s.size() && (s[start] == ' ' || s[start] == '\t')) ++start;
    return s.substr(start);
}

// Compatibility decomposition, case folding, accents and default-ignorable characters (zero
// widths, joiners) removed, as code points.
std::u32string Fold(std::string_view text) {
    utf8proc_uint8_t* mapped = nullptr;
    const auto options =
        static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPAT | UTF8PROC_DECOMPOSE |
                                       UTF8PROC_CASEFOLD | UTF8PROC_STRIPMARK | UTF8PROC_IGNORE);
    const utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                     static_cast<utf8proc_ssize_t>(text.size()), &mapped, options);
    std::u32string out;
    if (length < 0) return out;
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(mapped, &std::free);
    for (utf8proc_ssize_t i = 0; i < length;) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(mapped + i, length - i, &cp);
        if (n <= 0) break;
        out += static_cast<char32_t>(cp);
        i += n;
    }
    return out;
}

bool IsLetterOrDigit(char32_t cp) {
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
    return (category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_LO) ||
           (category >= UTF8PROC_CATEGORY_ND && category <= UTF8PROC_CATEGORY_NO);
}

bool IsSpace(char32_t cp) {
    return utf8proc_category(static_cast<utf8proc_int32_t>(cp)) == UTF8PROC_CATEGORY_ZS || cp == U'\t' ||
           cp == U'\n' || cp == U'\r';
}

// Letters of a script written without spaces (Han, kana, Thai...): "other letters".
bool IsSpacelessScript(char32_t cp) {
    return utf8proc_category(static_cast<utf8proc_int32_t>(cp)) == UTF8PROC_CATEGORY_LO;
}

// Runs of equal letters: "bastaard" is b a s t a(2) r d.
std::vector<std::pair<char32_t, size_t>> Runs(std::u32string_view s) {
    std::vector<std::pair<char32_t, size_t>> runs;
    for (const char32_t c : s) {
        if (!runs.empty() && runs.back().first == c) {
            ++runs.back().second;
        } else {
            runs.emplace_back(c, 1);
        }
    }
    return runs;
}

// Whether the text word starts with the filter word (each run at least as long) and what is
// left is nothing or a common ending.
bool StartsWithWord(std::u32string_view text, std::u32string_view word) {
    const auto textRuns = Runs(text);
    const auto wordRuns = Runs(word);
    if (textRuns.size() < wordRuns.size()) return false;
    size_t consumed = 0;
    for (size_t i = 0; i < wordRuns.size(); ++i) {
        if (textRuns[i].first != wordRuns[i].first || textRuns[i].second < wordRuns[i].second) return false;
        consumed += textRuns[i].second;
    }
    const std::u32string_view rest = text.substr(consumed);
    static const std::array<std::u32string_view, 8> endings = {U"",   U"s",   U"es",  U"ed",
                                                               U"er", U"ers", U"ing", U"y"};
    return std::find(endings.begin(), endings.end(), rest) != endings.end();
}

// The words of a folded text, read two ways: split at every separator, and with letters that
// were spelled apart joined again (around dots, dashes and the like, and single letters
// between spaces).
std::vector<std::u32string> Words(const std::u32string& text) {
    std::vector<std::u32string> split;
    std::vector<bool> spaceBefore;  // whether whitespace came before each piece
    std::u32string current;
    bool sawSpace = true;
    for (const char32_t c : text) {
        if (IsLetterOrDigit(c)) {
            if (current.empty()) spaceBefore.push_back(sawSpace);
            current += c;
            sawSpace = false;
            continue;
        }
        if (!current.empty()) split.push_back(std::move(current));
        current.clear();
        if (IsSpace(c)) sawSpace = true;
    }
    if (!current.empty()) split.push_back(std::move(current));

    std::vector<std::u32string> words = split;
    std::u32string joined;
    bool joinedSingles = true;
    for (size_t i = 0; i < split.size(); ++i) {
        const bool single = split[i].size() == 1;
        // A piece joins the one before it when no space came between them, or when both are
        // single letters.
        const bool joins = i > 0 && (!spaceBefore[i] || (single && joinedSingles));
        if (!joins) {
            if (!joined.empty()) words.push_back(joined);
            joined.clear();
            joinedSingles = true;
        }
        joined += split[i];
        joinedSingles = joinedSingles && single;
    }
    if (!joined.empty()) words.push_back(joined);
    return words;
}

}  // namespace

WordFilter::WordFilter(std::vector<std::string> words) {
    for (auto& w : words) {
        w = Trim(std::move(w));
        if (w.empty() || !IsValidUtf8(w)) continue;
        Word word;
        for (const char32_t c : Fold(w)) {
            if (IsLetterOrDigit(c)) word.letters += c;
            word.anywhere = word.anywhere || IsSpacelessScript(c);
        }
        if (word.letters.empty()) continue;
        words_.push_back(std::move(word));
        sources_.push_back(FoldCase(w));
    }
    std::sort(sources_.begin(), sources_.end());
    sources_.erase(std::unique(sources_.begin(), sources_.end()), sources_.end());
}

WordFilter WordFilter::Load(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read the word list " + path);
    std::vector<std::string> words;
    std::string line;
    while (std::getline(in, line)) {
        const std::string word = Trim(line);
        if (word.empty() || word[0] == '#') continue;
        words.push_back(word);
    }
    return WordFilter(std::move(words));
}

bool WordFilter::Matches(std::string_view text) const {
    if (words_.empty() || !IsValidUtf8(text)) return false;
    const std::u32string folded = Fold(text);
    std::u32string letters;  // for the scripts without spaces
    for (const char32_t c : folded) {
        if (IsLetterOrDigit(c)) letters += c;
    }
    const auto words = Words(folded);
    for (const Word& word : words_) {
        if (word.anywhere) {
            if (letters.find(word.letters) != std::u32string::npos) return true;
            continue;
        }
        for (const auto& w : words) {
            if (StartsWithWord(w, word.letters)) return true;
        }
    }
    return false;
}

std::string WordFilter::Digest() const {
    std::string joined = "2\n";  // the matching rules' version: a new one marks every map again
    for (const auto& w : sources_) joined += w + '\n';
    uint64_t hash = 1469598103934665603ull;  // FNV-1a: the same on every build and machine
    for (const char c : joined) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return std::to_string(sources_.size()) + ":" + std::to_string(hash);
}

}  // namespace mapserver
