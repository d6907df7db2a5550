// The certificate's template, as drawn once by its designer: the header labels, then one template
// panel whose summary band and list title lend their frames and text attributes to every section
// panel. Only the group-1 labels serve as templates; the others just hold their group names.
#include "flows/certificate/CertificateTemplateView.h"
#include "ui/Label.h"

namespace {

// With these two figures every section panel is 540 - 2 x 20 = 500 wide, and the frames below are
// worked out from that.
constexpr double kCertificateWidth = 540;
constexpr double kCertificateSideMargin = 20;
constexpr gfx::Color kCertificateBackground{0.153, 0.467, 0.757, 1};
constexpr gfx::Color kCertificatePanelBackground{1, 1, 1, 1};
constexpr gfx::Color kCertificateBandBackground{0.91, 0.945, 0.98, 1};

// The callers store the result in weak outlets, so the parent's hold on its subview is what keeps
// the label alive. Adding it here, before the local pointer goes away, is therefore essential. The
// text stays empty at this stage.
std::shared_ptr<ui::Label> certificateHeaderLabel(ui::View& parent, const gfx::Rect& frame,
                                                  const gfx::Font& font, gfx::TextAlignment align) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setFont(font);
    label->setTextColor(gfx::Color::white());
    label->setTextAlignment(align);
    parent.addSubview(label);
    return label;
}

// A template label whose attributed text carries the attributes the panels reuse.
std::shared_ptr<ui::Label> certificateTemplateLabel(ui::View& parent, const gfx::Rect& frame,
                                                    const std::string& sample,
                                                    const gfx::TextAttributes& attributes) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setAttributedText(gfx::AttributedString(sample, attributes));
    parent.addSubview(label);
    return label;
}

}  // namespace

// Builds the view tree from the top down and records the outlets on the way. Frames are relative
// to the direct parent: the header labels and the panel sit in the certificate, the band and list
// titles in the panel, and the summary labels in their column holders.
std::shared_ptr<CertificateTemplateView> CertificateTemplateView::loadTemplate() {
    auto view = std::make_shared<CertificateTemplateView>();
    view->setFrame({0, 0, kCertificateWidth, 480});
    view->setBackgroundColor(kCertificateBackground);
    view->setAccessibilityIdentifier("certificate");

    // The titles run from x 20 to 180. The values start at 190 and are 540 - 190 - 20 = 330 wide,
    // so they end at the right margin with a gap of 10 between the two.
    const double valueX = kCertificateSideMargin + 170;
    const double valueWidth = kCertificateWidth - valueX - kCertificateSideMargin;
    view->headerTitleLabel = certificateHeaderLabel(
        *view, {kCertificateSideMargin, 24, kCertificateWidth - 2 * kCertificateSideMargin, 40},
        gfx::Font::boldSystemFont(30), gfx::TextAlignment::Center);
    // Holds the addresses of the outlets, not copies, so that the loop assigns the view's own
    // members. A copied weak pointer would leave them empty.
    const std::array<std::pair<std::weak_ptr<ui::Label>*, std::weak_ptr<ui::Label>*>, 3> rows = {{
        {&view->headerSpecTitleLabel, &view->headerSpecValueLabel},
        {&view->headerProgressTitleLabel, &view->headerProgressValueLabel},
        {&view->headerDateTitleLabel, &view->headerDateValueLabel},
    }};
    // The rows land at 82, 112 and 142. The loop leaves rowY at 172, which puts the panel's top at
    // 184, so another row would push the panel down by itself.
    double rowY = 82;
    for (const auto& [title, value] : rows) {
        *title = certificateHeaderLabel(*view, {kCertificateSideMargin, rowY, 160, 24},
                                        gfx::Font::systemFont(17), gfx::TextAlignment::Left);
        *value = certificateHeaderLabel(*view, {valueX, rowY, valueWidth, 24},
                                        gfx::Font::boldSystemFont(17), gfx::TextAlignment::Right);
        rowY += 30;
    }

    auto panel = std::make_shared<ui::View>(gfx::Rect{
        kCertificateSideMargin, rowY + 12, kCertificateWidth - 2 * kCertificateSideMargin, 300});
    panel->setBackgroundColor(kCertificatePanelBackground);
    view->addSubview(panel);
    view->detailView = panel;
    auto band = std::make_shared<ui::View>(gfx::Rect{0, 0, panel->frame().width(), 100});
    band->setBackgroundColor(kCertificateBandBackground);
    panel->addSubview(band);
    view->detailHeaderView = band;

    gfx::TextAttributes pass, total, name, listTitle;
    pass.font = gfx::Font::boldSystemFont(32);
    pass.foregroundColor = gfx::Color{0.2, 0.2, 0.2, 1};
    total.font = gfx::Font::systemFont(16);
    total.foregroundColor = gfx::Color{0.45, 0.5, 0.55, 1};
    name.font = gfx::Font::systemFont(14);
    name.foregroundColor = gfx::Color{0.25, 0.3, 0.36, 1};
    listTitle.font = gfx::Font::boldSystemFont(17);
    listTitle.foregroundColor = kCertificateBackground;
    // The band is 500 wide, so each of the four groups gets 125 and the holders start at 0, 125,
    // 250 and 375.
    const double column = band->frame().width() / kGroupCount;
    for (size_t g = 0; g < kGroupCount; ++g) {
        auto holder = std::make_shared<ui::View>(gfx::Rect{column * g, 0, column, 100});
        band->addSubview(holder);
        // The passed count fills the left half of its column, 62.5 wide, and the total begins
        // exactly where it ends. The total sits 12 lower because its font is half the size.
        view->detailSumGrpPassLabel[g] =
            certificateTemplateLabel(*holder, {0, 14, column / 2, 40}, "99", pass);
        view->detailSumGrpTotalLabel[g] =
            certificateTemplateLabel(*holder, {column / 2, 26, column / 2, 22}, "/99", total);
        view->detailSumGrpNameLabel[g] =
            certificateTemplateLabel(*holder, {6, 60, column - 12, 34}, "Group", name);
        // These titles belong to the panel rather than the band: they start at 110, 10 below the
        // band's bottom edge, and follow at 150, 190 and 230.
        view->detailGrpNameLabel[g] =
            certificateTemplateLabel(*panel, {8, 110 + 40.0 * g, 140, 30}, "Group", listTitle);
    }
    return view;
}
