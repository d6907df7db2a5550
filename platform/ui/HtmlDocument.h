#pragma once
// What the web view stand-in reads from a page without running it: the title, the links with
// their texts, a <base> address, the visible text and the space the body's style keeps above it.
// A tolerant scan, not a full HTML parser.
#include <string>
#include <vector>

namespace ui {

struct HtmlLink {
    std::string text;    // the link's visible text
    std::string href;    // as written
    std::string target;  // "_blank" opens a new window
};

struct HtmlDocument {
    std::string title;
    std::string baseHref;
    std::vector<HtmlLink> links;
    std::string text;  // visible text, blocks on their own lines
    // CSS pixels (points) above the text: the body's padding-top and margin-top, as its style
    // attribute sets them in px (a page keeps clear of what the app draws over its top).
    double topSpace = 0;

    static HtmlDocument parse(const std::string& html);
};

// Replaces the common character references (&amp; &lt; &gt; &quot; &#39; &nbsp; &#NN; &#xNN;).
std::string decodeHtmlEntities(const std::string& text);
// An absolute URL for `href` found in a page at `base`.
std::string resolveURL(const std::string& base, const std::string& href);

}  // namespace ui
