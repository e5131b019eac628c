#include "option_errors.h"

#include <getopt.h>
#include <string_view>
#include <vector>

namespace {

// The options that a long word names, as getopt_long reads it: the one
// whose name it is, else every one whose name it begins.
std::vector<const option *> named_by(std::string_view name, const option *table)
{
    std::vector<const option *> found;
    for (const option *known = table; known->name != nullptr; ++known) {
        const std::string_view known_name = known->name;
        if (known_name == name)
            return {known};
        if (known_name.substr(0, name.size()) == name)
            found.push_back(known);
    }
    return found;
}

// The long option's reason, or nothing when the word is not what was
// refused: a C library may leave optind past an earlier, good word when a
// short option in a cluster is refused.
std::string long_option_problem(std::string_view word, int letter, bool missing,
                                const option *table)
{
    const std::size_t equals = word.find('=');
    const std::vector<const option *> found = named_by(word.substr(2, equals - 2), table);
    const std::string quoted = "'" + std::string(word) + "'";
    if (found.empty())
        return letter == 0 ? "unrecognized option " + quoted : "";
    if (found.size() > 1) {
        if (letter != 0)
            return "";
        std::string problem = "option " + quoted + " is ambiguous; possibilities:";
        for (const option *possible : found)
            problem += std::string(" '--") + possible->name + "'";
        return problem;
    }
    const option &named = *found.front();
    if (named.val != letter)
        return "";
    const std::string name = std::string("'--") + named.name + "'";
    if (equals != std::string_view::npos && named.has_arg == no_argument)
        return "option " + name + " doesn't allow an argument";
    if (equals == std::string_view::npos && named.has_arg == required_argument && missing)
        return "option " + name + " requires an argument";
    return "";
}

} // namespace

std::string refused_option(int argc, char *const argv[], int index_after, int letter, bool missing,
                           const option *table)
{
    const int index = index_after - 1;
    const char *word = index > 0 && index < argc ? argv[index] : nullptr;
    if (word != nullptr && std::string_view(word).substr(0, 2) == "--" && word[2] != '\0') {
        std::string problem = long_option_problem(word, letter, missing, table);
        if (!problem.empty())
            return problem;
    }
    const std::string shown(1, static_cast<char>(letter));
    if (missing)
        return "option requires an argument -- '" + shown + "'";
    return "invalid option -- '" + shown + "'";
}
