#include "flows/certificate/CertificateTemplateView.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/TestUtil.h"
#include "framework/CustomImageMaker.h"
#include "gfx/Text.h"
#include "os/Calendar.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "os/Hyphenator.h"
#include "os/NumberText.h"
#include "os/Utf8.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {

// A test's name is set in bold of this size, and shrinks to fit no further than the smallest
// size. The image has one pixel per point, so a size is the letters' height in pixels on it:
// at 13 a capital is 9.5 pixels high and reads as the names around it do.
constexpr double kItemNameSize = 15, kItemNameSmallest = 13;
// Rows of two names are this far apart, which holds two lines of the full size; a row with a
// taller name grows by what that name needs beyond them.
constexpr double kItemRowPitch = 37, kItemNameWidth = 130;

// The first character's attributes of a template label.
gfx::TextAttributes certificateFirstAttributes(const std::weak_ptr<ui::Label>& weak) {
    auto label = weak.lock();
    if (!label || !label->attributedText() || label->attributedText()->empty()) return {};
    return label->attributedText()->attributesAt(0);
}

gfx::Rect certificateFrameOf(const std::weak_ptr<ui::Label>& weak) {
    auto label = weak.lock();
    return label ? label->frame() : gfx::Rect{};
}

std::shared_ptr<ui::Label> certificateAttributedLabel(const gfx::Rect& frame,
                                                      const std::string& text,
                                                      const gfx::TextAttributes& attributes) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setAttributedText(gfx::AttributedString(text, attributes));
    return label;
}

// The byte where the last letter (code point) of `text` begins.
size_t certificateLastLetterAt(const std::string& text) {
    size_t at = text.size();
    while (at > 0 && (static_cast<unsigned char>(text[at - 1]) & 0xC0) == 0x80) --at;
    return at > 0 ? at - 1 : 0;
}

// True when the last of the lines `text` takes holds a single letter, with nothing after it but
// closing marks ("細）"): a Japanese or Chinese name breaks between any two letters, and one left
// alone reads as a stray mark rather than the end of the name.
bool certificateLeavesOneLetterAlone(const std::string& text, double width,
                                     const gfx::TextLayoutOptions& options, int lines) {
    if (lines < 2) return false;
    static constexpr std::string_view kClosingMarks[] = {")", "）", "」", "』", "】", "。", "、",
                                                         ".", ",",  "!",  "?",  "！", "？"};
    std::string shorter = text;
    const auto endsWithMark = [&shorter] {
        return std::any_of(std::begin(kClosingMarks), std::end(kClosingMarks),
                           [&shorter](std::string_view mark) { return shorter.ends_with(mark); });
    };
    while (!shorter.empty() && endsWithMark()) shorter.resize(certificateLastLetterAt(shorter));
    if (shorter.empty()) return false;
    shorter.resize(certificateLastLetterAt(shorter));
    return gfx::measureText(shorter, width, options).totalLineCount == lines - 1;
}

// The largest size from `font`'s own down to three fifths of it at which `text` fits `width` in
// at most `lines` lines (0: any number) and `height` points (0: any), without being cut short or
// having a word split where its language allows no break, and without a letter alone on its last
// line where a smaller size avoids it: names that differ only at their end ("... (Front camera)",
// "... (Back camera)") stay told apart.
gfx::Font certificateFittingFont(const std::string& text, const gfx::Font& font, double width,
                                 int lines, double height = 0) {
    constexpr double kSmallestShare = 0.6, kStep = 0.5;
    const double largest = font.pointSize(), smallest = largest * kSmallestShare;
    gfx::TextLayoutOptions options;
    options.numberOfLines = lines;
    std::optional<gfx::Font> fitting;
    for (double size = largest; size >= smallest; size -= kStep) {
        options.font = font.withSize(size);
        const gfx::TextMetrics metrics = gfx::measureText(text, width, options);
        if (metrics.truncated || metrics.brokeWord ||
            (height > 0 && metrics.size.height > height + 0.5))
            continue;
        if (!certificateLeavesOneLetterAlone(text, width, options, metrics.lineCount))
            return options.font;
        if (!fitting) fitting = options.font;
    }
    return fitting.value_or(font.withSize(smallest));
}

// A test's name as its item label shows it, and the font it is drawn in.
struct CertificateName {
    std::string text;
    gfx::Font font;
    int lines = 2;
};

// A word's letters (code points), each with the byte where it begins.
struct CertificateLetter {
    char32_t code = 0;
    size_t at = 0;
};

std::vector<CertificateLetter> certificateLetters(const std::string& word) {
    std::vector<CertificateLetter> letters;
    for (size_t i = 0; i < word.size();) {
        const os::Utf8Letter letter = os::utf8LetterAt(word, i);
        letters.push_back({letter.codePoint, i});
        i += letter.length;
    }
    return letters;
}

char32_t certificateLower(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;  // Cyrillic capitals
    if (c == 0x401) return 0x451;                 // Ё
    return c;
}

// What a letter is to syllables in Latin and Cyrillic words. Letters of other scripts, and
// Latin ones with marks ("ä", "é"), count as vowels; the Cyrillic signs and "й" go with the
// letter before them and start no syllable.
enum class CertificateSound { Vowel, Consonant, Other };

CertificateSound certificateSound(char32_t letter) {
    const char32_t c = certificateLower(letter);
    if (c >= 'a' && c <= 'z')
        return std::u32string_view(U"aeiouy").find(c) == std::u32string_view::npos
                   ? CertificateSound::Consonant
                   : CertificateSound::Vowel;
    if ((c >= 0x430 && c <= 0x44F) || c == 0x451) {
        if (std::u32string_view(U"аеёиоуыэюя").find(c) != std::u32string_view::npos)
            return CertificateSound::Vowel;
        if (c == U'й' || c == U'ь' || c == U'ъ') return CertificateSound::Other;
        return CertificateSound::Consonant;
    }
    if (c < 0x80) return CertificateSound::Other;  // digits, marks
    return CertificateSound::Vowel;
}

// Whether a word may break before its letter `at`, as syllables part: a consonant (or "ch",
// "ck", "ph", "sh", "th", "sch") that a vowel follows starts a syllable, and takes no other
// consonant before it along ("Be-schleu-ni-gungs-sen-sor", "Сверх-ши-ро-ко-у-голь-на-я").
bool certificateSplitsBefore(const std::vector<CertificateLetter>& word, size_t at) {
    using Sound = CertificateSound;
    const auto lower = [&word](size_t i) {
        return i < word.size() ? certificateLower(word[i].code) : char32_t{0};
    };
    if (at == 0 || at >= word.size() || certificateSound(word[at].code) != Sound::Consonant)
        return false;
    const char32_t before = lower(at - 1);
    if (certificateSound(before) == Sound::Other && before != U'й' && before != U'ь' &&
        before != U'ъ')
        return false;
    const std::u32string pair{before, lower(at)};
    for (std::u32string_view unit : {U"ch", U"ck", U"ph", U"sh", U"th", U"sc"})
        if (pair == unit) return false;
    size_t unit = 1;
    if (lower(at) == 's' && lower(at + 1) == 'c' && lower(at + 2) == 'h')
        unit = 3;
    else if ((lower(at + 1) == 'h' &&
              std::u32string_view(U"cpst").find(lower(at)) != std::u32string_view::npos) ||
             (lower(at) == 'c' && lower(at + 1) == 'k'))
        unit = 2;
    return at + unit < word.size() && certificateSound(word[at + unit].code) == Sound::Vowel;
}

// How many letters a line keeps on either side of a hyphen inside a word.
constexpr int kHyphenEdge = 3;

// `text` with a soft hyphen wherever its language's hyphenation patterns let a word break,
// three letters at least from either end: a line breaks there, with a hyphen, only where it
// must. A language without patterns breaks where a syllable begins.
std::string certificateHyphenated(const std::string& text, const os::Hyphenator& hyphenator) {
    if (hyphenator.hasPatterns()) return hyphenator.softHyphenated(text, kHyphenEdge);
    static constexpr std::string_view kSoftHyphen = "\xc2\xad";
    std::string out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        const auto letters = certificateLetters(word);
        size_t copied = 0;
        for (size_t at = kHyphenEdge; at + kHyphenEdge <= letters.size(); ++at) {
            if (!certificateSplitsBefore(letters, at)) continue;
            out.append(word, copied, letters[at].at - copied);
            out.append(kSoftHyphen);
            copied = letters[at].at;
        }
        out.append(word, copied);
        if (end < text.size()) out += ' ';
        start = end + 1;
    }
    return out;
}

// A test's name in `width`: the largest size down to `smallest` points at which it fits whole
// in two lines, breaking only between words, else with a word too long for a line broken by a
// hyphen; else the same in three lines, then four (its row grows to hold it). It never shrinks
// below `smallest`: what fits nowhere takes the lines it needs at that size.
CertificateName certificateItemName(const std::string& name, const gfx::Font& font, double width,
                                    double smallest, const os::Hyphenator& hyphenator) {
    constexpr double kStep = 0.5;
    gfx::TextLayoutOptions options;
    const auto fits = [&](const std::string& text) {
        const gfx::TextMetrics metrics = gfx::measureText(text, width, options);
        return !metrics.truncated && !metrics.brokeWord &&
               !certificateLeavesOneLetterAlone(text, width, options, metrics.lineCount);
    };
    for (int lines : {2, 3, 4}) {
        options.numberOfLines = lines;
        const double largest = font.pointSize();
        for (double size = largest; size >= smallest; size -= kStep) {
            options.font = font.withSize(size);
            if (fits(name)) return {name, options.font, lines};
        }
        const std::string hyphenated = certificateHyphenated(name, hyphenator);
        if (hyphenated == name) continue;
        for (double size = largest; size >= smallest; size -= kStep) {
            options.font = font.withSize(size);
            if (fits(hyphenated)) return {hyphenated, options.font, lines};
        }
    }
    const std::string hyphenated = certificateHyphenated(name, hyphenator);
    return {hyphenated, font.withSize(smallest), 0};
}

gfx::TextAttributes certificateFitted(gfx::TextAttributes attributes, const std::string& text,
                                      double width, int lines, double height) {
    attributes.font =
        certificateFittingFont(text, attributes.font.value_or(gfx::Font()), width, lines, height);
    return attributes;
}

}  // namespace

std::shared_ptr<CertificateTemplateView> CertificateTemplateView::create() {
    auto view = loadTemplate();
    view->initializeObjects();
    return view;
}

std::string CertificateTemplateView::getGroupName(int64_t index) {
    if (index < 0 || index >= static_cast<int64_t>(kGroupCount)) return {};
    return CustomUtil::langStr(os::format("LOCALIZE_CERTIFICATE_GRP_%d", index + 1));
}

std::string CertificateTemplateView::progressText(uint64_t tested, uint64_t supported) {
    // No supported test would divide by zero; nothing of nothing has been run.
    const float share =
        supported == 0 ? 0.0f : static_cast<float>(tested) * 100.0f / static_cast<float>(supported);
    // With the device's decimal mark: "37,5%" in German.
    return os::localizedDecimal(share, 1) + "%";
}

std::string CertificateTemplateView::dateText(double secondsSince1970) {
    const os::DateComponents today = os::Calendar::components(secondsSince1970);
    return os::format("%d.%02d.%02d", today.year, today.month, today.day);
}

void CertificateTemplateView::readRows() {
    const std::vector<CheckType> professional = CustomSetting::allProfessionalTests();
    CustomSetting::testStatement([&](CheckType type, int64_t score, bool supported, int64_t group) {
        Item item;
        item.kItemID = type;
        item.kItemScore = score;
        // A part the device was found to lack is one the model does not have, as the catalogue's.
        item.kItemSupport = supported && !CustomSetting::isPartMissing(type) ? 1 : 0;
        item.kItemGroupID = group;
        // The catalogue writes groups 0 to 3 only; another group has no list to go to.
        if (item.kItemGroupID < 0 || item.kItemGroupID >= static_cast<int64_t>(kGroupCount)) {
            ++skippedRows_;
            CustomSetting::showInfoOnMonitorWithFormat(
                "Certificate: test %@ has no group %@, left out", item.kItemID, item.kItemGroupID);
            return false;
        }
        const bool isPro =
            std::find(professional.begin(), professional.end(), item.kItemID) != professional.end();
        (isPro ? professional_ : general_)[static_cast<size_t>(item.kItemGroupID)].push_back(item);
        return false;
    });
}

std::shared_ptr<ui::Label> CertificateTemplateView::sectionTitle(const std::string& key,
                                                                 double top) {
    const double width = frame().width();
    auto label = std::make_shared<ui::Label>(gfx::Rect{0.05 * width, top, 0.9 * width, 10});
    label->setFont(gfx::Font::systemFont(20));
    label->setTextColor(gfx::Color::white());
    label->setText(CustomUtil::langStr(key));
    CustomSetting::setLabel_withLines_alignment(*label, 1, gfx::TextAlignment::Center);
    addSubview(label);
    return label;
}

void CertificateTemplateView::initializeObjects() {
    // Captions.
    const std::array<std::pair<std::weak_ptr<ui::Label>*, const char*>, 4> captions = {{
        {&headerTitleLabel, "LOCALIZE_CERTIFICATE_TITLE"},
        {&headerSpecTitleLabel, "LOCALIZE_CERTIFICATE_HWSPEC"},
        {&headerProgressTitleLabel, "LOCALIZE_CERTIFICATE_PROGRESS"},
        {&headerDateTitleLabel, "LOCALIZE_CERTIFICATE_DATE"},
    }};
    for (const auto& [outlet, key] : captions)
        if (auto label = outlet->lock()) label->setText(CustomUtil::langStr(key));
    for (size_t g = 0; g < kGroupCount; ++g) {
        for (auto* outlet : {&detailSumGrpNameLabel[g], &detailGrpNameLabel[g]}) {
            auto label = outlet->lock();
            if (!label) continue;
            gfx::AttributedString text(getGroupName(static_cast<int64_t>(g)),
                                       certificateFirstAttributes(*outlet));
            label->setAttributedText(std::move(text));
        }
    }
    for (auto* outlet : {&headerTitleLabel, &headerSpecTitleLabel, &headerSpecValueLabel,
                         &headerProgressTitleLabel, &headerProgressValueLabel,
                         &headerDateTitleLabel, &headerDateValueLabel})
        if (auto label = outlet->lock()) {
            label->setAdjustsFontSizeToFitWidth(true);
            label->setMinimumScaleFactor(0.3);
        }

    readRows();

    // Attributes and frames the template lends.
    PanelTemplate panel;
    panel.passAttributes = certificateFirstAttributes(detailSumGrpPassLabel[0]);
    panel.totalAttributes = certificateFirstAttributes(detailSumGrpTotalLabel[0]);
    panel.nameAttributes = certificateFirstAttributes(detailSumGrpNameLabel[0]);
    panel.listTitleAttributes = certificateFirstAttributes(detailGrpNameLabel[0]);
    panel.pass = certificateFrameOf(detailSumGrpPassLabel[0]);
    panel.total = certificateFrameOf(detailSumGrpTotalLabel[0]);
    panel.name = certificateFrameOf(detailSumGrpNameLabel[0]);
    panel.listTitle = certificateFrameOf(detailGrpNameLabel[0]);
    if (auto templatePanel = detailView.lock()) {
        panel.x = templatePanel->frame().x();
        panel.y = templatePanel->frame().y();
        panel.width = templatePanel->frame().width();
        panel.background = templatePanel->backgroundColor().value_or(gfx::Color::white());
        if (auto band = detailHeaderView.lock()) {
            panel.bandHeight = band->frame().height();
            panel.bandBackground = band->backgroundColor().value_or(gfx::Color::white());
        }
        templatePanel->removeFromSuperview();
    }

    // The sections.
    const double width = frame().width();
    auto line = std::make_shared<ui::View>(gfx::Rect{0.05 * width, panel.y, 0.9 * width, 1});
    line->setBackgroundColor(gfx::Color::white());
    addSubview(line);
    auto generalTitle = sectionTitle("LOCALIZE_CERTIFICATE_NORMAL_ITEM", line->frame().maxY() + 20);
    auto general = buildPanel(general_, generalTitle->frame().maxY() + 20, panel);
    general->setAccessibilityIdentifier("certificate.general");
    generalPanel_ = general;
    auto proTitle =
        sectionTitle("LOCALIZE_CERTIFICATE_PROFESSIONAL_ITEM", general->frame().maxY() + 40);
    auto professional = buildPanel(professional_, proTitle->frame().maxY() + 20, panel);
    professional->setAccessibilityIdentifier("certificate.professional");
    professionalPanel_ = professional;

    gfx::Rect own = frame();
    own.size.height = professional->frame().maxY() + panel.x;
    setFrame(own);

    // Header values.
    if (auto label = headerSpecValueLabel.lock())
        label->setText(
            os::format("%@ %lluGB", CustomUtil::getMachName(), CustomUtil::getSpaceSize()));
    if (auto label = headerProgressValueLabel.lock())
        label->setText(progressText(tested_, supported_));
    if (auto label = headerDateValueLabel.lock())
        label->setText(dateText(os::Clock::shared().now()));
}

std::shared_ptr<ui::View> CertificateTemplateView::buildPanel(const Section& section, double top,
                                                              const PanelTemplate& t) {
    auto panel = std::make_shared<ui::View>(gfx::Rect{t.x, top, t.width, 10});
    panel->layer().setCornerRadius(20);
    panel->setClipsToBounds(true);
    panel->setBackgroundColor(t.background);
    addSubview(panel);
    auto band = std::make_shared<ui::View>(gfx::Rect{0, 0, t.width, t.bandHeight});
    band->setBackgroundColor(t.bandBackground);
    panel->addSubview(band);

    const auto groups = static_cast<size_t>(std::count_if(
        section.begin(), section.end(), [](const auto& list) { return !list.empty(); }));
    const double columnWidth = groups ? t.width / static_cast<double>(groups) : 0;
    double running = t.bandHeight;
    size_t column = 0;
    const os::Hyphenator hyphenator(CustomUtil::getLang());
    for (size_t g = 0; g < kGroupCount; ++g) {
        const auto& items = section[g];
        if (items.empty()) continue;
        const std::string id = os::format("group%d", g + 1);

        // Summary column.
        auto holder = std::make_shared<ui::View>(
            gfx::Rect{columnWidth * static_cast<double>(column), 0, columnWidth, t.bandHeight});
        holder->setAccessibilityIdentifier(id);
        band->addSubview(holder);
        auto pass = certificateAttributedLabel({0, t.pass.y(), columnWidth / 2, 10}, "99",
                                               t.passAttributes);
        CustomSetting::setLabel_withLines_alignment(*pass, 1, gfx::TextAlignment::Right);
        pass->setAccessibilityIdentifier(id + ".pass");
        holder->addSubview(pass);
        auto total = certificateAttributedLabel(
            {pass->frame().maxX(), t.total.y(), columnWidth / 2, 10},
            os::format("/%lu", static_cast<uint64_t>(items.size())), t.totalAttributes);
        CustomSetting::setLabel_withLines_alignment(*total, 1, gfx::TextAlignment::Left);
        total->setAccessibilityIdentifier(id + ".total");
        holder->addSubview(total);
        const std::string groupName = getGroupName(static_cast<int64_t>(g));
        const double nameWidth = columnWidth - 2 * t.name.x();
        auto name = certificateAttributedLabel(
            {t.name.x(), t.name.y(), nameWidth, t.name.height()}, groupName,
            certificateFitted(t.nameAttributes, groupName, nameWidth, 0, t.name.height()));
        name->setNumberOfLines(0);
        name->setTextAlignment(gfx::TextAlignment::Center);
        holder->addSubview(name);

        // List title, after a separator from the group before.
        if (column > 0) {
            auto separator = std::make_shared<ui::View>(
                gfx::Rect{0.05 * t.width, running - 1, 0.9 * t.width, 1});
            separator->setBackgroundColor(backgroundColor());
            panel->addSubview(separator);
        }
        auto title = certificateAttributedLabel(
            {t.listTitle.x(), running + 3, t.listTitle.width(), t.listTitle.height()}, groupName,
            certificateFitted(t.listTitleAttributes, groupName, t.listTitle.width(), 0,
                              t.listTitle.height()));
        title->setNumberOfLines(0);
        title->setTextAlignment(gfx::TextAlignment::Center);
        panel->addSubview(title);

        // Items, two to a row; a row as high as its taller name needs.
        uint64_t tested = 0, supported = 0;
        bool anyFailed = false;
        double rowTop = 0, rowPitch = kItemRowPitch;
        std::array<CertificateName, 2> rowNames;
        for (size_t i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            if (i % 2 == 0) {
                if (i > 0) rowTop += rowPitch;
                rowPitch = kItemRowPitch;
                for (size_t k = i; k < std::min(i + 2, items.size()); ++k) {
                    CertificateName& named = rowNames[k - i];
                    named = certificateItemName(TestUtil::getTestName(items[k].kItemID),
                                                gfx::Font::boldSystemFont(kItemNameSize),
                                                kItemNameWidth, kItemNameSmallest, hyphenator);
                    gfx::TextLayoutOptions options;
                    options.font = named.font;
                    options.numberOfLines = named.lines;
                    const double beyondTwoLines =
                        gfx::measureText(named.text, kItemNameWidth, options).size.height -
                        2 * gfx::Font::boldSystemFont(kItemNameSize).lineHeight();
                    rowPitch = std::max(rowPitch, std::ceil(kItemRowPitch + beyondTwoLines));
                }
            }
            const double rowMidY = running + rowTop + rowPitch / 2 + 3;
            auto icon = std::make_shared<ui::ImageView>(
                gfx::Rect{i % 2 == 0 ? 160.0 : 335.0, rowMidY - 9, 18, 18});
            if (item.kItemScore != CheckScoreNotTested)
                icon->setImage(CustomImageMaker::imageWithCheckScore(
                    static_cast<CheckScore>(item.kItemScore)));
            icon->setAccessibilityIdentifier(os::format("item%@.icon", item.kItemID));
            panel->addSubview(icon);
            const double iconMidY = icon->frame().midY();
            auto label = std::make_shared<ui::Label>(
                gfx::Rect{icon->frame().maxX() + 10, iconMidY, kItemNameWidth, 10});
            const CertificateName& itemName = rowNames[i % 2];
            label->setFont(itemName.font);
            label->setTextColor(gfx::Color::black());
            label->setText(itemName.text);
            CustomSetting::setLabel_withLines_alignment(*label, itemName.lines,
                                                        gfx::TextAlignment::Left);
            label->setCenter({label->center().x, iconMidY});
            label->setAccessibilityIdentifier(os::format("item%@.name", item.kItemID));
            panel->addSubview(label);
            if (item.kItemSupport == 0) {
                icon->setHidden(true);
                label->setTextColor(gfx::Color::lightGray());
            }
            if (item.kItemScore != CheckScoreNotTested) ++tested;
            if (item.kItemSupport != 0) ++supported;
            if (item.kItemScore == CheckScoreFailed) anyFailed = true;
        }

        // Group totals.
        tested_ += tested;
        supported_ += supported;
        gfx::TextAttributes passColour = t.passAttributes;
        passColour.foregroundColor = CustomSetting::customColor(anyFailed ? 27 : 26);
        pass->setAttributedText(
            gfx::AttributedString(os::format("%d", static_cast<int64_t>(tested)), passColour));
        pass->setTextAlignment(gfx::TextAlignment::Right);
        total->setAttributedText(
            gfx::AttributedString(os::format("/%lu", supported), t.totalAttributes));

        running = std::max(running + rowTop + rowPitch + 6, title->frame().maxY() + 3);
        ++column;
    }
    gfx::Rect own = panel->frame();
    own.size.height = running;
    panel->setFrame(own);
    return panel;
}
