/*
 * Turns the arguments into pairs of name and value in one pass at the first Next, which then hands
 * out one pair per call. Know therefore has to come before that call. A mistake leaves no pairs,
 * so a caller's loop ends at once and only Error tells this from an empty line.
 */
#include "frontend/command_line.h"

#include <algorithm>
#include <set>

namespace {

// The first mistake on the line, or empty; `options` gets every option with its value.
std::string Read(const std::vector<std::string>& args, const std::vector<OptionName>& known,
                 std::vector<std::pair<std::string, std::string>>& options) {
    std::set<std::string> given;
    for (size_t next = 0; next < args.size();) {
        const std::string& arg = args[next++];
        // Splits at the first '=', so --name=a=b has the value a=b; with npos the name is the
        // whole argument.
        size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
        std::string name = arg.substr(0, equals);
        const OptionName* option = nullptr;
        for (const OptionName& o : known)
            if (name == o.Name) option = &o;
        if (!option)
            return arg.rfind("--", 0) == 0 ? "unknown option " + name
                                           : "unexpected argument '" + arg + "'";
        std::string value;
        if (!option->TakesValue) {
            if (equals != std::string::npos) return name + " takes no value";
        } else if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (next < args.size()) {
            // Taken whatever it looks like: in `--name --help` the value is --help.
            value = args[next++];
        } else {
            return name + " needs a value";
        }
        if (!given.insert(name).second) return name + " is given twice";
        options.emplace_back(std::move(name), std::move(value));
    }
    return "";
}

}  // namespace

// With argc 0 both ends are argv, an empty range.
OptionReader::OptionReader(int argc, char** argv, std::initializer_list<OptionName> known)
    : args_(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0)), known_(known) {}

bool OptionReader::Next(std::string& name, std::string& value) {
    if (!read_) {
        read_ = true;
        error_ = Read(args_, known_, options_);
        if (!error_.empty()) options_.clear();
        // Stable, so each group keeps its order.
        std::stable_partition(options_.begin(), options_.end(), [](const auto& option) {
            return option.first != "--help" && option.first != "--version";
        });
    }
    if (next_ >= options_.size()) return false;
    name = options_[next_].first;
    value = options_[next_].second;
    ++next_;
    return true;
}
