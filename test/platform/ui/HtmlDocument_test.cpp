// What the web view reads from a page, from pages built to make a scan that looks back or copies
// the page for every tag take minutes: each is read in one pass.
#include "ui/HtmlDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string repeated(const std::string& part, size_t bytes) {
    std::string out;
    out.reserve(bytes + part.size());
    while (out.size() < bytes) out += part;
    return out;
}

TEST(HtmlDocumentTest, PagesOfAMegabyteAreReadInOnePass) {
    // A megabyte of script elements in mixed case: each one's end is found without copying the
    // page again (four minutes of work before).
    const std::string scripts = "<title>Many</title><p>before</p>" +
                                repeated("<SCRIPT>x()</script><Script></SCRIPT>", 1000 * 1000) +
                                "<p>after</p><a href=\"/end\">End</a>";
    ui::HtmlDocument doc = ui::HtmlDocument::parse(scripts);
    EXPECT_EQ(doc.title, "Many");
    EXPECT_EQ(doc.text, "before\nafter\nEnd");
    ASSERT_EQ(doc.links.size(), 1u);
    EXPECT_EQ(doc.links[0].href, "/end");

    // A script that never ends hides the rest of the page.
    doc = ui::HtmlDocument::parse("<p>seen</p><script>" + repeated("</scrip", 100 * 1000));
    EXPECT_EQ(doc.text, "seen");

    // A megabyte of '&' with no ';' anywhere: each reference is looked for nearby only.
    const std::string ampersands = "<p>" + std::string(1000 * 1000, '&') + "&amp;</p>";
    doc = ui::HtmlDocument::parse(ampersands);
    EXPECT_EQ(doc.text, std::string(1000 * 1000 + 1, '&'));
    EXPECT_EQ(ui::decodeHtmlEntities("a&b;&lt;&#x41;&verylongname;"), "a&b;<A&verylongname;");
}

}  // namespace

// The body's style keeps room above the text in CSS pixels; other units and properties keep none.
TEST(HtmlDocumentTest, BodyStyleKeepsRoomAboveTheText) {
    struct Case {
        const char* body;
        double topSpace;
    };
    for (const Case& c : {Case{"<body style=\"padding-top:59px\">", 59},
                          Case{"<BODY STYLE='margin: 0; Padding-Top: 47.5px'>", 47.5},
                          Case{"<body style=\"margin-top:10px;padding-top:20px\">", 30},
                          Case{"<body style=\"padding-top:3em\">", 0},
                          Case{"<body style=\"top-padding-top:9px\">", 0},
                          Case{"<body class=\"padding-top:9px\">", 0}, Case{"<body>", 0}}) {
        SCOPED_TRACE(c.body);
        const ui::HtmlDocument doc =
            ui::HtmlDocument::parse(std::string(c.body) + "<h1>Title</h1></body>");
        EXPECT_DOUBLE_EQ(doc.topSpace, c.topSpace);
        EXPECT_EQ(doc.text, "Title");
    }
}
