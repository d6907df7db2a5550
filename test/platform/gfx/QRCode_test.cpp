// Draws texts as QR codes, reads them back with ZXing and checks the image's size, colours and
// quiet zone. A round trip goes from text to image to enlarged pixels to decoder, so a fault in
// the drawing shows up as a text that differs.
#define ZX_USE_UTF8 1  // text() as UTF-8
#include "gfx/QRCode.h"

#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include "TestEnvironment.h"

using namespace gfx;

namespace {

class QRCodeTest : public kvtest::EnvironmentTest {};

std::string readBack(const Image& img) {
    // Scanners want more than one pixel per module.
    Image big = img.resized({img.size().width * 4, img.size().height * 4}, 1, false);
    // The view below only points into this buffer, so the vector has to stay alive until
    // ReadBarcode returns.
    std::vector<uint8_t> rgba = big.rgba();
    ZXing::ImageView view(rgba.data(), big.pixelWidth(), big.pixelHeight(),
                          ZXing::ImageFormat::RGBX);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    auto result = ZXing::ReadBarcode(view, hints);
    return result.isValid() ? result.text() : std::string("<unreadable>");
}

}  // namespace

TEST_F(QRCodeTest, CodesReadBackToTheirText) {
    const std::string texts[] = {
        "hello",
        "https://example.com/webview/app/ad?margin=44",
        "CYgTqr4a8RrPKxRfX2ZU3wz0cFq6Vx6GXv6xl0Z1G0w=",
        "中文內容",
        std::string(500, 'x'),
    };
    for (const auto& text : texts) {
        Image img = QRCode::image(text);
        ASSERT_TRUE(img) << text;
        EXPECT_EQ(img.scale(), 1);
        EXPECT_EQ(img.size().width, img.size().height);
        EXPECT_EQ(readBack(img), text);
    }
}

TEST_F(QRCodeTest, OnePointPerModuleWithItsQuietZone) {
    auto modules = QRCode::modules("hello");
    ASSERT_EQ(modules.size(), 21u);  // the smallest symbol
    Image img = QRCode::image("hello", QRCode::Correction::Medium, 4);
    // 21 modules and a quiet zone of 4 on either side make 21 + 2 * 4 = 29 points, and the first
    // dark module sits at 4, 4.
    EXPECT_EQ(img.size(), (Size{29, 29}));
    EXPECT_EQ(img.pixel(0, 0), Color::white());
    EXPECT_EQ(img.pixel(4, 4), Color::black());  // corner of a finder pattern
    EXPECT_EQ(QRCode::image("hello", QRCode::Correction::Medium, 0).size(), (Size{21, 21}));
}

TEST_F(QRCodeTest, TextTooLongForAnySymbolGivesNoImage) {
    EXPECT_FALSE(QRCode::image(std::string(8000, 'x')));
    EXPECT_TRUE(QRCode::modules(std::string(8000, 'x')).empty());
}
