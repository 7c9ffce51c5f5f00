#pragma once
// The colour stage: carries the diffuse and specular colours through the generated programs.
// Its flags decide which colour inputs and outputs the programs declare; colours that are not
// read are built as locals (diffuse white, specular black), so both colours always exist in both
// programs. The fragment program starts by copying them to the outputs and ends by adding the
// specular colour to the output colour; the lighting, texturing and fog stages work on the
// parameters declared here in between, finding them by semantic, index and content.

#include "VeskShaderPrerequisites.h"
#include "VeskShaderSubRenderState.h"

namespace Vesk::Vantle
{
class FFPColour : public SubRenderState
{
public:
    /// Which of the eight colour parameters resolveParameters declares. Value 1 is unused.
    enum ColourResolveFlags : uint32
    {
        VsInputDiffuse = 1 << 1,
        VsInputSpecular = 1 << 2,
        VsOutputDiffuse = 1 << 3,
        VsOutputSpecular = 1 << 4,
        PsInputDiffuse = 1 << 5,
        PsInputSpecular = 1 << 6,
        PsOutputDiffuse = 1 << 7,
        PsOutputSpecular = 1 << 8
    };

    /// "FFP_Colour"
    static const String Type;

    /// Flags PsOutputDiffuse only.
    FFPColour();

    const String& getType() const override;
    /// FSO_COLOUR (200).
    int getExecutionOrder() const override;
    /// Copies the resolve flags only, not the resolved parameters.
    void copyFrom(const SubRenderState& rhs) override;
    /// Reads the diffuse vertex colour when the source pass tracks any vertex colour component.
    /// The stage is never declined.
    bool preAddToRenderState(RenderState* renderState, Pass* srcPass, Pass* dstPass) override;
    /// Colours come from the vertices or the lighting stage: nothing to write per object.
    bool updatesPerObject() const override { return false; }

    void setResolveStageFlags(uint32 flags) { mResolveStageFlags = flags; }
    uint32 getResolveStageFlags() const { return mResolveStageFlags; }
    void addResolveStageMask(uint32 mask) { mResolveStageFlags |= mask; }
    void removeResolveStageMask(uint32 mask) { mResolveStageFlags &= ~mask; }

protected:
    /// False only when a requested fragment output colour cannot be resolved.
    bool resolveParameters(ProgramSet* programSet) override;
    /// FFPLib_Common in both programs.
    bool resolveDependencies(ProgramSet* programSet) override;
    bool addFunctionInvocations(ProgramSet* programSet) override;

    ParameterPtr mVSInputDiffuse;
    ParameterPtr mVSInputSpecular;
    ParameterPtr mVSOutputDiffuse;
    ParameterPtr mVSOutputSpecular;
    ParameterPtr mPSInputDiffuse;
    ParameterPtr mPSInputSpecular;
    ParameterPtr mPSOutputDiffuse;
    ParameterPtr mPSOutputSpecular;
    uint32 mResolveStageFlags;
    /// The source pass is flat shaded (shading flat): the colours are not interpolated.
    bool mFlatShading = false;
};

class FFPColourFactory : public SubRenderStateFactory
{
public:
    const String& getType() const override;
    /// Accepts the line "colour_stage ffp" ("colour_stage FFP_Colour" too); a value after the word
    /// is reported.
    SubRenderState* createInstance(ScriptCompiler* compiler, PropertyAbstractNode* prop,
                                   Pass* pass) override;
    using SubRenderStateFactory::createInstance;
    /// Writes "colour_stage ffp".
    void writeInstance(MaterialSerializer* ser, SubRenderState* subRenderState, Pass* srcPass,
                       Pass* dstPass) override;

protected:
    SubRenderState* createInstanceImpl() override;
};
} // namespace Vesk::Vantle
