/*
 * Checks what the factory returns for each kind of shader parameter: a name built from a prefix
 * and the index, plus the matching type, semantic and content. Tables pair freshly created
 * parameters with the values they should carry, and one shared helper compares the two for inputs,
 * outputs and texture coordinates. The choosers, which pick a creator from a constant type, must
 * agree with the direct creators and return null for types they do not cover. Samplers and
 * uniforms have their own checks, because they also carry binding and auto-constant state.
 */
#include "VeskShaderParameterFactory.h"

#include <gtest/gtest.h>

using namespace Vesk;
using namespace Vesk::Vantle;

namespace
{
using P = Parameter;

// Tables and calls below fill this by position, so reordering the fields breaks them. Both name
// and the messages point at string literals, so nothing here owns memory.
struct Expected
{
    const char* name;
    GpuConstantType type;
    Parameter::Semantic semantic;
    int index;
    Parameter::Content content;
};

// ASSERT_TRUE needs a function returning void, and it leaves before a null parameter is
// dereferenced. The expected name is streamed into the checks so that a failure identifies its
// table row.
void expectParameter(const ParameterPtr& parameter, const Expected& expected)
{
    ASSERT_TRUE(parameter) << expected.name;
    EXPECT_EQ(parameter->getName(), expected.name);
    EXPECT_EQ(parameter->getType(), expected.type) << expected.name;
    EXPECT_EQ(parameter->getSemantic(), expected.semantic) << expected.name;
    EXPECT_EQ(parameter->getIndex(), expected.index) << expected.name;
    EXPECT_EQ(parameter->getContent(), expected.content) << expected.name;
    // The pointer arrives by reference, so the count covers just the table row or temporary that
    // owns it. Taking it by value would add an owner for table rows and break this check.
    EXPECT_EQ(parameter.use_count(), 1) << "the factory keeps nothing";
}
} // namespace

// Indices above 0 show that the index reaches both the name and getIndex. Position content depends
// on direction, object space going in and projective space coming out, while normals, binormals
// and tangents keep object space both ways. Colour content depends on the index: 0 is diffuse,
// while 1 and even 5 are specular.
TEST(ParameterFactory, InputAndOutputCreators)
{
    const auto tc = P::CONTENT_TEXTURE_COORDINATE0;
    // Adding to an enumerator gives an int, so the sum needs a cast back. Having a second content
    // value shows that the creators pass on the argument instead of assuming the first coordinate
    // set.
    const auto tc3 = static_cast<P::Content>(P::CONTENT_TEXTURE_COORDINATE0 + 3);
    // The creators run while this table is initialised, so all the parameters exist together
    // before the first one is checked.
    struct Case
    {
        ParameterPtr parameter;
        Expected expected;
    } cases[] = {
        {ParameterFactory::createInPosition(0),
         {"iPos_0", GCT_FLOAT4, P::SEMANTIC_POSITION, 0, P::CONTENT_POSITION_OBJECT_SPACE}},
        {ParameterFactory::createOutPosition(0),
         {"oPos_0", GCT_FLOAT4, P::SEMANTIC_POSITION, 0, P::CONTENT_POSITION_PROJECTIVE_SPACE}},
        {ParameterFactory::createInNormal(1),
         {"iNormal_1", GCT_FLOAT3, P::SEMANTIC_NORMAL, 1, P::CONTENT_NORMAL_OBJECT_SPACE}},
        {ParameterFactory::createOutNormal(2),
         {"oNormal_2", GCT_FLOAT3, P::SEMANTIC_NORMAL, 2, P::CONTENT_NORMAL_OBJECT_SPACE}},
        {ParameterFactory::createInBiNormal(0),
         {"iBiNormal_0", GCT_FLOAT3, P::SEMANTIC_BINORMAL, 0, P::CONTENT_BINORMAL_OBJECT_SPACE}},
        {ParameterFactory::createOutBiNormal(0),
         {"oBiNormal_0", GCT_FLOAT3, P::SEMANTIC_BINORMAL, 0, P::CONTENT_BINORMAL_OBJECT_SPACE}},
        {ParameterFactory::createInTangent(0),
         {"iTangent_0", GCT_FLOAT3, P::SEMANTIC_TANGENT, 0, P::CONTENT_TANGENT_OBJECT_SPACE}},
        {ParameterFactory::createOutTangent(3),
         {"oTangent_3", GCT_FLOAT3, P::SEMANTIC_TANGENT, 3, P::CONTENT_TANGENT_OBJECT_SPACE}},
        {ParameterFactory::createInColor(0),
         {"iColor_0", GCT_FLOAT4, P::SEMANTIC_COLOR, 0, P::CONTENT_COLOR_DIFFUSE}},
        {ParameterFactory::createInColor(1),
         {"iColor_1", GCT_FLOAT4, P::SEMANTIC_COLOR, 1, P::CONTENT_COLOR_SPECULAR}},
        {ParameterFactory::createInColor(5),
         {"iColor_5", GCT_FLOAT4, P::SEMANTIC_COLOR, 5, P::CONTENT_COLOR_SPECULAR}},
        {ParameterFactory::createOutColor(0),
         {"oColor_0", GCT_FLOAT4, P::SEMANTIC_COLOR, 0, P::CONTENT_COLOR_DIFFUSE}},
        {ParameterFactory::createOutColor(1),
         {"oColor_1", GCT_FLOAT4, P::SEMANTIC_COLOR, 1, P::CONTENT_COLOR_SPECULAR}},
        {ParameterFactory::createInTexcoord1(0, tc),
         {"iTexcoord1_0", GCT_FLOAT1, P::SEMANTIC_TEXTURE_COORDINATES, 0, tc}},
        {ParameterFactory::createOutTexcoord1(4, tc3),
         {"oTexcoord1_4", GCT_FLOAT1, P::SEMANTIC_TEXTURE_COORDINATES, 4, tc3}},
        {ParameterFactory::createInTexcoord2(1, tc3),
         {"iTexcoord2_1", GCT_FLOAT2, P::SEMANTIC_TEXTURE_COORDINATES, 1, tc3}},
        {ParameterFactory::createOutTexcoord2(0, tc),
         {"oTexcoord2_0", GCT_FLOAT2, P::SEMANTIC_TEXTURE_COORDINATES, 0, tc}},
        {ParameterFactory::createInTexcoord3(0, P::CONTENT_NONE),
         {"iTexcoord3_0", GCT_FLOAT3, P::SEMANTIC_TEXTURE_COORDINATES, 0, P::CONTENT_NONE}},
        {ParameterFactory::createOutTexcoord3(7, tc),
         {"oTexcoord3_7", GCT_FLOAT3, P::SEMANTIC_TEXTURE_COORDINATES, 7, tc}},
        {ParameterFactory::createInTexcoord4(2, tc),
         {"iTexcoord4_2", GCT_FLOAT4, P::SEMANTIC_TEXTURE_COORDINATES, 2, tc}},
        {ParameterFactory::createOutTexcoord4(1, P::CONTENT_DEPTH_VIEW_SPACE),
         {"oTexcoord4_1", GCT_FLOAT4, P::SEMANTIC_TEXTURE_COORDINATES, 1,
          P::CONTENT_DEPTH_VIEW_SPACE}},
        // Negative indices keep their minus sign.
        {ParameterFactory::createInPosition(-1),
         {"iPos_-1", GCT_FLOAT4, P::SEMANTIC_POSITION, -1, P::CONTENT_POSITION_OBJECT_SPACE}},
        {ParameterFactory::createOutTexcoord2(-12, tc),
         {"oTexcoord2_-12", GCT_FLOAT2, P::SEMANTIC_TEXTURE_COORDINATES, -12, tc}},
    };
    for (const Case& c : cases)
    {
        expectParameter(c.parameter, c.expected);
        EXPECT_FALSE(c.parameter->isConstParameter());
        // The null cast shows that these are plain parameters, without the binding state that
        // samplers and uniforms have.
        EXPECT_EQ(dynamic_cast<UniformParameter*>(c.parameter.get()), nullptr);
    }
}

// The digit in the name comes from the type and the suffix from the index: type 3 with index 2
// gives "iTexcoord3_2".
TEST(ParameterFactory, TexcoordChoosersPickByType)
{
    const auto tc = P::CONTENT_TEXTURE_COORDINATE0;
    struct Case
    {
        int type;
        const char* inName;
        const char* outName;
    } cases[] = {{1, "iTexcoord1_2", "oTexcoord1_2"},
                 {2, "iTexcoord2_2", "oTexcoord2_2"},
                 {3, "iTexcoord3_2", "oTexcoord3_2"},
                 {4, "iTexcoord4_2", "oTexcoord4_2"}};
    for (const Case& c : cases)
    {
        const auto type = static_cast<GpuConstantType>(c.type);
        // The returned temporary lives until the call ends, so the helper still sees a single
        // owner.
        expectParameter(ParameterFactory::createInTexcoord(type, 2, tc),
                        {c.inName, type, P::SEMANTIC_TEXTURE_COORDINATES, 2, tc});
        expectParameter(ParameterFactory::createOutTexcoord(type, 2, tc),
                        {c.outName, type, P::SEMANTIC_TEXTURE_COORDINATES, 2, tc});
    }
    // 0 and 5 sit just outside the accepted range 1 to 4. Being a float type is not enough either:
    // 11, 19 and 99 pass isFloat on a uniform but are refused here.
    for (int type : {0, 5, 11, 19, 20, 99})
    {
        const auto gpuType = static_cast<GpuConstantType>(type);
        EXPECT_FALSE(ParameterFactory::createInTexcoord(gpuType, 0, tc)) << type;
        EXPECT_FALSE(ParameterFactory::createOutTexcoord(gpuType, 0, tc)) << type;
    }
}

// The first four rows call the direct creators, and the last four go through the chooser with
// index 4, so both routes must build the same kind of name and type.
TEST(ParameterFactory, SamplersAreUnboundGlobalUniforms)
{
    struct Case
    {
        UniformParameterPtr sampler;
        const char* name;
        GpuConstantType type;
    } cases[] = {
        {ParameterFactory::createSampler1D(0), "gSampler1D_0", GCT_SAMPLER1D},
        {ParameterFactory::createSampler2D(3), "gSampler2D_3", GCT_SAMPLER2D},
        {ParameterFactory::createSampler3D(1), "gSampler3D_1", GCT_SAMPLER3D},
        {ParameterFactory::createSamplerCUBE(2), "gSamplerCUBE_2", GCT_SAMPLERCUBE},
        {ParameterFactory::createSampler(GCT_SAMPLER1D, 4), "gSampler1D_4", GCT_SAMPLER1D},
        {ParameterFactory::createSampler(GCT_SAMPLER2D, 4), "gSampler2D_4", GCT_SAMPLER2D},
        {ParameterFactory::createSampler(GCT_SAMPLER3D, 4), "gSampler3D_4", GCT_SAMPLER3D},
        {ParameterFactory::createSampler(GCT_SAMPLERCUBE, 4), "gSamplerCUBE_4", GCT_SAMPLERCUBE},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(c.sampler) << c.name;
        EXPECT_EQ(c.sampler->getName(), c.name);
        EXPECT_EQ(c.sampler->getType(), c.type);
        EXPECT_EQ(c.sampler->getSemantic(), P::SEMANTIC_NONE);
        EXPECT_EQ(c.sampler->getContent(), P::CONTENT_NONE);
        EXPECT_EQ(c.sampler->variability(), 1);
        EXPECT_TRUE(c.sampler->isSampler());
        EXPECT_FALSE(c.sampler->isAutoConstant());
        // A new sampler points at no parameter block; that changes only once a bind succeeds.
        EXPECT_EQ(c.sampler->getBoundParameters(), nullptr);
    }
    // Rows hold no index field, so the stored index is checked on one row: cases[1] was created
    // with index 3.
    EXPECT_EQ(cases[1].sampler->getIndex(), 3);
    // A shadow sampler type has no creator behind the chooser, so it gives null just as a
    // non-sampler type does.
    EXPECT_FALSE(ParameterFactory::createSampler(GCT_SAMPLER2DSHADOW, 0));
    EXPECT_FALSE(ParameterFactory::createSampler(GCT_FLOAT4, 0));
}

// Unlike the other creators, no underscore separates the name from the index: "gFogColor" with 0
// becomes "gFogColor0". The third argument, 6, comes back as the variability.
TEST(ParameterFactory, UniformIsNamedSuggestionThenIndex)
{
    UniformParameterPtr uniform = ParameterFactory::createUniform(GCT_FLOAT4, 0, 6, "gFogColor");
    ASSERT_TRUE(uniform);
    EXPECT_EQ(uniform->getName(), "gFogColor0");
    EXPECT_EQ(uniform->getType(), GCT_FLOAT4);
    EXPECT_EQ(uniform->getSemantic(), P::SEMANTIC_NONE);
    EXPECT_EQ(uniform->getIndex(), 0);
    EXPECT_EQ(uniform->getContent(), P::CONTENT_NONE);
    EXPECT_EQ(uniform->variability(), 6);
    EXPECT_FALSE(uniform->isAutoConstant());
    // A plain uniform reports a datum of 0, so zero alone does not tell it from an auto constant;
    // isAutoConstant does.
    EXPECT_EQ(uniform->autoConstantIntData(), 0u);
    EXPECT_EQ(uniform->getBoundParameters(), nullptr);
    EXPECT_EQ(uniform.use_count(), 1);

    // Callers resolve the index first; the factory writes whatever it is given.
    EXPECT_EQ(ParameterFactory::createUniform(GCT_FLOAT4, -1, 1, "gFogColor")->getName(),
              "gFogColor-1");
}
