// The one way cube and cube-capture read their command lines. Every option is --name; one that
// takes a value has it as --name VALUE or --name=VALUE; one that takes a value may be given
// once, since a second would silently replace the first.
#pragma once

#include <initializer_list>
#include <set>
#include <string>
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

    // The next option and its value, in the order given. False at the end, and at the first
    // mistake, which Error() then names.
    bool Next(std::string& name, std::string& value);
    const std::string& Error() const { return error_; }

  private:
    bool Fail(std::string why);

    std::vector<std::string> args_;
    std::vector<OptionName> known_;
    std::set<std::string> given_;
    size_t next_ = 0;
    std::string error_;
};
