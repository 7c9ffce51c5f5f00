#pragma once
// Creators of the standard parameters of generated programs. Every function input and output is
// made here, so generated names follow one scheme: a prefix telling direction and role, then the
// semantic index ("iPos_0", "oTexcoord2_1", "gSampler2D_0").

#include "VeskShaderParameter.h"

namespace Vesk::Vantle
{
class ParameterFactory
{
public:
    static ParameterPtr createInPosition(int index);
    static ParameterPtr createOutPosition(int index);

    static ParameterPtr createInNormal(int index);
    static ParameterPtr createOutNormal(int index);
    static ParameterPtr createInBiNormal(int index);
    static ParameterPtr createOutBiNormal(int index);
    static ParameterPtr createInTangent(int index);
    static ParameterPtr createOutTangent(int index);

    /// Index 0 carries the diffuse colour, every other index the specular colour.
    static ParameterPtr createInColor(int index);
    static ParameterPtr createOutColor(int index);

    /// By GPU type float to float4; any other type gives an empty handle.
    static ParameterPtr createInTexcoord(GpuConstantType type, int index,
                                         Parameter::Content content);
    static ParameterPtr createOutTexcoord(GpuConstantType type, int index,
                                          Parameter::Content content);
    static ParameterPtr createInTexcoord1(int index, Parameter::Content content);
    static ParameterPtr createOutTexcoord1(int index, Parameter::Content content);
    static ParameterPtr createInTexcoord2(int index, Parameter::Content content);
    static ParameterPtr createOutTexcoord2(int index, Parameter::Content content);
    static ParameterPtr createInTexcoord3(int index, Parameter::Content content);
    static ParameterPtr createOutTexcoord3(int index, Parameter::Content content);
    static ParameterPtr createInTexcoord4(int index, Parameter::Content content);
    static ParameterPtr createOutTexcoord4(int index, Parameter::Content content);

    /// By GPU type sampler1D to samplerCUBE; any other type gives an empty handle. The index is
    /// the texture unit the sampler reads.
    static UniformParameterPtr createSampler(GpuConstantType type, int index);
    static UniformParameterPtr createSampler1D(int index);
    static UniformParameterPtr createSampler2D(int index);
    static UniformParameterPtr createSampler3D(int index);
    static UniformParameterPtr createSamplerCUBE(int index);

    static ParameterPtr createConstParamVector2(Vector2 value);
    static ParameterPtr createConstParamVector3(Vector3 value);
    static ParameterPtr createConstParamVector4(Vector4 value);
    static ParameterPtr createConstParamFloat(float value);

    /// A plain uniform named suggestedName followed by the index (callers resolve the index
    /// first: -1 would give "gFogColor-1").
    static UniformParameterPtr createUniform(GpuConstantType type, int index, uint16 variability,
                                             const String& suggestedName);
};
} // namespace Vesk::Vantle
