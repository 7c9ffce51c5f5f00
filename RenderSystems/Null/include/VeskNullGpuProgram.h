#pragma once
// The programs of the no-GPU render system: "glsl" (and the other GLSL-family languages,
// "glsl330", "glsles300", "glsles100", "spirv"), "cg" and "hlsl" programs that load without
// compiling. Their named constants are the uniforms the source declares at global scope:
// `uniform TYPE NAME;` in GLSL (after an optional `layout(...)`), `TYPE NAME;` and `TYPE NAME :
// register(...);` in Cg and HLSL (an optional leading `uniform`; `static` and `const` globals are
// not parameters), with comma-separated names and array sizes `NAME[N]`. Declarations of unknown
// types are ignored.
//
// A program fails to compile when its source has a line starting with `#error` (as all three
// real compilers do), or when a test injected an error for its name into the render system;
// its compile log then names the program and the line.

#include "VeskHighLevelGpuProgram.h"

namespace Vesk
{
class NullRenderSystem;

class NullGpuProgram : public HighLevelGpuProgram
{
public:
    struct UniformDeclaration
    {
        String name;
        GpuConstantType type;
        size_t arraySize;
        bool operator==(const UniformDeclaration&) const = default;
    };

    NullGpuProgram(ResourceManager* creator, const String& name, ResourceHandle handle,
                   const String& group, bool isManual, const NullRenderSystem* renderSystem);
    ~NullGpuProgram() override;

    /// The global uniforms of a source text in a language, in declaration order.
    static std::vector<UniformDeclaration> parseUniforms(const String& source,
                                                         const String& language);
    /// True for the languages whose programs are GLSL text ("glsl", "glsl330", "glsles300",
    /// "glsles100", "spirv").
    static bool isGlslFamily(const String& language);
    /// The constant type of a type word of the language, or GCT_UNKNOWN.
    static GpuConstantType typeFromWord(const String& word, const String& language);

protected:
    bool compileImpl(String& log) override;
    void buildConstantDefinitions() override;

private:
    const NullRenderSystem* mRenderSystem;
};

class NullGpuProgramFactory : public HighLevelGpuProgramFactory
{
public:
    NullGpuProgramFactory(const String& language, const NullRenderSystem* renderSystem);
    const String& getLanguage() const override { return mLanguage; }
    HighLevelGpuProgram* create(ResourceManager* creator, const String& name, ResourceHandle handle,
                                const String& group, bool isManual) override;

private:
    String mLanguage;
    const NullRenderSystem* mRenderSystem;
};
} // namespace Vesk
