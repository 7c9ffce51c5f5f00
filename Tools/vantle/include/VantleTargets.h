#pragma once
// The target languages the tool generates, compares and renders in, with what each writes: the
// programs' text files take the extension of the language's library files (every GLSL version
// reads the one GLSL library, VantleLib/NAME.glsl, and its programs are GLSL text), and "spirv"
// writes each program's module beside its text.

#include "VeskPrerequisites.h"

#include <vector>

namespace Vesk::Vantle::Tools
{
struct TargetLanguage
{
    /// The name of ShaderGenerator::setTargetLanguage, --lang and the manifest.
    const char* name;
    /// What it is, for --help.
    const char* description;
    /// The extension of its program text and of the library files it reads ("glsl", "cg",
    /// "hlsl").
    const char* textExtension;
    /// The extension of a compiled module written beside the text, or null.
    const char* binaryExtension;
    /// The vertex inputs are generic attributes at the locations the renderer binds their
    /// semantics to (the targets without a fixed function); otherwise they are matched by
    /// their names or built-ins.
    bool attributeLocations;
};

/// Every target, "glsl" first, in the order --help lists them.
const std::vector<TargetLanguage>& targetLanguages();

/// The target of that name, or null.
const TargetLanguage* findTargetLanguage(const String& name);

/// "glsl, glsl330, ... or hlsl", for messages and option descriptions.
String listTargetLanguageNames();
} // namespace Vesk::Vantle::Tools
