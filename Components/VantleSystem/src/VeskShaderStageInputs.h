#pragma once
// Named getters of the inputs that many stages resolve: the object-space vertex attributes, the
// auto-constant matrices and the colours the colour stage hands to the fragment program. Each
// resolves (declaring on first use) and returns the parameter, null when it cannot exist.

#include "VeskShaderFunction.h"
#include "VeskShaderParameter.h"
#include "VeskShaderProgram.h"

#include "VeskGpuProgramParams.h"

namespace Vesk::Vantle::StageInputs
{
/// The object-space position, float4.
inline ParameterPtr objectPosition(Function* vsMain)
{
    return vsMain->resolveInputParameter(Parameter::SEMANTIC_POSITION, 0,
                                         Parameter::CONTENT_POSITION_OBJECT_SPACE, GCT_FLOAT4);
}

/// The object-space normal, float3.
inline ParameterPtr objectNormal(Function* vsMain)
{
    return vsMain->resolveInputParameter(Parameter::SEMANTIC_NORMAL, 0,
                                         Parameter::CONTENT_NORMAL_OBJECT_SPACE, GCT_FLOAT3);
}

/// The object-space tangent, float3.
inline ParameterPtr objectTangent(Function* vsMain)
{
    return vsMain->resolveInputParameter(Parameter::SEMANTIC_TANGENT, 0,
                                         Parameter::CONTENT_TANGENT_OBJECT_SPACE, GCT_FLOAT3);
}

/// The program's auto-constant of that type (data 0).
inline UniformParameterPtr autoConstant(Program* program,
                                        GpuProgramParameters::AutoConstantType type)
{
    return program->resolveAutoParameterInt(type, 0);
}

inline UniformParameterPtr worldMatrix(Program* program)
{
    return autoConstant(program, GpuProgramParameters::ACT_WORLD_MATRIX);
}

inline UniformParameterPtr viewMatrix(Program* program)
{
    return autoConstant(program, GpuProgramParameters::ACT_VIEW_MATRIX);
}

inline UniformParameterPtr worldViewMatrix(Program* program)
{
    return autoConstant(program, GpuProgramParameters::ACT_WORLDVIEW_MATRIX);
}

inline UniformParameterPtr worldViewProjMatrix(Program* program)
{
    return autoConstant(program, GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);
}

inline UniformParameterPtr inverseTransposeWorldMatrix(Program* program)
{
    return autoConstant(program, GpuProgramParameters::ACT_INVERSE_TRANSPOSE_WORLD_MATRIX);
}

inline UniformParameterPtr inverseTransposeWorldViewMatrix(Program* program)
{
    return autoConstant(program, GpuProgramParameters::ACT_INVERSE_TRANSPOSE_WORLDVIEW_MATRIX);
}

/// The float4 colour of that content as the fragment program reads it: the input the colour
/// stage declared, else the local it constructed; null when it has neither.
inline ParameterPtr fragmentColour(Function* psMain, Parameter::Content content)
{
    ParameterPtr colour =
        Function::getParameterByContent(psMain->getInputParameters(), content, GCT_FLOAT4);
    if (!colour)
        colour = Function::getParameterByContent(psMain->getLocalParameters(), content, GCT_FLOAT4);
    return colour;
}

/// Keeps the resolved parameter in the stage's field and tells whether there is one, so that a
/// chain of steps stops at the first one missing.
template <class Ptr> bool into(Ptr& field, Ptr value)
{
    field = std::move(value);
    return static_cast<bool>(field);
}
} // namespace Vesk::Vantle::StageInputs
