#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Reads the translations file: a header row of quoted language names, then one row per
// English text with its translations. One loader is made per build of the tables.
class CSVLoader {
public:
    using Dictionary = std::unordered_map<std::string, std::string>;

    // The file being read; empty until LoadCSV found it.
    std::optional<std::string> csvFile;
    char lineSeparator = '\n';
    char surround = '"';
    // Splits the header row: the three characters quote, comma, quote.
    std::vector<std::string> fieldSeparator = {"\",\""};

    // Loads the resource text file at `fileName` ("Translations/Translations").
    void LoadCSV(const std::string& fileName);

    // Key -> text of the column whose header cell is `attributeId` (exactly, once trimmed
    // like a field). Rows end at LF, CR LF or CR. The first row of a key wins; rows too short
    // for the column are skipped, and so are rows with an unbalanced quote, with a warning
    // naming the row (the first call for a file warns). A name in no header cell gives an
    // empty table, with a warning.
    Dictionary GetDictionaryValuies(const std::string& attributeId) const;
    // The same for several columns from one pass over the file, in the order asked.
    std::vector<Dictionary> GetDictionaryValuies(const std::vector<std::string>& attributeIds) const;

    // A row split at every comma outside double quotes, that is, every comma followed by an
    // even number of quote characters up to the end of the row. Fields are not trimmed.
    static std::vector<std::string> SplitRow(std::string_view row);
    // Leading spaces and quotes, then trailing quotes, removed; trailing spaces stay.
    std::string TrimField(std::string_view field) const;

private:
    mutable std::optional<size_t> reportedFile_;  // the file whose row warnings were given
};
