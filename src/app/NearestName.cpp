/*
 * Folds both sides to one case before comparing, so the equality test and the whole-word search
 * see the same letters; the search for a near name is left to os::nearestText.
 */
#include "app/NearestName.h"

#include <cctype>

#include "os/TextCase.h"

bool sameName(std::string_view a, std::string_view b) {
    return os::foldCase(a) == os::foldCase(b);
}

namespace {

// Spaces, hyphens, slashes and brackets part words; a letter of any script does not.
bool partsWords(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x80 && !std::isalnum(byte);
}

}  // namespace

bool namesWords(std::string_view name, std::string_view words) {
    const std::string text = os::foldCase(name), wanted = os::foldCase(words);
    if (wanted.empty() || partsWords(wanted.front()) || partsWords(wanted.back())) return false;
    // A hit inside a longer word does not end the search, which resumes one byte on: "phone" in
    // "Microphone phone" is refused at 5 and accepted at 11.
    for (size_t at = text.find(wanted); at != std::string::npos; at = text.find(wanted, at + 1)) {
        const size_t end = at + wanted.size();
        if ((at == 0 || partsWords(text[at - 1])) && (end == text.size() || partsWords(text[end])))
            return true;
    }
    return false;
}

std::optional<std::string> nearestName(std::string_view given,
                                       const std::vector<std::string>& names) {
    return os::nearestText(given, names);
}
