#include "playerdata/CSVLoader.h"

#include "platform/Log.h"
#include "platform/Resources.h"

namespace {

std::vector<std::string_view> SplitAt(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        if (at == std::string_view::npos) break;
        parts.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

}  // namespace

void CSVLoader::LoadCSV(const std::string& fileName) {
    csvFile = ml::Resources::LoadText(fileName);
}

std::vector<std::string> CSVLoader::SplitRow(std::string_view row) {
    // Same split as the pattern ,(?=(?:[^"]*"[^"]*")*(?![^"]*")), computed in one pass from
    // the end of the row so long rows cost linear time.
    std::vector<std::string> fields;
    size_t end = row.size();
    bool evenQuotesAfter = true;
    for (size_t i = row.size(); i-- > 0;) {
        if (row[i] == '"') {
            evenQuotesAfter = !evenQuotesAfter;
        } else if (row[i] == ',' && evenQuotesAfter) {
            fields.emplace_back(row.substr(i + 1, end - i - 1));
            end = i;
        }
    }
    fields.emplace_back(row.substr(0, end));
    return {fields.rbegin(), fields.rend()};
}

std::string CSVLoader::TrimField(std::string_view field) const {
    size_t first = 0;
    while (first < field.size() && (field[first] == ' ' || field[first] == surround)) ++first;
    size_t last = field.size();
    while (last > first && field[last - 1] == surround) --last;
    return std::string(field.substr(first, last - first));
}

namespace {

// The file with every line end (CR LF, CR alone, LF) made the line separator.
std::string NormalisedLineEnds(const std::string& text, char lineSeparator) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back(lineSeparator);
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

bool BalancedQuotes(std::string_view row, char surround) {
    size_t quotes = 0;
    for (char c : row) quotes += c == surround;
    return quotes % 2 == 0;
}

}  // namespace

CSVLoader::Dictionary CSVLoader::GetDictionaryValuies(const std::string& attributeId) const {
    return std::move(GetDictionaryValuies(std::vector<std::string>{attributeId}).front());
}

std::vector<CSVLoader::Dictionary> CSVLoader::GetDictionaryValuies(
    const std::vector<std::string>& attributeIds) const {
    std::vector<Dictionary> result(attributeIds.size());
    if (!csvFile) return result;
    const std::string text = NormalisedLineEnds(*csvFile, lineSeparator);
    const auto rows = SplitAt(text, std::string_view(&lineSeparator, 1));
    // The tables of all languages come from one file: say what is wrong with it once.
    const size_t fileHash = std::hash<std::string>()(text);
    const bool report = !reportedFile_ || *reportedFile_ != fileHash;
    reportedFile_ = fileHash;

    const auto header =
        SplitAt(rows[0], fieldSeparator.empty() ? std::string_view("\",\"") : fieldSeparator[0]);
    std::vector<size_t> columns;  // of the tables that have one, by index into result
    std::vector<size_t> tables;
    for (size_t a = 0; a < attributeIds.size(); ++a) {
        size_t column = header.size();
        for (size_t i = 0; i < header.size(); ++i) {
            if (TrimField(header[i]) == attributeIds[a]) {
                column = i;
                break;
            }
        }
        if (column == header.size()) {
            ml::Log::Warning("no column for " + attributeIds[a] + " in the translations file");
            continue;
        }
        columns.push_back(column);
        tables.push_back(a);
    }
    if (columns.empty()) return result;

    for (size_t r = 1; r < rows.size(); ++r) {
        if (rows[r].empty()) continue;
        const std::string number = std::to_string(r + 1);
        // An odd number of quotes moves the separators of every later field.
        if (!BalancedQuotes(rows[r], surround)) {
            if (report)
                ml::Log::Warning("translations file row " + number +
                                 " is malformed (unbalanced quotes); skipped");
            continue;
        }
        const auto fields = SplitRow(rows[r]);
        if (report && fields.size() != header.size())
            ml::Log::Warning("translations file row " + number + " has " + std::to_string(fields.size()) +
                             " fields, the header has " + std::to_string(header.size()));
        const std::string key = TrimField(fields[0]);
        for (size_t c = 0; c < columns.size(); ++c) {
            if (fields.size() <= columns[c]) continue;
            Dictionary& table = result[tables[c]];
            if (table.count(key)) continue;
            table.emplace(key, TrimField(fields[columns[c]]));
        }
    }
    return result;
}
