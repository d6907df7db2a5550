/*
 * Extracts title, links, base address and visible text from HTML in one forward scan, and resolves
 * link addresses against a base. The parser alternates between tags and runs of text; a few flags,
 * for title, head and open link, decide where each run goes. Blocks leave newline marks in the raw
 * text, which is split and collapsed into lines at the end. Entities are decoded separately in
 * each attribute value and text run. Links keep their addresses as written, since resolving them
 * is a separate step.
 */
#include "ui/HtmlDocument.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <string>

#include "net/Url.h"
#include "os/Utf8.h"

namespace ui {

namespace {

// Works byte by byte and keeps the length, so a position found in the lowered copy is valid in the
// original. The cast matters: tolower is undefined for negative char values.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string collapse(const std::string& s) {
    std::string out;
    bool space = false;
    for (char c : s) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            // A space is only noted here and written before the next visible character, so leading
            // and trailing ones vanish: "  a \n b " becomes "a b".
            space = !out.empty();
        } else {
            if (space) out += ' ';
            out += c;
            space = false;
        }
    }
    return out;
}

// The value of attribute `name` in a tag's text ("<a href='x' ...>"), or empty.
std::string attribute(const std::string& tag, const std::string& name) {
    // Names are matched in the lowered copy, while values are cut from the original to keep their
    // case. `name` must be passed in lower case.
    std::string low = lower(tag);
    size_t pos = 0;
    while ((pos = low.find(name, pos)) != std::string::npos) {
        // White space before and '=' after are both required, so "data-href=" is not taken for
        // "href".
        bool boundary = pos > 0 && (std::isspace(static_cast<unsigned char>(low[pos - 1])));
        size_t i = pos + name.size();
        while (i < low.size() && std::isspace(static_cast<unsigned char>(low[i]))) ++i;
        if (!boundary || i >= low.size() || low[i] != '=') {
            pos += name.size();
            continue;
        }
        ++i;
        while (i < low.size() && std::isspace(static_cast<unsigned char>(low[i]))) ++i;
        if (i >= tag.size()) return {};
        char q = tag[i];
        if (q == '"' || q == '\'') {
            // Without a closing quote the value runs to the end of the tag's text.
            size_t end = tag.find(q, i + 1);
            return decodeHtmlEntities(
                tag.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
        }
        size_t end = i;
        while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) &&
               tag[end] != '>')
            ++end;
        return decodeHtmlEntities(tag.substr(i, end - i));
    }
    return {};
}

// The tag name of "<name ...>" or "</name>", lower case, without the slash.
std::string tagName(const std::string& tag, bool& closing) {
    // Starts after '<'. A tag such as "<!DOCTYPE html>" yields an empty name, which matches
    // nothing in the parser.
    size_t i = 1;
    closing = i < tag.size() && tag[i] == '/';
    if (closing) ++i;
    size_t start = i;
    while (i < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[i])) || tag[i] == '-'))
        ++i;
    return lower(tag.substr(start, i - start));
}

// Where "</name" (any case) starts at or after `from`, or npos: scans once, never copies the page.
size_t findClosingTag(const std::string& html, size_t from, const std::string& name) {
    for (size_t at = html.find("</", from); at != std::string::npos; at = html.find("</", at + 2)) {
        // Too little text is left for the name, and any later "</" would have even less.
        if (html.size() - at - 2 < name.size()) return std::string::npos;
        bool same = true;
        for (size_t k = 0; k < name.size() && same; ++k)
            same = std::tolower(static_cast<unsigned char>(html[at + 2 + k])) == name[k];
        if (same) return at;
    }
    return std::string::npos;
}

bool isBlock(const std::string& name) {
    static const char* blocks[] = {
        "p",  "div", "br",    "li",      "tr",     "h1",     "h2",      "h3",    "h4",   "h5", "h6",
        "ul", "ol",  "table", "section", "header", "footer", "article", "title", "form", "hr"};
    return std::any_of(std::begin(blocks), std::end(blocks),
                       [&](const char* b) { return name == b; });
}

}  // namespace

// Decodes in a single pass, so "&amp;lt;" becomes "&lt;" and not "<". Anything not recognised
// stays as written: its '&' is copied and scanning goes on with the next character.
std::string decodeHtmlEntities(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        // References are short: the ';' is looked for nearby only, so that a text of many '&'
        // and no ';' is read once.
        const auto window =
            text.begin() + static_cast<std::ptrdiff_t>(std::min(text.size(), i + 11));
        const size_t semi = static_cast<size_t>(
            std::find(text.begin() + static_cast<std::ptrdiff_t>(i), window, ';') - text.begin());
        // std::find returns the end of the window when there is no ';' within ten characters after
        // the '&', which is then plain text.
        if (semi >= static_cast<size_t>(window - text.begin())) {
            out += text[i++];
            continue;
        }
        std::string name = text.substr(i + 1, semi - i - 1);
        std::string rep;
        if (name == "amp")
            rep = "&";
        else if (name == "lt")
            rep = "<";
        else if (name == "gt")
            rep = ">";
        else if (name == "quot")
            rep = "\"";
        else if (name == "apos" || name == "#39")
            rep = "'";
        else if (name == "nbsp")
            rep = " ";
        else if (name.size() > 1 && name[0] == '#') {
            unsigned long cp = 0;
            bool hex = name[1] == 'x' || name[1] == 'X';
            try {
                // stoul throws when there are no digits or the number overflows; both end as 0,
                // meaning no character. "&#65;" and "&#x41;" both give "A".
                cp = std::stoul(name.substr(hex ? 2 : 1), nullptr, hex ? 16 : 10);
            } catch (...) {
                cp = 0;
            }
            // Zero and values beyond Unicode's last code point, 0x10FFFF, leave `rep` empty, so
            // the reference is kept as text.
            if (cp && cp < 0x110000) os::appendUtf8(rep, static_cast<uint32_t>(cp));
        }
        if (rep.empty()) {
            out += text[i++];
            continue;
        }
        out += rep;
        i = semi + 1;
    }
    return out;
}

// The pixels a `style` attribute gives `property` ("padding-top: 59px"), or 0.
double stylePixels(const std::string& style, const std::string& property) {
    const std::string low = lower(style);
    for (size_t pos = low.find(property); pos != std::string::npos;
         pos = low.find(property, pos + 1)) {
        // The match must start a declaration; otherwise "scroll-padding-top" would count as
        // "padding-top".
        if (pos > 0 && low[pos - 1] != ';' && low[pos - 1] != '{' &&
            !std::isspace(static_cast<unsigned char>(low[pos - 1])))
            continue;
        size_t i = pos + property.size();
        while (i < low.size() && std::isspace(static_cast<unsigned char>(low[i]))) ++i;
        if (i >= low.size() || low[i] != ':') continue;
        ++i;
        while (i < low.size() && std::isspace(static_cast<unsigned char>(low[i]))) ++i;
        size_t end = i;
        while (end < low.size() &&
               (std::isdigit(static_cast<unsigned char>(low[end])) || low[end] == '.'))
            ++end;
        // "px" must follow the digits directly. "2em", a bare "0" and "-5px" all give 0, and the
        // search stops at this first declaration.
        if (end == i || low.compare(end, 2, "px") != 0) return 0;
        try {
            // stod throws on text such as a lone ".", which the digit scan above lets through.
            return std::max(0.0, std::stod(low.substr(i, end - i)));
        } catch (const std::exception&) {
            return 0;
        }
    }
    return 0;
}

HtmlDocument HtmlDocument::parse(const std::string& html) {
    HtmlDocument doc;
    std::string text;
    bool inTitle = false;
    int hidden = 0;  // inside script, style or head (other than the title)
    int linkDepth = 0;
    HtmlLink current;
    std::string linkText, titleText;
    for (size_t i = 0; i < html.size();) {
        if (html[i] == '<') {
            // Comments are handled before tags because a '>' inside one would otherwise end it
            // early. An unclosed comment swallows the rest of the page.
            if (html.compare(i, 4, "<!--") == 0) {
                size_t end = html.find("-->", i + 4);
                i = end == std::string::npos ? html.size() : end + 3;
                continue;
            }
            size_t end = html.find('>', i);
            // A '<' that is never closed ends the scan; what was gathered so far is still
            // returned.
            if (end == std::string::npos) break;
            std::string tag = html.substr(i, end - i + 1);
            i = end + 1;
            bool closing = false;
            std::string name = tagName(tag, closing);
            // Scripts and styles can contain '<', so their content is jumped over rather than
            // scanned. The position stops at the closing tag itself, which the next round reads
            // and skips.
            if (name == "script" || name == "style") {
                if (!closing) {
                    const size_t close = findClosingTag(html, i, name);
                    i = close == std::string::npos ? html.size() : close;
                }
                continue;
            }
            if (name == "title") {
                inTitle = !closing;
                continue;
            }
            if (name == "head") {
                hidden += closing ? -1 : 1;
                // A stray "</head>" would make the count -1, which tests as true and would hide
                // all the text after it.
                hidden = std::max(hidden, 0);
                continue;
            }
            if (name == "body" && !closing) {
                const std::string style = attribute(tag, "style");
                // The two add up: "padding-top: 20px; margin-top: 10px" gives 30.
                doc.topSpace = stylePixels(style, "padding-top") + stylePixels(style, "margin-top");
                continue;
            }
            if (name == "base" && !closing) {
                doc.baseHref = attribute(tag, "href");
                continue;
            }
            if (name == "a") {
                if (!closing) {
                    current = {};
                    current.href = attribute(tag, "href");
                    current.target = attribute(tag, "target");
                    linkText.clear();
                    // Links do not nest: this is 0 or 1, and a new "<a>" replaces one still open.
                    linkDepth = 1;
                } else if (linkDepth) {
                    current.text = collapse(linkText);
                    // An anchor without an address is not a link; its text still reaches the page
                    // text.
                    if (!current.href.empty()) doc.links.push_back(current);
                    linkDepth = 0;
                }
                continue;
            }
            if (name == "img" && linkDepth) {
                std::string alt = attribute(tag, "alt");
                // Alternative text counts only towards the link's text. The spaces keep it apart
                // from neighbouring words, and collapse removes any surplus.
                if (!alt.empty()) linkText += " " + alt + " ";
            }
            if (isBlock(name) && !hidden) text += '\n';
            continue;
        }
        size_t next = html.find('<', i);
        // Decoding comes after the split at '<', so an "&lt;" in the text can never be read as the
        // start of a tag.
        std::string chunk = decodeHtmlEntities(
            html.substr(i, next == std::string::npos ? std::string::npos : next - i));
        i = next == std::string::npos ? html.size() : next;
        // Line breaks in the source are white space; only blocks break lines.
        std::replace_if(
            chunk.begin(), chunk.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
        // Tested before `hidden`, because the title normally sits inside the head, whose other
        // text is dropped.
        if (inTitle) {
            titleText += chunk;
            continue;
        }
        if (hidden) continue;
        text += chunk;
        if (linkDepth) linkText += chunk;
    }
    doc.title = collapse(titleText);
    // Lines of collapsed text, without empty ones.
    std::string line;
    // Runs one step past the end so that a last line without a newline is also stored. "\n\nHi
    // there" becomes the single line "Hi there".
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            std::string c = collapse(line);
            if (!c.empty()) {
                if (!doc.text.empty()) doc.text += '\n';
                doc.text += c;
            }
            line.clear();
        } else {
            line += text[i];
        }
    }
    return doc;
}

std::string resolveURL(const std::string& base, const std::string& href) {
    // Already absolute: a scheme before any '/', '?' or '#'.
    size_t colon = href.find(':');
    // "mailto:x" is returned as it stands, while "a/b:c" is relative because its '/' comes before
    // the colon.
    if (colon != std::string::npos && colon > 0 &&
        std::isalpha(static_cast<unsigned char>(href[0])) && href.find_first_of("/?#") > colon)
        return href;
    auto parsed = net::Url::parse(base);
    if (!parsed) return href;
    std::string origin = parsed->scheme + ":";
    if (parsed->hasAuthority) {
        origin += "//" + parsed->host;
        if (parsed->port >= 0) origin += ":" + std::to_string(parsed->port);
    }
    // A "//host/path" address borrows only the scheme. It has to be caught before the test for a
    // leading '/', which would treat it as a path.
    if (href.rfind("//", 0) == 0) return parsed->scheme + ":" + href;
    std::string path = parsed->path.empty() ? "/" : parsed->path;
    if (href.empty()) return base;
    // A fragment keeps the base's path and query; the '?' case below keeps only the path.
    if (href[0] == '#')
        return origin + path + (parsed->query.empty() ? "" : "?" + parsed->query) + href;
    if (href[0] == '?') return origin + path + href;
    std::string rel = href;
    std::string suffix;
    // The query and fragment are set aside so that slashes and dots inside them are not treated as
    // path segments.
    if (size_t q = rel.find_first_of("?#"); q != std::string::npos) {
        suffix = rel.substr(q);
        rel = rel.substr(0, q);
    }
    // A relative path replaces everything after the base's last '/': "c" against "/a/b.html" gives
    // "/a/c".
    std::string joined = rel[0] == '/' ? rel : path.substr(0, path.rfind('/') + 1) + rel;
    // Remove "." and ".." segments.
    std::vector<std::string> parts;
    size_t start = 1;
    while (start <= joined.size()) {
        size_t slash = joined.find('/', start);
        std::string seg =
            joined.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        bool last = slash == std::string::npos;
        // ".." removes the previous segment and does nothing at the root. As the last segment it
        // leaves an empty one, which keeps the closing slash: "/a/b/.." becomes "/a/".
        if (seg == "..") {
            if (!parts.empty()) parts.pop_back();
            if (last) parts.push_back("");
        } else if (seg == ".") {
            if (last) parts.push_back("");
        } else {
            parts.push_back(seg);
        }
        if (last) break;
        start = slash + 1;
    }
    std::string out;
    for (auto& p : parts) out += "/" + p;
    if (out.empty()) out = "/";
    return origin + out + suffix;
}

}  // namespace ui
