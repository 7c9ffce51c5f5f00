#pragma once
// The command line in the tool's own words. The argument parser reads the options; everything a
// user can get wrong is answered here instead of in the parser's wording: an unknown command
// with the command list and the closest name, an unknown option with the closest option of its
// command, an option without its value, and values checked with what they may be.

#include "VeskPrerequisites.h"

#include <CLI/CLI.hpp>

#include <optional>

namespace Vesk::Vantle::Tools
{
struct CommandSummary
{
    const char* name;
    const char* summary;
};

/// The commands, in the order help lists them.
inline constexpr CommandSummary kCommands[] = {
    {"generate", "Validate every material in the destination scheme and write each GPU program's "
                 "source and a manifest"},
    {"compare", "Render every material with the fixed-function reference and with its generated "
                "technique, write the images and compare them"},
    {"render", "Render every material in the scene through its generated programs alone and "
               "write the images (for stages without a fixed-function equivalent, such as "
               "shadows received in the programs: scene blocks take a shadows block, see the "
               "README)"},
    {"export", "Write the materials of the files, with the generator's script section, into "
               "one material script"},
};

/// The arguments after the program's name, with the build systems' dependency file flags of
/// the generate command (-MD, -MF FILE or -MFFILE, -MT TARGET or -MTTARGET) spelled as the long
/// options the parser knows (--write-depfile, --depfile, --depfile-target).
std::vector<std::string> translateDepfileFlags(std::vector<std::string> arguments);

/// The message for a first argument that is no command (or for none at all); nothing when the
/// first argument is a command or an option.
std::optional<String> checkCommand(const std::vector<std::string>& arguments);

/// The message for an option of the command that is given without its value (at the end, or
/// followed by another option), a flag given a value, or an option of one value given twice;
/// nothing when the options are used as the command takes them.
std::optional<String> checkOptionValues(const CLI::App& command,
                                        const std::vector<std::string>& arguments);

/// The message for the first word the parser left unread (an unknown option, with the closest
/// option of the command); nothing when it read every word.
std::optional<String> checkLeftovers(const CLI::App& command, const std::vector<std::string>& left);

/// The message for a value that is not one of the choices, with the closest one.
String describeUnknownChoice(const String& what, const String& option, const String& value,
                             const std::vector<const char*>& choices);

/// The tool's message for an error the parser raised that no check above caught.
String describeParseError(const CLI::App* command);

/// What every command's help ends with: examples and the exit status.
String helpFooter(const String& examples);
} // namespace Vesk::Vantle::Tools
