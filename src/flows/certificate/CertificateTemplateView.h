#pragma once
// The certificate's content: a header (device, share of supported tests run, date), then a general
// and a professional section, each a panel with a summary band over the four test groups and every
// enabled test of each group with its result icon. Built from the checkup table inside a template
// whose labels lend their frames and text attributes to the panels.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CheckTypes.h"
#include "gfx/Text.h"
#include "ui/View.h"

namespace ui {
class Label;
}

class CertificateTemplateView : public ui::View {
  public:
    // One enabled checkup row.
    struct Item {
        CheckType kItemID = 0;
        int64_t kItemScore = -1;
        int64_t kItemSupport = 0;
        int64_t kItemGroupID = 0;
    };
    static constexpr size_t kGroupCount = 4;
    using Section = std::array<std::vector<Item>, kGroupCount>;

    // Loads the template, fills it from the database and fits its height.
    static std::shared_ptr<CertificateTemplateView> create();
    // The template alone, as laid out before any content (what create() starts from).
    static std::shared_ptr<CertificateTemplateView> loadTemplate();

    void initializeObjects();
    // Group 0...3 -> its localised name; "" for any other index.
    static std::string getGroupName(int64_t index);

    const Section& generalItems() const { return general_; }
    const Section& professionalItems() const { return professional_; }
    // Over both sections: items whose score is not -1, and items supported on this model.
    uint64_t testedCount() const { return tested_; }
    uint64_t supportedCount() const { return supported_; }
    // Rows left out because their group lies outside 0...3.
    uint64_t skippedRows() const { return skippedRows_; }
    std::shared_ptr<ui::View> generalPanel() const { return generalPanel_.lock(); }
    std::shared_ptr<ui::View> professionalPanel() const { return professionalPanel_.lock(); }

    // tested x 100 / supported with one decimal in the device's locale, in single precision, and
    // "%": "37.5%" ("37,5%" in German); "0.0%" with nothing supported.
    static std::string progressText(uint64_t tested, uint64_t supported);
    // "%d.%02d.%02d" of the date in the device's calendar.
    static std::string dateText(double secondsSince1970);

    // Outlets into the template (its views own them).
    std::weak_ptr<ui::Label> headerTitleLabel, headerSpecTitleLabel, headerSpecValueLabel,
        headerProgressTitleLabel, headerProgressValueLabel, headerDateTitleLabel,
        headerDateValueLabel;
    std::weak_ptr<ui::View> detailView, detailHeaderView;
    std::array<std::weak_ptr<ui::Label>, kGroupCount> detailSumGrpPassLabel, detailSumGrpTotalLabel,
        detailSumGrpNameLabel, detailGrpNameLabel;

  private:
    // What the template panel lends to every section panel.
    struct PanelTemplate {
        double x = 0, y = 0, width = 0, bandHeight = 0;
        gfx::Color background, bandBackground;
        gfx::Rect pass, total, name, listTitle;
        gfx::TextAttributes passAttributes, totalAttributes, nameAttributes, listTitleAttributes;
    };
    void readRows();
    std::shared_ptr<ui::View> buildPanel(const Section& section, double top,
                                         const PanelTemplate& panel);
    std::shared_ptr<ui::Label> sectionTitle(const std::string& key, double top);

    Section general_, professional_;
    uint64_t tested_ = 0, supported_ = 0, skippedRows_ = 0;
    std::weak_ptr<ui::View> generalPanel_, professionalPanel_;
};
