#pragma once
// The layout of --help: each option's description wrapped beside its name, so that no line runs
// wider than the exit status list below them.
#include <CLI/CLI.hpp>
#include <cstddef>
#include <string>

class HelpFormatter : public CLI::Formatter {
  public:
    // Lines of at most `width` columns, names in the first `nameColumns`.
    HelpFormatter(size_t width, size_t nameColumns);

    std::string make_option_desc(const CLI::Option* option) const override;

  private:
    size_t width_;
};
