/*
 * Loads one language's string table from JSON into a map, from which texts are then looked up by
 * key.
 */
#include "Vocabulary.h"

#include "os/Sandbox.h"
#include "os/Value.h"

namespace simuser {

std::optional<Vocabulary> Vocabulary::forLanguage(const std::string& language) {
    const auto path = os::Sandbox::shared().resourcePath("strings/" + language + ".json");
    if (!path) return std::nullopt;
    return fromFile(*path);
}

std::optional<Vocabulary> Vocabulary::fromFile(const std::filesystem::path& file) {
    const auto text = os::file::read(file);
    // The syntax is checked before parsing, so malformed text ends here as nullopt.
    if (!text || os::findJSONError(*text)) return std::nullopt;
    const os::Value table = os::parseJSON(*text);
    if (!table.is_object()) return std::nullopt;
    Vocabulary words;
    // Entries that are not strings are skipped: {"a": "x", "b": 3} keeps only a.
    for (const auto& [key, value] : table.items())
        if (value.is_string()) words.texts_[key] = value.get<std::string>();
    return words;
}

std::string Vocabulary::text(const std::string& key) const {
    const auto it = texts_.find(key);
    return it == texts_.end() ? std::string() : it->second;
}

}  // namespace simuser
