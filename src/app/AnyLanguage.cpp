/*
 * Collects the wording of given keys from the app's JSON string tables, and finds which key a
 * typed word stands for by comparing it with that list.
 */
#include "app/AnyLanguage.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/NearestName.h"
#include "core/CustomUtil.h"
#include "os/Sandbox.h"

std::vector<std::pair<std::string, std::string>> textsInEveryLanguage(
    const std::vector<std::string>& keys) {
    std::vector<std::string> tables;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives no entries instead of an
    // exception.
    for (const auto& entry :
         std::filesystem::directory_iterator(os::Sandbox::shared().resourceDir() / "strings", ec))
        if (entry.path().extension() == ".json") tables.push_back(entry.path().stem().string());
    // Directory order is unspecified; sorting keeps the result, and the first match taken from it,
    // repeatable.
    std::sort(tables.begin(), tables.end());
    std::vector<std::pair<std::string, std::string>> texts;
    // The tables are read once and kept, as the app keeps the one it shows.
    for (const auto& table : tables)
        for (const auto& key : keys)
            if (std::string text = CustomUtil::textOfKeyInTable(key, table); text != key)
                texts.emplace_back(key, std::move(text));
    return texts;
}

std::optional<std::string> keyNamedInAnyLanguage(std::string_view name,
                                                 const std::vector<std::string>& keys) {
    // The first match wins.
    for (const auto& [key, text] : textsInEveryLanguage(keys))
        if (sameName(text, name)) return key;
    return std::nullopt;
}
