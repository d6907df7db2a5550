#pragma once
// Where words of a language may break, from the hyphenation patterns the bundle carries for it
// (hyphen/<language>.dic, cut from the system's dictionaries at build time).
#include <memory>
#include <string>
#include <string_view>

struct _HyphenDict;

namespace os {

class Hyphenator {
  public:
    // The patterns of `language` ("de", "ru"); none when the bundle has no dictionary for it.
    explicit Hyphenator(std::string_view language);
    ~Hyphenator();
    Hyphenator(const Hyphenator&) = delete;
    Hyphenator& operator=(const Hyphenator&) = delete;

    bool hasPatterns() const { return dictionary_ != nullptr; }
    // `text` with a soft hyphen (U+00AD) at each break the patterns allow inside a word, at
    // least `edge` letters from either end of it; the text unchanged without patterns.
    std::string softHyphenated(std::string_view text, int edge) const;

  private:
    struct Free {
        void operator()(_HyphenDict* dictionary) const;
    };
    std::unique_ptr<_HyphenDict, Free> dictionary_;

    std::string hyphenatedWord(const std::string& word, int edge) const;
};

}  // namespace os
