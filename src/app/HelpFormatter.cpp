#include "app/HelpFormatter.h"

#include "app/TerminalText.h"

HelpFormatter::HelpFormatter(size_t width, size_t nameColumns) : width_(width) {
    column_width(nameColumns);
}

std::string HelpFormatter::make_option_desc(const CLI::Option* option) const {
    // The parser indents each line after a newline to the description's column.
    return TerminalText::wrapped(CLI::Formatter::make_option_desc(option),
                                 width_ - get_column_width());
}
