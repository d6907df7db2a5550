// What the web view reads from a page (title, links, base address, visible text) and the
// addresses its links resolve to. Besides not crashing: the visible text has no empty lines, the
// title is one line, every kept link has an address.
#include <string>

#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "ui/HtmlDocument.h"

namespace kvfuzz {

int htmlPage(const uint8_t* data, size_t size) {
    const std::string page(textOf(data, size));
    const ui::HtmlDocument doc = ui::HtmlDocument::parse(page);
    check(doc.title.find('\n') == std::string::npos, "a title is one line");
    check(doc.text.find("\n\n") == std::string::npos, "no empty lines in the text");
    check(doc.text.empty() || (doc.text.front() != '\n' && doc.text.back() != '\n'),
          "the text neither starts nor ends with a line break");
    const std::string base = ui::resolveURL("https://site.test/a/b.html", doc.baseHref);
    for (const auto& link : doc.links) {
        check(!link.href.empty(), "a kept link has an address");
        (void)ui::resolveURL(base, link.href);
    }
    (void)ui::decodeHtmlEntities(page);
    return 0;
}

}  // namespace kvfuzz
