// Writes the bundle's hyphenation dictionaries: for each app language with patterns installed,
// the system's dictionary converted to UTF-8 and cut to the patterns that can match a word of
// that language's string table. Loading a whole dictionary costs seconds (German holds about
// 100,000 patterns); the cut one breaks every word of the table exactly where the whole one does.
//
//   kv_make_hyphen_dictionaries <system hyphen folder> <strings folder> <output folder>

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The app's languages that have patterns, and the system dictionary each is cut from.
struct HyphenSource {
    std::string_view table;
    std::vector<std::string_view> files;
};
const HyphenSource kSources[] = {
    {"de", {"hyph_de_DE.dic", "hyph_de.dic"}}, {"en", {"hyph_en_US.dic", "hyph_en.dic"}},
    {"es", {"hyph_es_ES.dic", "hyph_es.dic"}}, {"fr", {"hyph_fr_FR.dic", "hyph_fr.dic"}},
    {"it", {"hyph_it_IT.dic", "hyph_it.dic"}}, {"ru", {"hyph_ru_RU.dic", "hyph_ru.dic"}},
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// `bytes` in `encoding` as UTF-8 (ICU's converters; "ISO8859-1" is written as libhyphen names it).
std::string toUtf8(const std::string& bytes, std::string encoding) {
    if (encoding == "UTF-8") return bytes;
    if (encoding.rfind("ISO8859-", 0) == 0) encoding.insert(3, "-");
    UErrorCode status = U_ZERO_ERROR;
    std::string out(bytes.size() * 3 + 1, '\0');
    const int32_t length =
        ucnv_convert("UTF-8", encoding.c_str(), out.data(), static_cast<int32_t>(out.size()),
                     bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) throw std::runtime_error("cannot convert from " + encoding);
    out.resize(static_cast<size_t>(length));
    return out;
}

void appendCodePoint(std::string& out, UChar32 c) {
    char buffer[U8_MAX_LENGTH];
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(buffer, length, U8_MAX_LENGTH, c, error);
    if (!error) out.append(buffer, static_cast<size_t>(length));
}

// Every run of letters in `text`, lower-cased a code point at a time as the app does before
// hyphenating.
void collectWords(std::string_view text, std::set<std::string>& words) {
    std::string word;
    const auto flush = [&] {
        if (!word.empty()) words.insert(word);
        word.clear();
    };
    for (int32_t i = 0; i < static_cast<int32_t>(text.size());) {
        UChar32 c = 0;
        U8_NEXT(text.data(), i, static_cast<int32_t>(text.size()), c);
        if (c >= 0 && u_isalpha(c))
            appendCodePoint(word, u_tolower(c));
        else
            flush();
    }
    flush();
}

std::set<std::string> tableWords(const fs::path& table) {
    std::set<std::string> words;
    const nlohmann::json strings = nlohmann::json::parse(readFile(table));
    for (const auto& [key, value] : strings.items())
        if (value.is_string()) collectWords(value.get<std::string>(), words);
    return words;
}

// The letters a pattern matches: digits gone, and a non-standard break's replacement
// ("c1k/k=k,1,2") left off.
std::string patternLetters(std::string_view pattern) {
    pattern = pattern.substr(0, pattern.find('/'));
    std::string letters;
    for (const char c : pattern)
        if (c < '0' || c > '9') letters += c;
    return letters;
}

// Every piece of every word, as the patterns see it: ".word." and, as a compound's parts are
// matched as words of their own, each part of the word with a dot on either side.
std::unordered_set<std::string> wordPieces(const std::set<std::string>& words) {
    std::unordered_set<std::string> pieces;
    for (const std::string& word : words)
        for (size_t start = 0; start < word.size(); ++start)
            for (size_t length = 1; start + length <= word.size(); ++length) {
                const std::string piece = word.substr(start, length);
                pieces.insert(piece);
                pieces.insert("." + piece);
                pieces.insert(piece + ".");
                pieces.insert("." + piece + ".");
            }
    return pieces;
}

bool isHeaderLine(std::string_view line) {
    for (std::string_view key : {"LEFTHYPHENMIN", "RIGHTHYPHENMIN", "COMPOUNDLEFTHYPHENMIN",
                                 "COMPOUNDRIGHTHYPHENMIN", "NOHYPHEN"})
        if (line.rfind(key, 0) == 0) return true;
    return false;
}

std::string trimmed(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    return line.substr(start);
}

// The longest start of `letters`, ending on a whole letter, that is one of `pieces`.
std::string longestPiecePrefix(const std::string& letters,
                               const std::unordered_set<std::string>& pieces) {
    for (size_t length = letters.size(); length > 0; --length) {
        if (length < letters.size() && (static_cast<unsigned char>(letters[length]) & 0xC0) == 0x80)
            continue;
        std::string prefix = letters.substr(0, length);
        if (pieces.contains(prefix)) return prefix;
    }
    return {};
}

// One level of patterns, cut. The library adds no pattern's digits to a longer one it
// contains (the dictionaries come merged) and applies only the longest state a word reaches,
// so a pattern left out must leave the start of it that a word can reach, without digits:
// the states a word passes through stay those of the whole dictionary, and so do its breaks.
class LevelCut {
  public:
    explicit LevelCut(const std::unordered_set<std::string>& pieces) : pieces_(pieces) {}

    void add(const std::string& pattern) {
        const std::string letters = patternLetters(pattern);
        if (pieces_.contains(letters)) {
            // The library keeps the last of two patterns with the same letters (and leaks
            // the first): write only that one.
            if (const auto [at, added] = keptLetters_.try_emplace(letters, kept_.size()); added)
                kept_.push_back(pattern);
            else
                kept_[at->second] = pattern;
        } else if (std::string prefix = longestPiecePrefix(letters, pieces_); !prefix.empty()) {
            bareStates_.insert(std::move(prefix));
        }
    }

    void write(std::ostream& out) const {
        for (const std::string& pattern : kept_) out << pattern << '\n';
        for (const std::string& state : bareStates_)
            if (!keptLetters_.contains(state)) out << state << '\n';
    }

  private:
    const std::unordered_set<std::string>& pieces_;
    std::vector<std::string> kept_;
    std::unordered_map<std::string, size_t> keptLetters_;  // letters -> place in kept_
    std::set<std::string> bareStates_;
};

// The dictionary at `source` cut to `words`, in UTF-8.
void writeCut(const fs::path& source, const std::set<std::string>& words, const fs::path& out) {
    const auto pieces = wordPieces(words);
    std::string bytes = readFile(source);
    const size_t firstEnd = bytes.find('\n');
    const std::string encoding = trimmed(bytes.substr(0, firstEnd));
    const std::string text = toUtf8(bytes.substr(firstEnd + 1), encoding);
    std::ostringstream cut;
    cut << "UTF-8\n";
    auto level = std::make_unique<LevelCut>(pieces);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        line = trimmed(line);
        // The library reads '%' lines as comments; '#' lines match no word's letters.
        if (line.empty() || line[0] == '%' || line[0] == '#') continue;
        if (line.rfind("NEXTLEVEL", 0) == 0) {
            level->write(cut);
            level = std::make_unique<LevelCut>(pieces);
            cut << line << '\n';
        } else if (isHeaderLine(line)) {
            cut << line << '\n';
        } else {
            level->add(line);
        }
    }
    level->write(cut);
    const fs::path temporary = out.string() + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << cut.str();
        if (!file.flush()) throw std::runtime_error("cannot write " + temporary.string());
    }
    fs::rename(temporary, out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: kv_make_hyphen_dictionaries <system hyphen folder> <strings folder> "
                     "<output folder>\n";
        return 2;
    }
    const fs::path system = argv[1];
    const fs::path strings = argv[2];
    const fs::path output = argv[3];
    try {
        fs::create_directories(output);
        for (const HyphenSource& source : kSources) {
            const fs::path bundled = output / (std::string(source.table) + ".dic");
            fs::path found;
            for (std::string_view name : source.files)
                if (fs::exists(system / name)) {
                    found = system / name;
                    break;
                }
            if (found.empty()) {
                // Without the patterns the certificate falls back to its own syllable rule.
                std::cerr << "kv_make_hyphen_dictionaries: no " << source.table << " patterns in "
                          << system.string() << "\n";
                fs::remove(bundled);
                continue;
            }
            const auto words = tableWords(strings / (std::string(source.table) + ".json"));
            writeCut(found, words, bundled);
        }
    } catch (const std::exception& error) {
        std::cerr << "kv_make_hyphen_dictionaries: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
