/*
 * Puts a user's command-line mistakes into words, and rewrites a few compiler-style flags into
 * options the parser knows. The checks divide the work: one looks at the first word, one walks the
 * words after it against the command's options, and one explains what the parser left unread. Each
 * returns nullopt when it has nothing to object to, and a mistake that belongs to another check is
 * passed over. No state is kept between calls, and suggestions for misspelt words come from
 * ScriptTranslator::didYouMean.
 */
#include "VantleArguments.h"

#include "VeskScriptTranslator.h"

#include <algorithm>
#include <set>

namespace Vesk::Vantle::Tools
{
namespace
{
/// The build systems' spelling and the long option it stands for; a flag takes no value.
struct DepfileFlag
{
    // Must be exactly three characters: translateDepfileFlags compares word lengths with 3 and
    // cuts a glued value off at index 3.
    const char* spelling;
    const char* option;
    // Also decides whether text may be glued to the spelling, as in -MFout.d.
    bool takesValue;
};
constexpr DepfileFlag kDepfileFlags[] = {
    {"-MD", "--write-depfile", false},
    {"-MF", "--depfile", true},
    {"-MT", "--depfile-target", true},
};

String commandList()
{
    String list;
    for (const CommandSummary& command : kCommands)
        list += (list.empty() ? "" : ", ") + String(command.name);
    return list;
}

// A lone "-" is not an option word, since it stands for standard input and may be a value. "--"
// and "-1" both count as option words.
bool isOptionWord(const std::string& word)
{
    return word.size() > 1 && word[0] == '-';
}

/// Every name the command's options answer to, "--out" and "-o" alike.
StringVector optionNames(const CLI::App& command)
{
    StringVector names;
    for (const CLI::Option* option : command.get_options())
    {
        for (const std::string& name : option->get_lnames())
            names.push_back("--" + name);
        for (const std::string& name : option->get_snames())
            names.push_back("-" + name);
    }
    return names;
}

/// "vantle generate", or "vantle" for the tool itself.
String invocation(const CLI::App* command)
{
    // The top-level parser has no parent, so it and a null command both give the bare tool name.
    return command && command->get_parent() ? "vantle " + command->get_name() : String("vantle");
}

/// The hint in the words every script error uses.
String didYouMean(const String& word, const StringVector& candidates)
{
    // The pointers borrow from candidates, so they are valid only while that vector is unchanged.
    std::vector<const char*> pointers;
    for (const String& candidate : candidates)
        pointers.push_back(candidate.c_str());
    return ScriptTranslator::didYouMean(word, pointers);
}
} // namespace

// Only a line whose very first word is generate is rewritten. For example, generate -MFout.d -MT x
// becomes generate --depfile=out.d --depfile-target x.
std::vector<std::string> translateDepfileFlags(std::vector<std::string> arguments)
{
    if (arguments.empty() || arguments.front() != "generate")
        return arguments;
    std::vector<std::string> translated;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& word = arguments[i];
        // The end-of-options mark and everything after it are copied untouched, even words that
        // look like these flags.
        if (word == "--")
        {
            translated.insert(translated.end(), arguments.begin() + std::ptrdiff_t(i),
                              arguments.end());
            break;
        }
        const DepfileFlag* flag = nullptr;
        // A longer word matches only a flag that takes a value, so -MDx matches nothing and goes
        // through unchanged for a later check to report.
        for (const DepfileFlag& candidate : kDepfileFlags)
            if (word.rfind(candidate.spelling, 0) == 0 &&
                (word.size() == 3 || candidate.takesValue))
                flag = &candidate;
        // A glued value is joined with "=" and stays one word. A separate value needs no handling
        // here: it is the next word and is copied on the next turn.
        if (!flag)
            translated.push_back(word);
        else if (word.size() > 3)
            translated.push_back(std::string(flag->option) + "=" + word.substr(3));
        else
            translated.push_back(flag->option);
    }
    return translated;
}

std::optional<String> checkCommand(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return "no command given; the commands: " + commandList() + " (see 'vantle --help')";
    const std::string& first = arguments.front();
    // An option in first place, such as --help, is left to the parser.
    if (isOptionWord(first))
        return std::nullopt;
    std::vector<const char*> names;
    for (const CommandSummary& command : kCommands)
    {
        if (first == command.name)
            return std::nullopt;
        // The list is complete only when no command matched, which is the only case that reads it.
        names.push_back(command.name);
    }
    return "unknown command '" + first + "'" + ScriptTranslator::didYouMean(first, names) +
           "\nthe commands: " + commandList() + " (see 'vantle --help')";
}

std::optional<String> checkOptionValues(const CLI::App& command,
                                        const std::vector<std::string>& arguments)
{
    const String help = " (see '" + invocation(&command) + " --help')";
    std::set<const CLI::Option*> given;
    // Index 0 holds the command itself, so the walk starts at 1.
    for (size_t i = 1; i < arguments.size(); ++i)
    {
        const std::string& word = arguments[i];
        if (word == "--")
            break;
        if (!isOptionWord(word))
            continue;
        const std::string::size_type equals = word.find('=');
        // Without "=" the position is npos and substr keeps the whole word; "--out=x" gives
        // "--out". For a glued "-oout" only "-o" is looked up below.
        const std::string name = word.substr(0, equals);
        // A short option may carry its value glued on ("-oout").
        const bool glued = name[1] != '-' && name.size() > 2;
        const CLI::Option* option = command.get_option_no_throw(glued ? name.substr(0, 2) : name);
        // An unknown option is no error here; checkLeftovers reports it with a suggestion.
        if (!option)
            continue;
        const bool takesValue = option->get_expected_min() > 0;
        if (!takesValue && (equals != std::string::npos || glued))
            return "option '" + name + "' of '" + invocation(&command) + "' takes no value" + help;
        // The set holds option objects, not spellings, so "--out a -o b" counts as the same option
        // twice. Options that accept several values may be repeated.
        if (takesValue && option->get_expected_max() == 1 && !given.insert(option).second)
            return "option '" + name + "' of '" + invocation(&command) + "' is given twice" + help;
        if (!takesValue || equals != std::string::npos || glued)
            continue;
        // A separate value may not look like an option, though "-" is accepted. A value starting
        // with a dash has to be glued on or follow "=".
        if (i + 1 == arguments.size() || isOptionWord(arguments[i + 1]))
            return "option '" + word + "' of '" + invocation(&command) + "' needs a value" + help;
        ++i;
    }
    return std::nullopt;
}

std::optional<String> checkLeftovers(const CLI::App& command, const std::vector<std::string>& left)
{
    // The parser leaves the end of the options ("--") among the words it did not use.
    const auto unread = std::find_if(left.begin(), left.end(),
                                     [](const std::string& word) { return word != "--"; });
    if (unread == left.end())
        return std::nullopt;
    const std::string& word = *unread;
    if (!isOptionWord(word))
        return "unexpected argument '" + word + "' for '" + invocation(&command) + "'";
    // The value is cut off so that only the name is compared with the known names and shown in the
    // message.
    const std::string name = word.substr(0, word.find('='));
    return "unknown option '" + name + "' for '" + invocation(&command) + "'" +
           didYouMean(name, optionNames(command)) + " (see '" + invocation(&command) + " --help')";
}

// The plural is made by adding "s" to what, so pass a singular noun: "language" yields "unknown
// language" and "the languages: ...".
String describeUnknownChoice(const String& what, const String& option, const String& value,
                             const std::vector<const char*>& choices)
{
    String list;
    for (const char* choice : choices)
        list += (list.empty() ? "" : ", ") + String(choice);
    return option + ": unknown " + what + " '" + value + "'" +
           ScriptTranslator::didYouMean(value, choices) + " (the " + what + "s: " + list + ")";
}

String describeParseError(const CLI::App* command)
{
    const String name = invocation(command);
    return "the arguments cannot be read as '" + name + "' takes them; see '" + name + " --help'";
}

// The examples should end with a line break, or the exit status heading loses the blank line
// before it. The status text is fixed, so a change to the commands' exit codes must be repeated
// here.
String helpFooter(const String& examples)
{
    return "\nExamples:\n" + examples +
           "\nExit status:\n"
           "  0  everything passed (compare), was generated (generate, render) or exported\n"
           "  1  a comparison failed, or the generator or the renderer failed on a material\n"
           "  2  bad input: an argument mistake, a script with errors, a missing file, a file or\n"
           "     folder that cannot be written, a renderer that cannot run the language;\n"
           "     the message names the file and line\n"
           "\n'-' as a material or scene file reads standard input; export -o - writes the\n"
           "script on standard output.\n";
}
} // namespace Vesk::Vantle::Tools
