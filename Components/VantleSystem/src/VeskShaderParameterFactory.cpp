/*
 * Creates the parameters that generated shader programs declare or use: stage inputs and outputs,
 * samplers, literal constants and free uniforms. Names are a prefix followed by the index, where
 * "i" marks an input, "o" an output and "g" a sampler. The create functions settle type, semantic
 * and content, then pass them to small helpers that build the object. Nothing is remembered
 * between calls, so equal arguments give equal names and keeping indices distinct is up to the
 * caller. The functions that choose by GPU type return null for a type they do not handle.
 */
#include "VeskShaderParameterFactory.h"

#include "VeskStringConverter.h"

namespace Vesk::Vantle
{
namespace
{
// Adds no separator of its own; "iPos_" with index 0 gives "iPos_0". The fixed prefixes end in an
// underscore to keep a size digit apart from the index, as in "iTexcoord2_1".
String indexedName(const String& prefix, int index)
{
    return prefix + StringConverter::toString(index, 0, ' ', std::ios::fmtflags(0));
}

// The index is used twice, once in the name and once as the semantic index, so the two cannot
// drift apart.
ParameterPtr makeStandardParameter(const char* prefix, int index, GpuConstantType type,
                                   Parameter::Semantic semantic, Parameter::Content content)
{
    return makeParameter<Parameter>(type, indexedName(prefix, index), semantic, index, content);
}

// Colour index 0 is the diffuse colour; every other index carries the specular colour.
Parameter::Content colorContent(int index)
{
    // The test is for 0 alone, so index 2 is tagged specular just as index 1 is.
    return index == 0 ? Parameter::CONTENT_COLOR_DIFFUSE : Parameter::CONTENT_COLOR_SPECULAR;
}

// Samplers carry no semantic or content; type and index identify them. Their variability is fixed
// to global, whereas createUniform lets the caller choose it.
UniformParameterPtr makeSampler(const char* prefix, int index, GpuConstantType type)
{
    return makeParameter<UniformParameter>(type, indexedName(prefix, index),
                                           Parameter::SEMANTIC_NONE, index, Parameter::CONTENT_NONE,
                                           uint16(GPV_GLOBAL));
}
} // namespace

ParameterPtr ParameterFactory::createInPosition(int index)
{
    return makeStandardParameter("iPos_", index, GCT_FLOAT4, Parameter::SEMANTIC_POSITION,
                                 Parameter::CONTENT_POSITION_OBJECT_SPACE);
}

ParameterPtr ParameterFactory::createOutPosition(int index)
{
    // The output position is tagged as projective space and the input as object space, so the
    // content tells them apart although semantic and type are the same.
    return makeStandardParameter("oPos_", index, GCT_FLOAT4, Parameter::SEMANTIC_POSITION,
                                 Parameter::CONTENT_POSITION_PROJECTIVE_SPACE);
}

ParameterPtr ParameterFactory::createInNormal(int index)
{
    return makeStandardParameter("iNormal_", index, GCT_FLOAT3, Parameter::SEMANTIC_NORMAL,
                                 Parameter::CONTENT_NORMAL_OBJECT_SPACE);
}

ParameterPtr ParameterFactory::createOutNormal(int index)
{
    // The content stays object space, as for the input normal. Binormals and tangents follow the
    // same pattern; only the position changes its content between input and output.
    return makeStandardParameter("oNormal_", index, GCT_FLOAT3, Parameter::SEMANTIC_NORMAL,
                                 Parameter::CONTENT_NORMAL_OBJECT_SPACE);
}

ParameterPtr ParameterFactory::createInBiNormal(int index)
{
    return makeStandardParameter("iBiNormal_", index, GCT_FLOAT3, Parameter::SEMANTIC_BINORMAL,
                                 Parameter::CONTENT_BINORMAL_OBJECT_SPACE);
}

ParameterPtr ParameterFactory::createOutBiNormal(int index)
{
    return makeStandardParameter("oBiNormal_", index, GCT_FLOAT3, Parameter::SEMANTIC_BINORMAL,
                                 Parameter::CONTENT_BINORMAL_OBJECT_SPACE);
}

ParameterPtr ParameterFactory::createInTangent(int index)
{
    return makeStandardParameter("iTangent_", index, GCT_FLOAT3, Parameter::SEMANTIC_TANGENT,
                                 Parameter::CONTENT_TANGENT_OBJECT_SPACE);
}

ParameterPtr ParameterFactory::createOutTangent(int index)
{
    return makeStandardParameter("oTangent_", index, GCT_FLOAT3, Parameter::SEMANTIC_TANGENT,
                                 Parameter::CONTENT_TANGENT_OBJECT_SPACE);
}

ParameterPtr ParameterFactory::createInColor(int index)
{
    // With index 0 this is "iColor_0" with diffuse content, with index 1 "iColor_1" with specular
    // content. The output colours use the same rule, so equal indices match across stages.
    return makeStandardParameter("iColor_", index, GCT_FLOAT4, Parameter::SEMANTIC_COLOR,
                                 colorContent(index));
}

ParameterPtr ParameterFactory::createOutColor(int index)
{
    return makeStandardParameter("oColor_", index, GCT_FLOAT4, Parameter::SEMANTIC_COLOR,
                                 colorContent(index));
}

// Picks the creator by component count. The caller supplies the content, since a texture
// coordinate slot can carry any kind of data. The result is null for other types, so it must be
// tested before use when the type is not known to be GCT_FLOAT1 to GCT_FLOAT4.
ParameterPtr ParameterFactory::createInTexcoord(GpuConstantType type, int index,
                                                Parameter::Content content)
{
    switch (type)
    {
    case GCT_FLOAT1:
        return createInTexcoord1(index, content);
    case GCT_FLOAT2:
        return createInTexcoord2(index, content);
    case GCT_FLOAT3:
        return createInTexcoord3(index, content);
    case GCT_FLOAT4:
        return createInTexcoord4(index, content);
    default:
        // Matrices, samplers and ints do not travel as texture coordinates.
        return ParameterPtr();
    }
}

ParameterPtr ParameterFactory::createOutTexcoord(GpuConstantType type, int index,
                                                 Parameter::Content content)
{
    switch (type)
    {
    case GCT_FLOAT1:
        return createOutTexcoord1(index, content);
    case GCT_FLOAT2:
        return createOutTexcoord2(index, content);
    case GCT_FLOAT3:
        return createOutTexcoord3(index, content);
    case GCT_FLOAT4:
        return createOutTexcoord4(index, content);
    default:
        // Null for the same types as in createInTexcoord; the two switches should accept the same
        // set, or a value could be written by one stage and not be read by the next.
        return ParameterPtr();
    }
}

ParameterPtr ParameterFactory::createInTexcoord1(int index, Parameter::Content content)
{
    // The component count is part of the prefix, so a one-component and a two-component input with
    // index 0 are "iTexcoord1_0" and "iTexcoord2_0" and do not clash.
    return makeStandardParameter("iTexcoord1_", index, GCT_FLOAT1,
                                 Parameter::SEMANTIC_TEXTURE_COORDINATES, content);
}

ParameterPtr ParameterFactory::createOutTexcoord1(int index, Parameter::Content content)
{
    return makeStandardParameter("oTexcoord1_", index, GCT_FLOAT1,
                                 Parameter::SEMANTIC_TEXTURE_COORDINATES, content);
}

ParameterPtr ParameterFactory::createInTexcoord2(int index, Parameter::Content content)
{
    return makeStandardParameter("iTexcoord2_", index, GCT_FLOAT2,
                                 Parameter::SEMANTIC_TEXTURE_COORDINATES, content);
}

ParameterPtr ParameterFactory::createOutTexcoord2(int index, Parameter::Content content)
{
    return makeStandardParameter("oTexcoord2_", index, GCT_FLOAT2,
                                 Parameter::SEMANTIC_TEXTURE_COORDINATES, content);
}

ParameterPtr ParameterFactory::createInTexcoord3(int index, Parameter::Content content)
{
    return makeStandardParameter("iTexcoord3_", index, GCT_FLOAT3,
                                 Parameter::SEMANTIC_TEXTURE_COORDINATES, content);
}

ParameterPtr ParameterFactory::createOutTexcoord3(int index, Parameter::Content content)
{
    return makeStandardParameter("oTexcoord3_", index, GCT_FLOAT3,
                                 Parameter::SEMANTIC_TEXTURE_COORDINATES, content);
}

ParameterPtr ParameterFactory::createInTexcoord4(int index, Parameter::Content content)
{
    return makeStandardParameter("iTexcoord4_", index, GCT_FLOAT4,
                                 Parameter::SEMANTIC_TEXTURE_COORDINATES, content);
}

ParameterPtr ParameterFactory::createOutTexcoord4(int index, Parameter::Content content)
{
    return makeStandardParameter("oTexcoord4_", index, GCT_FLOAT4,
                                 Parameter::SEMANTIC_TEXTURE_COORDINATES, content);
}

// Handles the 1D, 2D, 3D and cube types and returns null for the rest, so the result needs a test
// when the type comes from elsewhere.
UniformParameterPtr ParameterFactory::createSampler(GpuConstantType type, int index)
{
    switch (type)
    {
    case GCT_SAMPLER1D:
        return createSampler1D(index);
    case GCT_SAMPLER2D:
        return createSampler2D(index);
    case GCT_SAMPLER3D:
        return createSampler3D(index);
    case GCT_SAMPLERCUBE:
        return createSamplerCUBE(index);
    default:
        // The shadow samplers have no sampler word in the writers.
        return UniformParameterPtr();
    }
}

UniformParameterPtr ParameterFactory::createSampler1D(int index)
{
    return makeSampler("gSampler1D_", index, GCT_SAMPLER1D);
}

UniformParameterPtr ParameterFactory::createSampler2D(int index)
{
    return makeSampler("gSampler2D_", index, GCT_SAMPLER2D);
}

UniformParameterPtr ParameterFactory::createSampler3D(int index)
{
    return makeSampler("gSampler3D_", index, GCT_SAMPLER3D);
}

UniformParameterPtr ParameterFactory::createSamplerCUBE(int index)
{
    // The kind of sampler is in the name, so "gSampler2D_0" and "gSamplerCUBE_0" can exist side by
    // side.
    return makeSampler("gSamplerCUBE_", index, GCT_SAMPLERCUBE);
}

// Constants take no index or name from the caller, because their value is what gets written into
// the source. The GPU type has to match the number of components that the class prints.
ParameterPtr ParameterFactory::createConstParamVector2(Vector2 value)
{
    return makeParameter<ConstParameterVec2>(value, GCT_FLOAT2, Parameter::SEMANTIC_NONE,
                                             Parameter::CONTENT_NONE);
}

ParameterPtr ParameterFactory::createConstParamVector3(Vector3 value)
{
    return makeParameter<ConstParameterVec3>(value, GCT_FLOAT3, Parameter::SEMANTIC_NONE,
                                             Parameter::CONTENT_NONE);
}

ParameterPtr ParameterFactory::createConstParamVector4(Vector4 value)
{
    return makeParameter<ConstParameterVec4>(value, GCT_FLOAT4, Parameter::SEMANTIC_NONE,
                                             Parameter::CONTENT_NONE);
}

ParameterPtr ParameterFactory::createConstParamFloat(float value)
{
    // Unlike the vector constants, this class prints whole numbers with ".0", so 1 appears as
    // "1.0".
    return makeParameter<ConstParameterFloat>(value, GCT_FLOAT1, Parameter::SEMANTIC_NONE,
                                              Parameter::CONTENT_NONE);
}

// The index is appended even when the suggested name is already unique: "scale" with index 3
// becomes "scale3", without an underscore. UniformParameter::bind later searches by this full
// name, not by the suggested one.
UniformParameterPtr ParameterFactory::createUniform(GpuConstantType type, int index,
                                                    uint16 variability, const String& suggestedName)
{
    return makeParameter<UniformParameter>(type, indexedName(suggestedName, index),
                                           Parameter::SEMANTIC_NONE, index, Parameter::CONTENT_NONE,
                                           variability);
}
} // namespace Vesk::Vantle
