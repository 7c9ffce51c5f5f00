#pragma once
// The alpha test stage: the generated fragment program discards the fragments whose final alpha
// fails the pass's alpha rejection (compare function and value), as the fixed-function alpha
// test does. The fixed-function builder adds it for the target languages whose render system has
// no alpha test (needsAlphaTestStage); it writes every language, so a custom render state can
// add it elsewhere too. The compare function and the value are built into the program when the
// stage joins a pass; the destination pass's own alpha test is switched off, so that a render
// system that has one does not test twice.

#include "VeskShaderPrerequisites.h"
#include "VeskShaderSubRenderState.h"

#include "VeskCommon.h"

namespace Vesk::Vantle
{
class FFPAlphaTest : public SubRenderState
{
public:
    /// "FFP_AlphaTest"
    static const String Type;

    const String& getType() const override;
    /// After fog (kAlphaTestStageOrder): GL tests the fogged fragment, and fog leaves alpha
    /// alone.
    int getExecutionOrder() const override;
    /// Copies the compare function and value.
    void copyFrom(const SubRenderState& rhs) override;
    /// Takes the pass's alpha rejection and switches it off on the destination pass; declines
    /// a pass whose function always passes.
    bool preAddToRenderState(RenderState* renderState, Pass* srcPass, Pass* dstPass) override;
    /// Function and value are in the program: nothing to write per object.
    bool updatesPerObject() const override { return false; }

    void setAlphaRejection(CompareFunction function, unsigned char value);
    CompareFunction getCompareFunction() const { return mFunction; }
    unsigned char getReference() const { return mReference; }

protected:
    bool resolveParameters(ProgramSet* programSet) override;
    /// FFPLib_AlphaTest in the fragment program.
    bool resolveDependencies(ProgramSet* programSet) override;
    bool addFunctionInvocations(ProgramSet* programSet) override;

    CompareFunction mFunction = CMPF_ALWAYS_PASS;
    unsigned char mReference = 0;
    ParameterPtr mPSOutDiffuse;
};

class FFPAlphaTestFactory : public SubRenderStateFactory
{
public:
    /// The stage has no script line: the pass's alpha rejection is its setting.
    const String& getType() const override;

protected:
    SubRenderState* createInstanceImpl() override;
};
} // namespace Vesk::Vantle
