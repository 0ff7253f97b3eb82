// The one way cube and cube-capture read their command lines. Every option is --name and may be
// given once, since a second would silently replace the first; one that takes a value has it as
// --name VALUE or --name=VALUE. The whole line is read before any option is acted on, so that a
// mistake is found wherever it stands.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

struct OptionName {
    const char* Name;
    bool TakesValue = false;
};

class OptionReader {
  public:
    OptionReader(int argc, char** argv, std::initializer_list<OptionName> known);
    // Knows one more, for a list that is built (cube's front ends give theirs).
    void Know(const OptionName& option) { known_.push_back(option); }

    // The next option and its value, in the order given, but --help and --version last: what
    // they show ends the run, so every other option is checked first. Nothing at all when the
    // line has a mistake, which Error() then names.
    bool Next(std::string& name, std::string& value);
    const std::string& Error() const { return error_; }

  private:
    std::vector<std::string> args_;
    std::vector<OptionName> known_;
    bool read_ = false;  // the whole line, at the first Next
    std::vector<std::pair<std::string, std::string>> options_;
    size_t next_ = 0;
    std::string error_;
};
