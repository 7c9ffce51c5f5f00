#pragma once
// A pass, a render state and an empty program pair for the fixed-function stage tests. Stages
// come from their factories, join the pass as the fixed-function builder lets them, build their
// part of the programs in the order they were added, and the generated bodies are read back as
// one line per invocation: "[group,internal] Function(operand, out operand)".

#include "VantleTestSupport.h"

#include "VeskShaderFFPColour.h"
#include "VeskShaderFFPFog.h"
#include "VeskShaderFFPLighting.h"
#include "VeskShaderFFPTexturing.h"
#include "VeskShaderFFPTransform.h"
#include "VeskShaderFunction.h"
#include "VeskShaderGLSLProgramWriter.h"
#include "VeskShaderProgram.h"
#include "VeskShaderProgramSet.h"
#include "VeskShaderRenderState.h"

#include "VeskGpuProgramParams.h"
#include "VeskPass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace FFPTests
{
using namespace Vesk;
using namespace Vesk::Vantle;

using Lines = std::vector<std::string>;

/// One invocation as a line; written operands carry "out " (or "inout ") before their text.
inline std::string describe(const FunctionInvocation& invocation)
{
    std::ostringstream line;
    line << '[' << invocation.getGroupExecutionOrder() << ','
         << invocation.getInternalExecutionOrder() << "] " << invocation.getFunctionName() << '(';
    const char* separator = "";
    for (const Operand& operand : invocation.getOperands())
    {
        line << separator;
        if (operand.getSemantic() == Operand::OPSEM_OUT)
            line << "out ";
        else if (operand.getSemantic() == Operand::OPSEM_INOUT)
            line << "inout ";
        line << operand.toString();
        separator = ", ";
    }
    line << ')';
    return line.str();
}

/// The function's body in execution order.
inline Lines body(Function* function)
{
    function->sortAtomInstances();
    Lines lines;
    for (const std::unique_ptr<FunctionAtom>& atom : function->getAtomInstances())
        lines.push_back(describe(static_cast<const FunctionInvocation&>(*atom)));
    return lines;
}

inline Lines names(const ShaderParameterList& parameters)
{
    Lines result;
    for (const ParameterPtr& parameter : parameters)
        result.push_back(parameter->getName());
    return result;
}

inline Lines uniformNames(const Program& program)
{
    Lines result;
    for (const UniformParameterPtr& uniform : program.getParameters())
        result.push_back(uniform->getName());
    return result;
}

inline Lines dependencies(const Program& program)
{
    Lines result;
    for (unsigned int i = 0; i < program.getDependencyCount(); ++i)
        result.push_back(program.getDependency(i));
    return result;
}

/// A printable joined form, so a failing comparison shows the generated body.
inline std::string joined(const Lines& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

/// Everything one generation needs; tables of cases make one per case.
class StageBench
{
public:
    StageBench() : mSrcPass(nullptr, 0), mDstPass(nullptr, 0)
    {
        auto* vs = new Program(GPT_VERTEX_PROGRAM);
        auto* fs = new Program(GPT_FRAGMENT_PROGRAM);
        mPrograms.setCpuVertexProgram(vs);
        mPrograms.setCpuFragmentProgram(fs);
        vs->setEntryPointFunction(
            vs->createFunction("main", "Vertex Program Entry point", Function::FUNCTION_VS_MAIN));
        fs->setEntryPointFunction(
            fs->createFunction("main", "Pixel Program Entry point", Function::FUNCTION_PS_MAIN));
    }

    StageBench(const StageBench&) = delete;
    StageBench& operator=(const StageBench&) = delete;

    virtual ~StageBench()
    {
        mTransformFactory.destroyAllInstances();
        mColourFactory.destroyAllInstances();
        mLightingFactory.destroyAllInstances();
        mTexturingFactory.destroyAllInstances();
        mFogFactory.destroyAllInstances();
    }

    template <class Stage> Stage* create(SubRenderStateFactory& factory)
    {
        return static_cast<Stage*>(factory.createInstance());
    }

    /// Offers the stage to the pass as the builder does; a declined stage is not built.
    bool add(SubRenderState* stage)
    {
        if (!stage->preAddToRenderState(&mRenderState, &mSrcPass, &mDstPass))
            return false;
        mStages.push_back(stage);
        return true;
    }

    /// The five fixed-function stages as the builder adds them, with the colour stage's output
    /// flags for lighting.
    void addFixedFunctionStages()
    {
        add(create<FFPTransform>(mTransformFactory));
        auto* colour = create<FFPColour>(mColourFactory);
        add(colour);
        if (add(create<FFPLighting>(mLightingFactory)))
        {
            colour->addResolveStageMask(FFPColour::VsOutputDiffuse);
            if (mSrcPass.getShininess() > 0 && mSrcPass.getSpecular() != ColourValue::Black)
                colour->addResolveStageMask(FFPColour::VsOutputSpecular);
        }
        add(create<FFPTexturing>(mTexturingFactory));
        add(create<FFPFog>(mFogFactory));
    }

    /// Every added stage builds its part, in the order added; false at the first failure.
    bool generate()
    {
        for (SubRenderState* stage : mStages)
        {
            if (!stage->createCpuSubPrograms(&mPrograms))
                return false;
        }
        return true;
    }

    void updateObject(const AutoParamDataSource* source, const HashedVector<Light*>* lights)
    {
        for (SubRenderState* stage : mStages)
            stage->updateGpuProgramsParams(nullptr, &mDstPass, source, lights);
    }

    Program& vs() { return *mPrograms.getCpuVertexProgram(); }
    Program& fs() { return *mPrograms.getCpuFragmentProgram(); }
    ProgramSet& programs() { return mPrograms; }
    Function* vsMain() { return vs().getEntryPointFunction(); }
    Function* psMain() { return fs().getEntryPointFunction(); }
    Lines vsBody() { return body(vsMain()); }
    Lines psBody() { return body(psMain()); }

    std::string glsl(Program& program)
    {
        GLSLProgramWriter writer;
        std::ostringstream os;
        writer.writeSourceCode(os, &program);
        return os.str();
    }

    FFPTransformFactory mTransformFactory;
    FFPColourFactory mColourFactory;
    FFPLightingFactory mLightingFactory;
    FFPTexturingFactory mTexturingFactory;
    FFPFogFactory mFogFactory;
    Pass mSrcPass;
    Pass mDstPass;
    TargetRenderState mRenderState;
    ProgramSet mPrograms;
    std::vector<SubRenderState*> mStages;
};

class FFPStageTest : public ::testing::Test, public StageBench
{
};

/// A parameter block declaring the given uniforms one after another, each as wide as its type.
class UniformBlock
{
public:
    void declare(const std::string& name, GpuConstantType type, size_t size)
    {
        GpuConstantDefinition definition;
        definition.constType = type;
        definition.physicalIndex = mSize;
        definition.elementSize = size;
        mConstants->map[name] = definition;
        mSize += size;
    }

    /// Declares every uniform of the program that is not an auto-constant, as wide as its type.
    void declareAll(const Program& program)
    {
        for (const UniformParameterPtr& uniform : program.getParameters())
        {
            if (uniform->isAutoConstant())
                continue;
            switch (uniform->getType())
            {
            case GCT_FLOAT3:
                declare(uniform->getName(), GCT_FLOAT3, 3);
                break;
            case GCT_MATRIX_4X4:
                declare(uniform->getName(), GCT_MATRIX_4X4, 16);
                break;
            default:
                declare(uniform->getName(), uniform->getType(), 4);
                break;
            }
        }
    }

    /// Creates the block and binds every uniform of the program that it declares.
    GpuProgramParametersSharedPtr bind(const Program& program)
    {
        mConstants->floatBufferSize = mSize;
        mBlock = std::make_shared<GpuProgramParameters>();
        mBlock->_setNamedConstants(mConstants);
        for (const UniformParameterPtr& uniform : program.getParameters())
            uniform->bind(mBlock);
        return mBlock;
    }

    std::vector<float> floats(const std::string& name) const
    {
        const GpuConstantDefinition* definition = mBlock->_findNamedConstantDefinition(name, false);
        if (definition == nullptr)
            return {};
        const std::vector<float>& all = mBlock->getFloatConstantList();
        return std::vector<float>(
            all.begin() + static_cast<long>(definition->physicalIndex),
            all.begin() + static_cast<long>(definition->physicalIndex + definition->elementSize));
    }

private:
    std::shared_ptr<GpuNamedConstants> mConstants = std::make_shared<GpuNamedConstants>();
    GpuProgramParametersSharedPtr mBlock;
    size_t mSize = 0;
};

/// Element-wise comparison with a tolerance, printing both vectors on failure.
inline void expectFloats(const std::vector<float>& actual, const std::vector<float>& expected,
                         const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " [" << i << "]";
}

/// The value markUniform puts into a bound uniform.
inline const std::vector<float> kMarkedValue{9, 9, 9, 9};

/// Writes kMarkedValue into the uniform behind its stage's back: another value afterwards shows
/// that the stage wrote the uniform again.
inline void markUniform(const UniformParameterPtr& uniform)
{
    uniform->getBoundParameters()->_writeRawConstant(uniform->getPhysicalIndex(),
                                                     Vector4(9, 9, 9, 9));
}
} // namespace FFPTests
