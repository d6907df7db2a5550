#pragma once
// The words the simulated user reads on screen, in the run's language: the app's own string table
// for that language, as a person who reads it knows what each button and prompt says.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace simuser {

class Vocabulary {
  public:
    Vocabulary() = default;
    // The table of "strings/<language>.json" in the bundle's resources (such as "en", "hant");
    // nullopt when there is none or it is not an object of texts.
    static std::optional<Vocabulary> forLanguage(const std::string& language);
    static std::optional<Vocabulary> fromFile(const std::filesystem::path& file);

    // The text of `key`; empty when the table has none.
    std::string text(const std::string& key) const;
    void set(const std::string& key, std::string text) { texts_[key] = std::move(text); }

  private:
    std::map<std::string, std::string> texts_;
};

}  // namespace simuser
