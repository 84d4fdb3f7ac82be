// The expectations table that make-fixtures.sh writes beside the key fixtures (expect.tsv), parsed.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

struct KeyExpectation {
    int line;
    std::string file;        // UTF-8, relative to the fixture folder
    std::string passphrase;  // the bytes to hand over or type (code page 1252 where not ASCII)
    std::string slots;       // public, private, both or none
    std::string type;
    std::string fingerprint;

    bool fillsPublic() const { return slots == "public" || slots == "both"; }
    bool fillsPrivate() const { return slots == "private" || slots == "both"; }
};

// The passphrase column writes "\\" for a backslash and "\xHH" for any other byte it escapes.
inline std::string unescapeTableText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            out += static_cast<char>(std::strtol(text.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

inline std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == '\t')
            fields.emplace_back();
        else if (c != '\r' && c != '\n')
            fields.back() += c;
    }
    return fields;
}

// The rows of the whole table's text; the header line and malformed lines are skipped.
inline std::vector<KeyExpectation> parseExpectTable(const std::string& table) {
    std::vector<KeyExpectation> rows;
    int line = 0;
    size_t start = 0;
    while (start < table.size()) {
        size_t end = table.find('\n', start);
        if (end == std::string::npos)
            end = table.size();
        std::vector<std::string> fields = splitTabs(table.substr(start, end - start));
        start = end + 1;
        if (++line == 1 || fields.size() != 5)
            continue;
        rows.push_back(KeyExpectation{line, fields[0], unescapeTableText(fields[1]), fields[2], fields[3], fields[4]});
    }
    return rows;
}
