#pragma once
// The GLSL shader library as every target of the GLSL family takes it. The library files
// (VantleLib/*.glsl) are written once, in GLSL 1.20: "glsl" compiles each file as it is, a
// separate shader object linked into the programs that call it. The other targets put a small
// prologue of their own after their version line (the words their version spells differently:
// texture lookups, precision statements, intrinsics the version lacks), so one body serves every
// version and no formula exists twice. The targets without a fixed function (GLSL 3.30, GLSL ES
// and SPIR-V) take only the definitions a program calls into the program's own text.
//
// Typical use by a writer of a one-translation-unit target:
//
//     const GLSLLibrarySource library = GLSLLibrarySource::forTarget("glsles300");
//     out << library.getVersionLine() << "\n" << library.getPrologue()
//         << library.definitionsFor(program.dependencies, calledFunctions, group) << ...;
//
// The library files hold function definitions and comments only (after the version line): the
// reader here is small and strict, and names the file and line of anything else.

#include "VeskPrerequisites.h"

#include <set>

namespace Vesk::Vantle
{
struct GLSLProfile;
struct GLSLTargetProfile;

class GLSLLibrarySource
{
public:
    /// The library for the target `language`: "glsl", "glsl330", "glsles300", "glsles100" or
    /// "spirv" (the 4.50 text glslang compiles). Throws InvalidParametersException naming any
    /// other language.
    static GLSLLibrarySource forTarget(const String& language);

    /// The target's language name, as forTarget was given it.
    const String& getLanguage() const;

    /// The first line of every program of the target, without its line end: "#version 120",
    /// "#version 330 core", "#version 300 es", "#version 100" or "#version 450".
    const String& getVersionLine() const;

    /// The text that goes after the version line and before any library definition: macros that
    /// spell the 1.20 words of the body in the target's version, the default precisions of ES
    /// (highp float and int, and sampler3D, in ES 3.00; highp float in ES 1.00 where the fragment
    /// stage has it, mediump where not), definitions of intrinsics the version lacks. Empty for
    /// "glsl"; otherwise whole lines, ending with a line end. Harmless to the program's own text
    /// (it only defines the 1.20 lookup names and helper functions of its own prefix).
    const String& getPrologue() const;

    /// True for the targets whose programs carry the library definitions they call
    /// (definitionsFor): every target but "glsl", which links the library files as separate
    /// shader objects (fileText). The target's GLSLProfile decides (separateLibrary).
    bool isSingleTranslationUnit() const;

    /// The whole library file `library` (a name as programs list their dependencies, e.g.
    /// "FFPLib_Common", read as "FFPLib_Common.glsl" through the resource groups, `group`
    /// first) for the target: its version line, the prologue and the body. For "glsl" the file
    /// exactly as it is, unread. Functions whose signature names a sampler type the target
    /// does not have (ES has no 1D textures, ES 1.00 no 3D ones) are left out, with the
    /// comment lines directly above them. Throws InvalidParametersException naming file and
    /// line of a file without the 1.20 version line (or, where functions are left out, of text
    /// the reader cannot parse), and the resource groups' exception for a file they cannot
    /// open.
    String fileText(const String& library, const String& group) const;

    /// The definitions of the functions named in `functionNames` and of every library function
    /// they call, from the library files `libraries` (found as fileText finds them), with every
    /// overload of each name the target has; in an order that compiles (a function after the
    /// ones it calls, otherwise the order of `libraries` and of each file). No version line and
    /// no prologue: the caller writes those first. Throws InvalidParametersException naming a
    /// function none of the libraries defines for the target, the resource groups' exception
    /// for a library file they cannot open (FileNotFoundException when none holds it), and
    /// InvalidParametersException naming file and line of text the reader cannot parse.
    String definitionsFor(const StringVector& libraries, const std::set<String>& functionNames,
                          const String& group) const;

private:
    GLSLLibrarySource(const GLSLTargetProfile& profile, const GLSLProfile& family)
        : mProfile(&profile), mFamily(&family)
    {
    }

    /// The version line and prologue.
    const GLSLTargetProfile* mProfile;
    /// What the version has: its texture types, how it links the library.
    const GLSLProfile* mFamily;
};
} // namespace Vesk::Vantle
