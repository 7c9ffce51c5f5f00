#pragma once
// The transform stage: the generated vertex program multiplies the object-space position by the
// world-view-projection matrix and writes the projective-space position. It is the first of the
// five fixed-function stages and has no settings.

#include "VeskShaderPrerequisites.h"
#include "VeskShaderSubRenderState.h"

namespace Vesk::Vantle
{
class FFPTransform : public SubRenderState
{
public:
    /// "FFP_Transform"
    static const String Type;

    const String& getType() const override;
    /// FSO_TRANSFORM (100).
    int getExecutionOrder() const override;
    /// The stage has no settings to copy.
    void copyFrom(const SubRenderState& rhs) override;

    /// Does the three steps in one: resolves the matrix, the input and the output position,
    /// adds the library and the one invocation. False, with nothing added, when a parameter
    /// cannot be resolved. The fragment program is not touched.
    bool createCpuSubPrograms(ProgramSet* programSet) override;
    /// The matrix is an auto-constant: nothing to write per object.
    bool updatesPerObject() const override { return false; }
};

class FFPTransformFactory : public SubRenderStateFactory
{
public:
    const String& getType() const override;
    /// Accepts the line "transform_stage ffp" ("transform_stage FFP_Transform" too); a value after
    /// the word is reported.
    SubRenderState* createInstance(ScriptCompiler* compiler, PropertyAbstractNode* prop,
                                   Pass* pass) override;
    using SubRenderStateFactory::createInstance;
    /// Writes "transform_stage ffp".
    void writeInstance(MaterialSerializer* ser, SubRenderState* subRenderState, Pass* srcPass,
                       Pass* dstPass) override;

protected:
    SubRenderState* createInstanceImpl() override;
};
} // namespace Vesk::Vantle
