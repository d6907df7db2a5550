#include "os/Hyphenator.h"

#include <fcntl.h>
#include <hyphen.h>
#include <unicode/uchar.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "os/FileDescriptor.h"
#include "os/Sandbox.h"
#include "os/Utf8.h"

namespace os {

namespace {

constexpr std::string_view kSoftHyphen = "\xc2\xad";

// The bundle writes its dictionaries in UTF-8, where the library counts breaks by letter; a
// dictionary in another encoding would count by byte and is not used.
bool isUtf8Dictionary(const std::filesystem::path& path) {
    const FileDescriptor in = file::openRegular(path, O_RDONLY);
    if (!in) return false;
    constexpr std::string_view kFirstLine = "UTF-8";
    char start[8] = {};
    const ssize_t got = ::pread(in.get(), start, sizeof start, 0);
    if (got < static_cast<ssize_t>(kFirstLine.size())) return false;
    const std::string_view text(start, static_cast<size_t>(got));
    return text.substr(0, kFirstLine.size()) == kFirstLine &&
           (text.size() == kFirstLine.size() || text[kFirstLine.size()] == '\n' ||
            text[kFirstLine.size()] == '\r');
}

}  // namespace

void Hyphenator::Free::operator()(_HyphenDict* dictionary) const {
    hnj_hyphen_free(dictionary);
}

Hyphenator::Hyphenator(std::string_view language) {
    const auto path = Sandbox::shared().resourcePath("hyphen/" + std::string(language) + ".dic");
    if (!path || !isUtf8Dictionary(*path)) return;
    dictionary_.reset(hnj_hyphen_load(path->c_str()));
}

Hyphenator::~Hyphenator() = default;

// One run of letters with its breaks. The patterns match lower-case letters; lowering one code
// point at a time keeps the letters where they were.
std::string Hyphenator::hyphenatedWord(const std::string& word, int edge) const {
    std::string lowered;
    std::vector<size_t> starts;  // byte offset of each letter in `word`
    for (size_t i = 0; i < word.size();) {
        const Utf8Letter letter = utf8LetterAt(word, i);
        starts.push_back(i);
        appendUtf8(lowered,
                   static_cast<uint32_t>(u_tolower(static_cast<UChar32>(letter.codePoint))));
        i += letter.length;
    }
    const int letters = static_cast<int>(starts.size());
    // The word's own ends keep `edge` letters; where a compound's parts meet, the
    // dictionary's own minimum holds.
    std::vector<char> hyphens(lowered.size() + 5, '0');
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    const int failed =
        hnj_hyphen_hyphenate3(dictionary_.get(), lowered.c_str(), static_cast<int>(lowered.size()),
                              hyphens.data(), nullptr, &rep, &pos, &cut, edge, edge, 0, 0);
    std::vector<bool> nonStandard(static_cast<size_t>(letters), false);
    if (rep) {
        for (int i = 0; i < letters; ++i) {
            nonStandard[static_cast<size_t>(i)] = rep[i] != nullptr;
            std::free(rep[i]);
        }
        std::free(rep);
    }
    std::free(pos);
    std::free(cut);
    if (failed) return word;
    // hyphens[i] odd: a break after letter i (the library keeps `edge` letters at either end).
    // A break that changes the letters around it
    // ("Schiffahrt" into "Schiff-fahrt") is left out: a soft hyphen cannot say it.
    std::string out;
    size_t copied = 0;
    for (int i = 0; i + 1 < letters; ++i) {
        if ((hyphens[static_cast<size_t>(i)] & 1) == 0 || nonStandard[static_cast<size_t>(i)])
            continue;
        const size_t at = starts[static_cast<size_t>(i + 1)];
        out.append(word, copied, at - copied);
        out.append(kSoftHyphen);
        copied = at;
    }
    out.append(word, copied);
    return out;
}

std::string Hyphenator::softHyphenated(std::string_view text, int edge) const {
    if (!dictionary_) return std::string(text);
    std::string out;
    std::string word;
    const auto flush = [&] {
        if (!word.empty()) out += hyphenatedWord(word, edge);
        word.clear();
    };
    for (size_t i = 0; i < text.size();) {
        const Utf8Letter letter = utf8LetterAt(text, i);
        const std::string_view bytes = text.substr(i, letter.length);
        if (letter.valid && u_isalpha(static_cast<UChar32>(letter.codePoint)))
            word.append(bytes);
        else {
            flush();
            out.append(bytes);
        }
        i += letter.length;
    }
    flush();
    return out;
}

}  // namespace os
