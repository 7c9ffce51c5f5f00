/*
 * Supplies the HLSL program writer and its factory, which allocates a new writer per create() call
 * and keeps no pointer to it.
 */
#include "VeskShaderHLSLProgramWriter.h"

namespace Vesk
{
namespace Vantle
{
const String HLSLProgramWriter::TargetLanguage = "hlsl";

HLSLProgramWriter::HLSLProgramWriter() = default;

HLSLProgramWriter::~HLSLProgramWriter() = default;

ShaderProgramWriterHLSLFactory::ShaderProgramWriterHLSLFactory() : mLanguage("hlsl") {}

ProgramWriter* ShaderProgramWriterHLSLFactory::create()
{
    return new HLSLProgramWriter();
}

} // namespace Vantle
} // namespace Vesk
