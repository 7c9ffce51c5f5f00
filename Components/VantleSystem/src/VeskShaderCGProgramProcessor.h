#pragma once
// The program processor of the target language "cg": packs the vertex texture-coordinate outputs
// before the GPU programs are created and registers the programs' auto-constants after.

#include "VeskShaderProgramProcessor.h"

namespace Vesk::Vantle
{
class CGProgramProcessor : public ProgramProcessor
{
public:
    /// "cg"
    static const String TargetLanguage;

    CGProgramProcessor() = default;
    ~CGProgramProcessor() override;

    const String& getTargetLanguage() const override { return TargetLanguage; }
    /// The vertex output compaction of the set's entry functions.
    bool preCreateGpuPrograms(ProgramSet* programSet) override;
    /// Binds the auto-parameters of the vertex, then the fragment program; always true.
    bool postCreateGpuPrograms(ProgramSet* programSet) override;
};
} // namespace Vesk::Vantle
