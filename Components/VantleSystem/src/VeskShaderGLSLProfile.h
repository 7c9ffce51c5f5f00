#pragma once
// The GLSL family the generator writes: one profile per target language, read by the one GLSL
// writer and the one GLSL processor. A profile says what the target's GLSL version has, so the
// writer asks it instead of testing language names. The version line, the prologue (what the
// version spells differently from the library's GLSL 1.20) and the library definitions of a
// one-translation-unit program come from the library source (VeskShaderGLSLLibrarySource.h).
//
// "glsl" is GLSL 1.20 for a compatibility context: named attributes, varyings, gl_FragColor, the
// library linked as separate shader objects, and the alpha test and flat colours left to the
// render system (flat through EXT_gpu_shader4). The other targets run where there is no fixed
// function: every vertex input is a generic attribute at the location the GL render system binds
// its semantic to (vertex 0, normal 1, colour 2, secondary_colour 3, tangent 4, binormal 5,
// uv0..uv7 6..13; GLSL ES 1.00 has no location qualifier and the renderer binds the same names
// with glBindAttribLocation), the fragment colour is one `out vec4 fragColour` at location 0
// (gl_FragColor in GLSL ES 1.00), and each stage is one translation unit carrying the library
// functions it calls. GLSL 3.30 could attach library objects as 1.20 does, since desktop GL
// links several shader objects per stage; it inlines like the others so that every target
// without a fixed function takes the same path through the writer, the cache and the renderer.
//
// "spirv" is GLSL 4.50 text that glslang compiles for OpenGL (ARB_gl_spirv), where nothing is
// matched by name: varyings carry `layout(location)` by semantic (colour n at n, texture
// coordinate slot n at 2 + n) on both sides, samplers `layout(binding)` at their texture unit
// (the uniform's index), and every other uniform `layout(location)`, counted from 0 in the order
// of the program's uniforms. A fragment program written right after a vertex program (as the
// program manager writes every pair) gives a uniform of the same name the vertex program's
// location and counts its others on from the vertex program's last, so the pair also links as
// one program. The renderer reflects the module for these locations; the uniform names stay in
// the module's debug names.

#include "VeskPrerequisites.h"

namespace Vesk::Vantle
{
struct GLSLProfile
{
    /// The target language: "glsl", "glsl330", "glsles300", "glsles100", "spirv".
    const char* language;
    /// `in`/`out` declare the stage interface; otherwise `attribute`/`varying`.
    bool inOut;
    /// The version has the `flat` qualifier (1.20 through flatExtension).
    bool flat;
    /// The extension that brings `flat`, or null.
    const char* flatExtension;
    /// The fragment colour: a built-in, or the `out` variable the writer declares.
    const char* fragmentOutput;
    bool fragmentOutputIsBuiltIn;
    /// `layout(location)` on vertex inputs and on the fragment output.
    bool interfaceLocations;
    /// `layout(location)` on varyings, loose uniforms and `layout(binding)` on samplers.
    bool explicitLayout;
    /// The library stays in separate shader objects that the programs attach; otherwise the
    /// writer puts the called library functions into the program.
    bool separateLibrary;
    /// The render system runs the pass's alpha test; otherwise the alpha test stage does.
    bool fixedFunctionAlphaTest;
    /// The version has 1D and 3D textures (GLSL ES has no 1D textures; ES 1.00 no 3D ones).
    bool textures1D;
    bool textures3D;
};

/// Every profile, "glsl" first.
const GLSLProfile* glslProfilesBegin();
const GLSLProfile* glslProfilesEnd();

/// The profile of the target language, or null when it is no GLSL target.
const GLSLProfile* findGLSLProfile(const String& language);

/// Whether a program in the language is drawn where the render system has no alpha test:
/// false for every language but the GLSL targets without a fixed function.
bool needsAlphaTestStage(const String& language);
} // namespace Vesk::Vantle
