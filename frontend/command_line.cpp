/*
 * Walks the arguments after the program's name, splitting those that begin with two dashes at the
 * first equals sign, so --raw=a=b has the value a=b. Each name must match a known option. A
 * mistake goes through Fail, which moves the position to the end, so later calls also return false
 * and the message stays.
 */
#include "frontend/command_line.h"

OptionReader::OptionReader(int argc, char** argv, std::initializer_list<OptionName> known)
    : args_(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0)), known_(known) {}

bool OptionReader::Fail(std::string why) {
    error_ = std::move(why);
    next_ = args_.size();
    return false;
}

bool OptionReader::Next(std::string& name, std::string& value) {
    if (next_ >= args_.size()) return false;
    const std::string& arg = args_[next_++];
    size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    name = arg.substr(0, equals);
    const OptionName* option = nullptr;
    for (const OptionName& o : known_)
        if (name == o.Name) option = &o;
    if (!option)
        return Fail(arg.rfind("--", 0) == 0 ? "unknown option " + name
                                            : "unexpected argument '" + arg + "'");
    value.clear();
    if (!option->TakesValue) return equals == std::string::npos || Fail(name + " takes no value");
    if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
    } else if (next_ < args_.size()) {
        value = args_[next_++];
    } else {
        return Fail(name + " needs a value");
    }
    // Only options with a value get this far, so a plain flag may be repeated.
    if (!given_.insert(name).second) return Fail(name + " is given twice");
    return true;
}
