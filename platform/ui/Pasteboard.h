#pragma once
// The general pasteboard: what the user (or the app) copied last, as texts, an address or an
// image. Each change counts, so a reader can tell that something new was copied.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ui/Types.h"

namespace ui {

class Pasteboard {
  public:
    static Pasteboard& general();
    Pasteboard() = default;  // made by the environment

    // The first text, or nullopt when there is none.
    std::optional<std::string> string() const;
    void setString(const std::string& text);
    std::vector<std::string> strings() const;
    void setStrings(std::vector<std::string> texts);
    std::optional<std::string> url() const;
    void setURL(const std::string& url);
    Image image() const;
    void setImage(const Image& image);

    bool hasStrings() const;
    bool hasURLs() const;
    bool hasImages() const;
    int64_t changeCount() const;

  private:
    void replace(std::vector<std::string> strings, std::optional<std::string> url, Image image);

    mutable std::mutex mutex_;
    std::vector<std::string> strings_;
    std::optional<std::string> url_;
    Image image_;
    int64_t changes_ = 0;
};

}  // namespace ui
