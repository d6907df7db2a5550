// Words break where the language's own patterns allow, never nearer an end than asked, and a
// language without patterns keeps its words whole.
#include "os/Hyphenator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TestEnvironment.h"
#include "os/Sandbox.h"

namespace {

// The text with each soft hyphen shown as "-".
std::string shown(std::string text) {
    for (size_t at = text.find("\xc2\xad"); at != std::string::npos; at = text.find("\xc2\xad", at))
        text.replace(at, 2, "-");
    return text;
}

class HyphenatorTest : public kvtest::EnvironmentTest {};

TEST_F(HyphenatorTest, BreaksWordsWhereTheLanguagesDictionarySays) {
    struct Case {
        const char* language;
        const char* text;
        int edge;
        const char* expected;
    };
    const Case cases[] = {
        {"de", "Kopfhöreranschluss", 3, "Kopf-hö-reran-schluss"},
        {"de", "Ultraweitwinkelkamera", 3, "Ultra-weit-win-kel-ka-mera"},
        {"de", "Ladegeschwindigkeit", 3, "Lade-ge-schwin-dig-keit"},
        {"de", "Bildschirmanzeige", 3, "Bild-schirm-an-zeige"},
        {"de", "Beschleunigungssensor", 2, "Be-schleu-ni-gungs-sen-sor"},
        {"fr", "Accéléromètre", 3, "Accé-lé-ro-mètre"},
        {"ru", "Сверхширокоугольная камера", 3, "Сверхши-роко-уголь-ная камера"},
        {"en", "Accelerometer (Motion)", 3, "Accelerom-e-ter (Motion)"},
        {"de", "Ladegeschwindigkeit", 6, "Ladege-schwin-digkeit"},
        {"de", "Nutzungsbedingungen und Datenschutz", 3,
         "Nut-zungs-bedin-gun-gen und Daten-schutz"},
        {"ru", "Условия использования и конфиденциальность", 3,
         "Условия исполь-зо-ва-ния и конфиденци-аль-ность"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.text);
        const os::Hyphenator hyphenator(c.language);
        ASSERT_TRUE(hyphenator.hasPatterns());
        EXPECT_EQ(shown(hyphenator.softHyphenated(c.text, c.edge)), c.expected);
    }
}

TEST_F(HyphenatorTest, WithoutUsablePatternsWordsStayWhole) {
    // A dictionary in a single-byte encoding counts breaks by byte: it is not used.
    const auto bundle = env.root() / "bundle";
    std::filesystem::create_directories(bundle / "hyphen");
    {
        std::ofstream latin(bundle / "hyphen" / "xx.dic");
        latin << "ISO8859-1\n1b1\n";
    }
    {
        std::ofstream utf8(bundle / "hyphen" / "yy.dic");
        utf8 << "UTF-8\n1b1\n";
    }
    os::Sandbox::shared().setResourceDir(bundle);
    EXPECT_TRUE(os::Hyphenator("yy").hasPatterns());
    for (const char* language : {"xx", "tr", "", "../hyphen/yy", "yy.dic"}) {
        SCOPED_TRACE(language);
        const os::Hyphenator hyphenator(language);
        EXPECT_FALSE(hyphenator.hasPatterns());
        EXPECT_EQ(hyphenator.softHyphenated("abababab", 1), "abababab");
    }
    EXPECT_EQ(shown(os::Hyphenator("yy").softHyphenated("abababab 5b5", 1)), "a-b-a-b-a-b-a-b 5b5");
}

// A break that changes the letters around it cannot be shown by a soft hyphen: it is left out,
// and the other breaks of the word stay.
TEST_F(HyphenatorTest, ABreakThatRewritesTheWordIsLeftOut) {
    const auto bundle = env.root() / "bundle";
    std::filesystem::create_directories(bundle / "hyphen");
    {
        std::ofstream dictionary(bundle / "hyphen" / "zz.dic");
        dictionary << "UTF-8\n1b1\nc1c/c=c,1,2\n";
    }
    os::Sandbox::shared().setResourceDir(bundle);
    const os::Hyphenator hyphenator("zz");
    EXPECT_EQ(shown(hyphenator.softHyphenated("abaccab", 1)), "a-b-acca-b");
    EXPECT_EQ(shown(hyphenator.softHyphenated("abaccab", 2)), "ab-accab");
}

}  // namespace
