// Command-line values as the app repeats them on standard error and in its log. Input: the
// arguments, separated by NUL bytes. Besides not crashing: neither the launch line nor a value as
// shown holds a control character, nor a lone byte that a terminal in an 8-bit mode takes for one,
// so no value can colour the terminal or split a log line.
#include <algorithm>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "app/CommandLine.h"
#include "os/Utf8.h"

namespace kvfuzz {

namespace {

// A C0 or C1 control, or a lone byte from 0x80 to 0x9f that a terminal in an 8-bit mode reads as
// a C1 control.
bool hasControl(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const auto letter = os::utf8LetterAt(text, i);
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!letter.valid && byte >= 0x80 && byte <= 0x9f) return true;
        const char32_t c = letter.codePoint;
        if (letter.valid && (c < 0x20 || (c >= 0x7f && c <= 0x9f))) return true;
        i += letter.length;
    }
    return false;
}

}  // namespace

int optionValue(const uint8_t* data, size_t size) {
    const std::string_view input = textOf(data, size);
    std::vector<std::string> arguments{"kestrelvale"};
    for (size_t start = 0; start <= input.size();) {
        const size_t end = std::min(input.find('\0', start), input.size());
        arguments.emplace_back(input.substr(start, end - start));
        start = end + 1;
    }
    std::vector<const char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(argument.c_str());
        check(!hasControl(CommandLine::shown(argument)), "a value is shown without controls");
    }
    const std::string line =
        CommandLine::launchMark(static_cast<int>(argv.size()), argv.data(), 1797183901);
    check(!hasControl(line), "the launch line holds no control character");
    return 0;
}

}  // namespace kvfuzz
