#pragma once
// Fonts by the names the app uses ("Helvetica", "Helvetica-Bold", "Menlo", "PingFangTC-Regular",
// the system font), mapped to installed families: DejaVu for Latin text, WenQuanYi Micro Hei for
// CJK.
#include <optional>
#include <string>

namespace gfx {

enum class FontWeight { UltraLight, Thin, Light, Regular, Medium, Semibold, Bold, Heavy, Black };

class Font {
  public:
    // The system font, 17 points regular unless asked otherwise.
    Font() : Font(systemFont(17)) {}

    static Font systemFont(double size, FontWeight weight = FontWeight::Regular);
    static Font boldSystemFont(double size);
    static Font italicSystemFont(double size);
    static Font monospacedSystemFont(double size, FontWeight weight = FontWeight::Regular);
    // A font by its name; no value for a name the system does not know.
    static std::optional<Font> named(const std::string& name, double size);
    static constexpr double systemFontSize() { return 17; }
    static constexpr double labelFontSize() { return 17; }
    static constexpr double buttonFontSize() { return 18; }
    static constexpr double smallSystemFontSize() { return 12; }

    const std::string& name() const { return name_; }
    const std::string& familyName() const { return family_; }
    double pointSize() const { return size_; }
    FontWeight weight() const { return weight_; }
    bool isItalic() const { return italic_; }
    bool isMonospaced() const { return kind_ == Kind::Mono; }
    Font withSize(double size) const;

    // Metrics in points: ascender above the baseline, descender below it (negative), line height.
    double ascender() const;
    double descender() const;
    double lineHeight() const;
    double capHeight() const;
    double xHeight() const;

    // Internal: the text engine's description, sizes excluded ("DejaVu Sans,WenQuanYi Micro Hei
    // Bold").
    std::string engineFamilies() const;

    friend bool operator==(const Font& a, const Font& b) {
        return a.name_ == b.name_ && a.size_ == b.size_;
    }

  private:
    enum class Kind { Sans, Serif, Mono, CJK };
    Font(std::string name, std::string family, Kind kind, FontWeight weight, bool italic,
         double size)
        : name_(std::move(name)),
          family_(std::move(family)),
          kind_(kind),
          weight_(weight),
          italic_(italic),
          size_(size) {}

    std::string name_, family_;
    Kind kind_ = Kind::Sans;
    FontWeight weight_ = FontWeight::Regular;
    bool italic_ = false;
    double size_ = 17;
};

}  // namespace gfx
