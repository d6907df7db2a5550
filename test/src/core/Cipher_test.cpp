// The kiosk text cipher against vectors made with the openssl command line, its QR code read back
// with a barcode reader, and the Base64 and SHA-512 text helpers.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "core/CustomUtil.h"
#include "core/NSStringAES.h"
#include "os/Bundle.h"
#include "services/Crypto.h"
#include "ui/Screen.h"

namespace {

using CipherTest = kvtest::EnvironmentTest;

// Widens each char to two bytes, low byte first, so "AB" gives 41 00 42 00. The cipher works on
// UTF-16LE text, and decrypted bytes are compared with this form. A letter outside ASCII would
// come out wrong, as each byte of its UTF-8 form would become a unit of its own.
std::vector<uint8_t> utf16(const std::string& text) {
    std::vector<uint8_t> out;
    for (char c : text) out.insert(out.end(), {static_cast<uint8_t>(c), 0});  // ASCII only
    return out;
}

// printf '<text as UTF-16LE>' | openssl enc -aes-128-cbc -K <md5 of key UTF-16LE> -iv <md5 of "">
TEST_F(CipherTest, EncryptsWithTheDeploymentKeyAsOpensslDoes) {
    ASSERT_EQ(NSString::cipherKeyText().size(), 32u);
    struct Vector {
        const char* text;
        const char* base64;
    };
    // The lengths follow from UTF-16 and padding to 16-byte blocks. The second text has 43
    // characters, so 86 bytes, padded to 96 and written as 128 Base64 characters. The third has 10
    // units, so 20 bytes, padded to 32 and written as 44.
    const Vector vectors[] = {
        {"", "Av1yrDlfxrkRPcz5sjcWaQ=="},
        {"ATM|T0k3n-42|iPhone15,2|2026-03-02 09:00:00",
         "C7EC8tLu0fXX+A4AlEyUn0w1LqJjRxbpqN7df0o+rUxT9+"
         "dwtYGgYFk7AL7nOAuc94j0EmtzK86WIjlyTCsrujE6phFg"
         "cmh/VRatX1tHwPn1v/eoiu0QzRdH7GucUqb6"},
        {"回收 kiosk ✓", "kHGEUQNizBfggzA6b6yYfYyLY6t709FyU9unLfc6lvE="},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.text);
        EXPECT_EQ(NSString::aci_encryptWithAES(v.text), v.base64);
    }
    // The empty text is one padded block; the same text always gives the same output.
    EXPECT_EQ(NSString::aci_encryptWithAES("")->size(), 24u);
    EXPECT_EQ(NSString::aci_encryptWithAES("same"), NSString::aci_encryptWithAES("same"));
    // Text that is not UTF-8 cannot be encrypted.
    EXPECT_EQ(NSString::aci_encryptWithAES("\xff\xfe"), std::nullopt);
}

TEST_F(CipherTest, IvTextComesFromTheDeployment) {
    const std::string text = "T0k3nT2026-03-02 09:00:00";
    EXPECT_EQ(NSString::cipherIVText(), "");
    // Encrypted before the override below, so that the two results differ only by the IV text.
    const auto shipped = NSString::aci_encryptWithAES(text);
    ASSERT_TRUE(shipped);
    ASSERT_TRUE(os::Bundle::main().setConfigurationOverrides(
        os::Value{{"deployment", {{"stringCipherIV", "kiosk iv"}}}}));
    const auto other = NSString::aci_encryptWithAES(text);
    ASSERT_TRUE(other);
    EXPECT_NE(other, shipped);
    auto cipher = services::Crypto::base64Decode(*other);
    ASSERT_TRUE(cipher);
    // Different output alone would not show which IV was used. Getting the whole text back with
    // "kiosk iv" does, since in CBC a wrong IV spoils the first block.
    EXPECT_EQ(NSString::AES128operation_data_key_iv(NSString::kCCDecrypt, *cipher,
                                                    NSString::cipherKeyText(), "kiosk iv"),
              utf16(text));
}

TEST_F(CipherTest, OperationWithOwnKeyAndIv) {
    const std::string key = "0123456789ABCDEFabcdefGHIJKLmnop";
    // The - 1 drops the literal's closing NUL, leaving 11 bytes. They pad to one block, hence the
    // 32 hex digits expected below.
    const std::vector<uint8_t> plain(std::begin("hello kiosk"), std::end("hello kiosk") - 1);
    // Without an IV text the IV is 16 zero bytes.
    auto zeroIv =
        NSString::AES128operation_data_key_iv(NSString::kCCEncrypt, plain, key, std::nullopt);
    ASSERT_TRUE(zeroIv);
    EXPECT_EQ(services::Crypto::hex(*zeroIv), "17b270129023c502e831c2834bbd6992");
    auto withIv =
        NSString::AES128operation_data_key_iv(NSString::kCCEncrypt, plain, key, "iv text");
    ASSERT_TRUE(withIv);
    EXPECT_EQ(services::Crypto::hex(*withIv), "5e19629196ee89c2b7fdfcd30fd1c3a3");
    auto back =
        NSString::AES128operation_data_key_iv(NSString::kCCDecrypt, *withIv, key, "iv text");
    EXPECT_EQ(back, plain);
    // A wrong key finds bad padding (or garbage), never the text.
    auto wrong =
        NSString::AES128operation_data_key_iv(NSString::kCCDecrypt, *withIv, "other", "iv text");
    // An empty optional also compares unequal to a vector, so this holds for both outcomes.
    EXPECT_NE(wrong, plain);
    // A code that is neither encrypt nor decrypt must give no result.
    EXPECT_EQ(NSString::AES128operation_data_key_iv(7, plain, key, std::nullopt), std::nullopt);
}

TEST_F(CipherTest, KioskTextSurvivesTheQrCode) {
    const std::string kiosk = "ATM|T0k3n-42|iPhone15,2|2026-03-02 09:00:00";
    auto encrypted = NSString::aci_encryptWithAES(kiosk);
    ASSERT_TRUE(encrypted);
    const gfx::Image qr = CustomUtil::qrCodeWithString_width(*encrypted, 200);
    ASSERT_FALSE(qr.isNull());
    EXPECT_EQ(qr.scale(), 1);
    EXPECT_EQ(qr.size().width, qr.size().height);

    // Set before the enlargement, because the new image is expected to take its scale of 2 from
    // the screen.
    ui::Screen::main().configure({375, 667}, 2, {}, 20);
    const gfx::Image large = CustomUtil::createNonInterpolatedImageFromCIImage_withSize(qr, 300);
    ASSERT_FALSE(large.isNull());
    EXPECT_LE(large.size().width, 300);
    // Together with the limit above, this asks for the largest whole multiple that fits. A code 70
    // wide may become 280, but 210 fails because it is not above 230.
    EXPECT_GT(large.size().width, 300 - qr.size().width);
    EXPECT_EQ(large.scale(), 2);
    // Without smoothing every pixel stays black or white.
    for (int i = 0; i < large.pixelWidth(); i += 7) {
        // Samples every seventh pixel of the middle row. Smoothing would leave greys where dark
        // and light modules meet.
        const auto c = large.pixel(i, large.pixelHeight() / 2);
        EXPECT_TRUE(c.r < 0.01 || c.r > 0.99) << i;
    }

    // Kept in a variable because ImageView only points at the pixels, which must live until
    // ReadBarcode returns.
    const auto rgba = large.rgba();
    ZXing::ImageView view(rgba.data(), large.pixelWidth(), large.pixelHeight(),
                          ZXing::ImageFormat::RGBX);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const auto result = ZXing::ReadBarcode(view, hints);
    ASSERT_TRUE(result.isValid());
    // With ZX_USE_UTF8 defined before the include, text() is a std::string and compares directly
    // with the Base64 text.
    EXPECT_EQ(result.text(), *encrypted);

    auto cipher = services::Crypto::base64Decode(result.text());
    ASSERT_TRUE(cipher);
    auto plain = NSString::AES128operation_data_key_iv(NSString::kCCDecrypt, *cipher,
                                                       NSString::cipherKeyText(), std::string());
    EXPECT_EQ(plain, utf16(kiosk));
}

TEST_F(CipherTest, Base64AndSha512Texts) {
    EXPECT_EQ(CustomUtil::base64OfString("Kestrelvale ✓"), "S2VzdHJlbHZhbGUg4pyT");
    EXPECT_EQ(CustomUtil::stringOfBase64String("S2VzdHJlbHZhbGUg4pyT"), "Kestrelvale ✓");
    // These four characters are valid Base64 for FF FE FD, so the decoding works and the refusal
    // comes from the UTF-8 check.
    EXPECT_EQ(CustomUtil::stringOfBase64String("//79"), std::nullopt);       // not UTF-8
    EXPECT_EQ(CustomUtil::stringOfBase64String("S2V zdA=="), std::nullopt);  // outside the alphabet
    EXPECT_EQ(CustomUtil::dataOfBase64String("AAEC"), (std::vector<uint8_t>{0, 1, 2}));
    // Three characters without the closing "=" are refused, not decoded as the two bytes they
    // could hold.
    EXPECT_EQ(CustomUtil::dataOfBase64String("AAE"), std::nullopt);
    EXPECT_EQ(CustomUtil::base64OfString(""), "");
    // printf 'abc' | openssl dgst -sha512
    EXPECT_EQ(CustomUtil::sha512OfString("abc"),
              "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba"
              "3c23a3feebbd"
              "454d4423643ce80e2a9ac94fa54ca49f");
}

}  // namespace
