// The certificate image of a finished run: written to Documents at one pixel per point, every
// score drawn in its panel, in English and in Traditional Chinese. The PNGs are also left in the
// test output folder for a person to look at.
#include <gtest/gtest.h>

#include "CertificateTest.h"
#include "core/CheckTypes.h"
#include "gfx/Image.h"
#include "os/Sandbox.h"
#include "ui/ImageView.h"

namespace {

using kvtest::findInView;

class CertificateImageTest : public kvtest::CertificateTest {
  protected:
    // The screen's image, checked against a content view built from the same table.
    void checkImage(const std::string& language, const std::string& file) {
        os::Locale::current().setPreferredLanguages({language});
        auto screen = openCertificate();
        ASSERT_TRUE(screen->isViewLoaded());
        const auto path = CertificateReportViewController::certificateImagePath();
        EXPECT_EQ(path, os::Sandbox::shared().documents() / "certImage.png");
        const gfx::Image image = gfx::Image::fromFile(path);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), screen->certificateViewSize());
        EXPECT_EQ(image.pixelWidth(), static_cast<int>(screen->certificateViewSize().width));
        ASSERT_TRUE(os::file::writeAtomically(kvtest::Environment::outputDir() / file,
                                              *os::file::read(path)));

        auto content = CertificateTemplateView::create();
        EXPECT_EQ(content->frame().size, screen->certificateViewSize());
        const gfx::Color panelWhite = gfx::Color::white();
        size_t icons = 0;
        for (const auto& panel : {content->generalPanel(), content->professionalPanel()}) {
            for (const auto* section : {&content->generalItems(), &content->professionalItems()})
                for (const auto& group : *section)
                    for (const auto& item : group) {
                        auto icon = std::dynamic_pointer_cast<ui::ImageView>(
                            findInView(panel, "item" + std::to_string(item.kItemID) + ".icon"));
                        if (!icon) continue;  // in the other section
                        SCOPED_TRACE(item.kItemID);
                        const gfx::Point centre =
                            icon->convertPoint(icon->bounds().center(), content.get());
                        const gfx::Color drawn =
                            image.pixel(static_cast<int>(centre.x), static_cast<int>(centre.y));
                        if (item.kItemSupport == 0 || item.kItemScore == CheckScoreNotTested) {
                            EXPECT_EQ(drawn, panelWhite);
                        } else {
                            EXPECT_NE(drawn, panelWhite);
                            ++icons;
                        }
                    }
        }
        EXPECT_EQ(icons, content->testedCount());
        EXPECT_GT(icons, 20u);
    }
};

TEST_F(CertificateImageTest, FinishedRunInEnglishAndTraditionalChinese) {
    finishRun({CheckTypeVibrator, CheckTypeFlashlight, 55});
    checkImage("en-US", "certificate_en.png");
    const gfx::Image english =
        gfx::Image::fromFile(CertificateReportViewController::certificateImagePath());

    tester->tap(*tester->findByIdentifier("certificate.close"));
    tester->settle(5);
    checkImage("zh-Hant-TW", "certificate_hant.png");
    const gfx::Image chinese =
        gfx::Image::fromFile(CertificateReportViewController::certificateImagePath());
    // The same scores in other words: the header and captions differ, the grid does not move.
    EXPECT_EQ(english.size(), chinese.size());
    EXPECT_NE(english.pngData(), chinese.pngData());
}

}  // namespace
