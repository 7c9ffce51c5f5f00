#pragma once
// Writes a program model as HLSL source: the Cg algorithm with two differences, the language
// named in the #include lines, and fragment entry outputs declared as render targets
// (SV_Target) on devices with shader-model-4 vertex programs.

#include "VeskShaderCGProgramWriter.h"

namespace Vesk
{
namespace Vantle
{
class HLSLProgramWriter : public CGProgramWriter
{
public:
    /// "hlsl"
    static const String TargetLanguage;

    HLSLProgramWriter();
    ~HLSLProgramWriter() override;

    const String& getTargetLanguage() const override { return TargetLanguage; }

protected:
    bool declaresRenderTargetOutputs() const override { return true; }
    const char* getWriterName() const override { return "HLSLProgramWriter"; }
    const char* getFlatModifier() const override { return "nointerpolation "; }
};

/// Makes HLSLProgramWriter objects for the language "hlsl".
class ShaderProgramWriterHLSLFactory : public ProgramWriterFactory
{
public:
    ShaderProgramWriterHLSLFactory();

    const String& getTargetLanguage() const override { return mLanguage; }
    ProgramWriter* create() override;

private:
    String mLanguage;
};

} // namespace Vantle
} // namespace Vesk
