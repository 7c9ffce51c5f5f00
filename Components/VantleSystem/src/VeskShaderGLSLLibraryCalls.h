#pragma once
// The library functions of a one-translation-unit GLSL program: the definitions it calls, and
// those they call, taken from the same GLSL 1.20 library files that "glsl" attaches as shader
// objects. A stand-in for the library's own definition extraction: the writer reaches it through
// appendDefinitions only, so replacing it changes one call.

#include "VeskPrerequisites.h"

#include <map>
#include <set>
#include <vector>

namespace Vesk::Vantle
{
struct GLSLProfile;

class GLSLLibraryCalls
{
public:
    /// Appends the definitions of `functionNames` and of the library functions they call, every
    /// overload the profile has (none naming a sampler type it lacks), in the order of
    /// `libraries` and of each file. The files are read through the resource groups once and
    /// kept. Throws InvalidParametersException naming a function no library defines, and what
    /// the resource groups throw for a file they cannot open.
    void appendDefinitions(String& out, const GLSLProfile& profile, const StringVector& libraries,
                           const std::set<String>& functionNames);

private:
    struct Definition
    {
        String name;
        /// The header up to the body: the parameter types are read from it.
        String header;
        String text;
    };
    const std::vector<Definition>& definitionsOf(const String& library);

    std::map<String, std::vector<Definition>> mLibraries;
};
} // namespace Vesk::Vantle
