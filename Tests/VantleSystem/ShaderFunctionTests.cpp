/*
 * Pins down how a shader function hands out parameters and keeps its calls. A stage asks for an
 * input or output by semantic, index, content and type; the function returns one that already
 * fits, or creates it and adds it to the matching list, and throws when the request clashes with
 * what is there. Locals have looser rules and are found by name or by content. The function owns
 * its atoms and orders them by group and internal order in sortAtomInstances. Most tests use the
 * fixture's fresh vertex main, so their list sizes count from zero.
 */
#include "VantleTestSupport.h"
#include "VeskShaderFunction.h"
#include "VeskShaderParameterFactory.h"

#include <memory>

using namespace Vesk;
using namespace Vesk::Vantle;

namespace
{
using P = Parameter;
// Compared with the file recorded in the exception, so it has to follow the source file if that
// moves.
const char* const functionFile = "Components/VantleSystem/src/VeskShaderFunction.cpp";

// Supplies what the parameter errors here have in common, the class, number 2 and the file, and
// leaves the raising method and the message to the test.
VantleTest::ExpectedError invalid(const char* source, const std::string& message)
{
    return {"InvalidParametersException", 2, source, functionFile, message};
}

// GoogleTest builds a new fixture object for each test, so parameters and atoms added to main do
// not leak from one test into the next.
class FunctionTest : public ::testing::Test
{
protected:
    Function main{"main", "Vertex Program Entry point", Function::FUNCTION_VS_MAIN};
};
} // namespace

TEST_F(FunctionTest, StartsEmptyWithItsIdentity)
{
    EXPECT_EQ(main.getName(), "main");
    EXPECT_EQ(main.getDescription(), "Vertex Program Entry point");
    EXPECT_EQ(main.getFunctionType(), Function::FUNCTION_VS_MAIN);
    EXPECT_TRUE(main.getInputParameters().empty());
    EXPECT_TRUE(main.getOutputParameters().empty());
    EXPECT_TRUE(main.getLocalParameters().empty());
    EXPECT_TRUE(main.getAtomInstances().empty());
}

// A hit on content and type ends the search. The last request asks for normal 3 and still gets
// iPos_0, so a caller may receive a parameter with another semantic or index than it named.
TEST_F(FunctionTest, InputsAreSharedByContentAndType)
{
    ParameterPtr position = main.resolveInputParameter(
        P::SEMANTIC_POSITION, 0, P::CONTENT_POSITION_OBJECT_SPACE, GCT_FLOAT4);
    ASSERT_TRUE(position);
    EXPECT_EQ(position->getName(), "iPos_0");
    // A later stage asking for the same triple gets the same object.
    EXPECT_EQ(main.resolveInputParameter(P::SEMANTIC_POSITION, 0, P::CONTENT_POSITION_OBJECT_SPACE,
                                         GCT_FLOAT4),
              position);
    // Content and type alone are enough, whatever semantic and index are asked for.
    EXPECT_EQ(main.resolveInputParameter(P::SEMANTIC_NORMAL, 3, P::CONTENT_POSITION_OBJECT_SPACE,
                                         GCT_FLOAT4),
              position);
    EXPECT_EQ(main.getInputParameters().size(), 1u);
}

// A created name is made of the prefix i, the semantic, for texture coordinates the component
// count, and the index: a float2 at index 2 becomes iTexcoord2_2. Type and content are checked
// apart from the request, because the position row asks for a float3 without content and gets
// neither.
TEST_F(FunctionTest, CreatedInputsTakeTheirFactoryRow)
{
    struct Case
    {
        P::Semantic semantic;
        int index;
        P::Content content;
        GpuConstantType type;
        const char* name;
        GpuConstantType createdType;
        P::Content createdContent;
    } cases[] = {
        // A position input is always a float4 with object-space content.
        {P::SEMANTIC_POSITION, 0, P::CONTENT_NONE, GCT_FLOAT3, "iPos_0", GCT_FLOAT4,
         P::CONTENT_POSITION_OBJECT_SPACE},
        {P::SEMANTIC_NORMAL, 0, P::CONTENT_NORMAL_OBJECT_SPACE, GCT_FLOAT3, "iNormal_0", GCT_FLOAT3,
         P::CONTENT_NORMAL_OBJECT_SPACE},
        {P::SEMANTIC_COLOR, 1, P::CONTENT_COLOR_SPECULAR, GCT_FLOAT4, "iColor_1", GCT_FLOAT4,
         P::CONTENT_COLOR_SPECULAR},
        {P::SEMANTIC_TEXTURE_COORDINATES, 2, P::CONTENT_TEXTURE_COORDINATE2, GCT_FLOAT2,
         "iTexcoord2_2", GCT_FLOAT2, P::CONTENT_TEXTURE_COORDINATE2},
        {P::SEMANTIC_BINORMAL, 0, P::CONTENT_BINORMAL_OBJECT_SPACE, GCT_FLOAT3, "iBiNormal_0",
         GCT_FLOAT3, P::CONTENT_BINORMAL_OBJECT_SPACE},
        {P::SEMANTIC_TANGENT, 0, P::CONTENT_TANGENT_OBJECT_SPACE, GCT_FLOAT3, "iTangent_0",
         GCT_FLOAT3, P::CONTENT_TANGENT_OBJECT_SPACE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new function for each row instead of the fixture's main, because the size check of 1
        // must hold every time.
        Function function("main", "", Function::FUNCTION_VS_MAIN);
        ParameterPtr input = function.resolveInputParameter(c.semantic, c.index, c.content, c.type);
        ASSERT_TRUE(input);
        EXPECT_EQ(input->getName(), c.name);
        EXPECT_EQ(input->getType(), c.createdType);
        EXPECT_EQ(input->getContent(), c.createdContent);
        EXPECT_EQ(input->getIndex(), c.index);
        ASSERT_EQ(function.getInputParameters().size(), 1u);
        EXPECT_EQ(function.getInputParameters()[0], input);
        EXPECT_TRUE(function.getOutputParameters().empty());
    }
}

// With -1 the index is worked out from the inputs of that semantic already present: none gives 0,
// one gives 1. The second request does not get iPos_0 back, because CONTENT_NONE never counts as a
// match when searching by content.
TEST_F(FunctionTest, IndexMinusOneTakesTheNextFreeIndexOfTheSemantic)
{
    ParameterPtr first =
        main.resolveInputParameter(P::SEMANTIC_POSITION, -1, P::CONTENT_NONE, GCT_FLOAT4);
    ParameterPtr second =
        main.resolveInputParameter(P::SEMANTIC_POSITION, -1, P::CONTENT_NONE, GCT_FLOAT4);
    EXPECT_EQ(first->getName(), "iPos_0");
    EXPECT_EQ(second->getName(), "iPos_1");
    EXPECT_EQ(second->getIndex(), 1);
}

// The index goes on from the texture coordinates alone; the position output before them is not
// counted. The three requests get 0, 1 and 2. The digit before the underscore is the component
// count, so the float4 is oTexcoord4_1 and the float2 after it oTexcoord2_2.
TEST_F(FunctionTest, OutputTexcoordsAreNumberedAfterTheExistingOnes)
{
    // Relies on the texture coordinate contents being consecutive enum values.
    auto content = [](int set)
    { return static_cast<P::Content>(P::CONTENT_TEXTURE_COORDINATE0 + set); };
    main.resolveOutputParameter(P::SEMANTIC_POSITION, 0, P::CONTENT_POSITION_PROJECTIVE_SPACE,
                                GCT_FLOAT4);
    main.resolveOutputParameter(P::SEMANTIC_TEXTURE_COORDINATES, -1, content(0), GCT_FLOAT2);
    main.resolveOutputParameter(P::SEMANTIC_TEXTURE_COORDINATES, -1, content(3), GCT_FLOAT4);
    ParameterPtr third =
        main.resolveOutputParameter(P::SEMANTIC_TEXTURE_COORDINATES, -1, content(1), GCT_FLOAT2);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->getName(), "oTexcoord2_2");
    EXPECT_EQ(third->getContent(), content(1));
    ASSERT_EQ(main.getOutputParameters().size(), 4u);
    EXPECT_EQ(main.getOutputParameters()[0]->getName(), "oPos_0");
    EXPECT_EQ(main.getOutputParameters()[1]->getName(), "oTexcoord2_0");
    EXPECT_EQ(main.getOutputParameters()[2]->getName(), "oTexcoord4_1");
    EXPECT_TRUE(main.getInputParameters().empty());
}

TEST_F(FunctionTest, OutputsAreSharedLikeInputs)
{
    // The colour stage declares the diffuse output, the fog stage writes into the same one.
    ParameterPtr colour =
        main.resolveOutputParameter(P::SEMANTIC_COLOR, 0, P::CONTENT_COLOR_DIFFUSE, GCT_FLOAT4);
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->getName(), "oColor_0");
    EXPECT_EQ(
        main.resolveOutputParameter(P::SEMANTIC_COLOR, 0, P::CONTENT_COLOR_DIFFUSE, GCT_FLOAT4),
        colour);
    ParameterPtr position = main.resolveOutputParameter(
        P::SEMANTIC_POSITION, 0, P::CONTENT_POSITION_PROJECTIVE_SPACE, GCT_FLOAT4);
    EXPECT_EQ(position->getName(), "oPos_0");
    ParameterPtr normal = main.resolveOutputParameter(P::SEMANTIC_NORMAL, 0,
                                                      P::CONTENT_NORMAL_OBJECT_SPACE, GCT_FLOAT3);
    EXPECT_EQ(normal->getName(), "oNormal_0");
    EXPECT_EQ(main.resolveOutputParameter(P::SEMANTIC_BINORMAL, 0, P::CONTENT_BINORMAL_OBJECT_SPACE,
                                          GCT_FLOAT3)
                  ->getName(),
              "oBiNormal_0");
    EXPECT_EQ(main.resolveOutputParameter(P::SEMANTIC_TANGENT, 0, P::CONTENT_TANGENT_OBJECT_SPACE,
                                          GCT_FLOAT3)
                  ->getName(),
              "oTangent_0");
    // Six requests were made, but the repeated diffuse colour was shared, which leaves five
    // outputs.
    EXPECT_EQ(main.getOutputParameters().size(), 5u);
}

// A mismatch needs the same semantic, index and content with a different type. The search by
// content and type misses because the type differs, and the occupied channel is then reported
// instead of being given back with the wrong type. The messages print semantics as enum values,
// here 5 for colour and 7 for texture coordinates.
TEST_F(FunctionTest, SameChannelAndContentWithAnotherTypeIsAMismatch)
{
    ParameterPtr specular =
        main.resolveInputParameter(P::SEMANTIC_COLOR, 1, P::CONTENT_COLOR_SPECULAR, GCT_FLOAT4);
    EXPECT_EQ(specular->getName(), "iColor_1");
    EXPECT_EQ(
        main.resolveInputParameter(P::SEMANTIC_COLOR, 1, P::CONTENT_COLOR_SPECULAR, GCT_FLOAT4),
        specular);
    VantleTest::expectError(
        [&] {
            main.resolveInputParameter(P::SEMANTIC_COLOR, 1, P::CONTENT_COLOR_SPECULAR, GCT_FLOAT3);
        },
        invalid("Function::resolveInputParameter",
                "Can not resolve parameter - semantic: 5 - index: 1 due to type mismatch. "
                "Function <main>"));

    // CONTENT_NONE cannot be found by content, so this clash comes to light through semantic and
    // index.
    main.resolveOutputParameter(P::SEMANTIC_TEXTURE_COORDINATES, 0, P::CONTENT_NONE, GCT_FLOAT2);
    VantleTest::expectError(
        [&] {
            main.resolveOutputParameter(P::SEMANTIC_TEXTURE_COORDINATES, 0, P::CONTENT_NONE,
                                        GCT_FLOAT3);
        },
        invalid("Function::resolveOutputParameter",
                "Can not resolve parameter - semantic: 7 - index: 0 due to type mismatch. "
                "Function <main>"));
    // The refused requests threw before anything was added, so each list still holds its first
    // parameter.
    EXPECT_EQ(main.getInputParameters().size(), 1u);
    EXPECT_EQ(main.getOutputParameters().size(), 1u);
}

// When the content differs, an occupied channel is not a type mismatch. The resolve goes on to
// create a parameter and the add refuses it, so the exception names the add method as its source.
// The refused iColor_0 also repeats an existing name, yet the semantic clash is what gets
// reported, so that check comes before the name check.
TEST_F(FunctionTest, SameChannelWithAnotherContentIsRefusedByTheAdd)
{
    main.resolveInputParameter(P::SEMANTIC_COLOR, 0, P::CONTENT_COLOR_DIFFUSE, GCT_FLOAT4);
    VantleTest::expectError(
        [&] {
            main.resolveInputParameter(P::SEMANTIC_COLOR, 0, P::CONTENT_COLOR_SPECULAR, GCT_FLOAT4);
        },
        invalid("Function::addInputParameter",
                "Parameter <iColor_0> has equal sematic parameter in function <main>"));

    // A semantic without a creator: the found parameter itself is added again.
    main.addInputParameter(ParameterPtr(
        new Parameter(GCT_FLOAT4, "iCustom", P::SEMANTIC_NONE, 0, P::CONTENT_DEPTH_VIEW_SPACE)));
    // The type differs too, float1 against float4, but with another content this still ends in the
    // add and not in the type mismatch error.
    VantleTest::expectError(
        [&]
        { main.resolveInputParameter(P::SEMANTIC_NONE, 0, P::CONTENT_COLOR_DIFFUSE, GCT_FLOAT1); },
        invalid("Function::addInputParameter",
                "Parameter <iCustom> has equal sematic parameter in function <main>"));
    EXPECT_EQ(main.getInputParameters().size(), 2u);

    main.resolveOutputParameter(P::SEMANTIC_TEXTURE_COORDINATES, 0, P::CONTENT_TEXTURE_COORDINATE0,
                                GCT_FLOAT2);
    VantleTest::expectError(
        [&]
        {
            main.resolveOutputParameter(P::SEMANTIC_TEXTURE_COORDINATES, 0,
                                        P::CONTENT_TEXTURE_COORDINATE1, GCT_FLOAT2);
        },
        invalid("Function::addOutputParameter",
                "Parameter <oTexcoord2_0> has equal sematic parameter in function <main>"));
    EXPECT_EQ(main.getOutputParameters().size(), 1u);
}

// Blend weights and blend indices throw, while the channels in the next test return null. Code
// that calls resolve has both kinds of refusal to deal with.
TEST_F(FunctionTest, BlendChannelsAreNotSupported)
{
    VantleTest::expectError(
        [&]
        { main.resolveInputParameter(P::SEMANTIC_BLEND_WEIGHTS, 0, P::CONTENT_NONE, GCT_FLOAT4); },
        invalid("Function::resolveInputParameter",
                "Can not resolve parameter - semantic: 2 - index: 0 since support in it is not "
                "implemented yet. Function <main>"));
    // The message names the index that -1 was replaced with.
    main.addOutputParameter(ParameterPtr(
        new Parameter(GCT_FLOAT4, "oBlend", P::SEMANTIC_BLEND_INDICES, 0, P::CONTENT_NONE)));
    // oBlend already holds index 0, so -1 turns into 1 before the semantic is found to be
    // unsupported.
    VantleTest::expectError(
        [&] {
            main.resolveOutputParameter(P::SEMANTIC_BLEND_INDICES, -1, P::CONTENT_NONE, GCT_FLOAT4);
        },
        invalid("Function::resolveOutputParameter",
                "Can not resolve parameter - semantic: 3 - index: 1 since support in it is not "
                "implemented yet. Function <main>"));
    EXPECT_TRUE(main.getInputParameters().empty());
    EXPECT_EQ(main.getOutputParameters().size(), 1u);
}

// Nothing is created and nothing is added, so the result has to be tested before it is used.
TEST_F(FunctionTest, ChannelsWithoutCreatorResolveToNothing)
{
    for (int semantic : {0, 6})
    {
        EXPECT_FALSE(main.resolveInputParameter(static_cast<P::Semantic>(semantic), 0,
                                                P::CONTENT_NONE, GCT_FLOAT4));
        EXPECT_FALSE(main.resolveOutputParameter(static_cast<P::Semantic>(semantic), -1,
                                                 P::CONTENT_COLOR_DIFFUSE, GCT_FLOAT4));
    }
    // Texture coordinates of a type that does not travel between stages.
    EXPECT_FALSE(main.resolveInputParameter(P::SEMANTIC_TEXTURE_COORDINATES, 0,
                                            P::CONTENT_TEXTURE_COORDINATE0, GCT_MATRIX_4X4));
    EXPECT_TRUE(main.getInputParameters().empty());
    EXPECT_TRUE(main.getOutputParameters().empty());
}

// Inputs and outputs share one set of names, since both are declared in the same function. A
// refused add leaves the lists as they were, which the sizes in the middle of the test confirm.
TEST_F(FunctionTest, NamesAreUniqueAcrossInputsAndOutputs)
{
    main.addInputParameter(ParameterFactory::createInColor(0));
    // An output may not take an input's name even though it lives in another list.
    VantleTest::expectError(
        [&]
        {
            // The outputs are still empty, so the semantic check has nothing to object to and the
            // name is the sole clash.
            main.addOutputParameter(ParameterPtr(
                new Parameter(GCT_FLOAT4, "iColor_0", P::SEMANTIC_COLOR, 0, P::CONTENT_NONE)));
        },
        invalid("Function::addParameter",
                "Parameter <iColor_0> already declared in function <main>"));
    main.addOutputParameter(ParameterFactory::createOutPosition(0));
    // A new local is compared with the existing outputs, whereas the input added at the end is not
    // compared with the locals. Which of two equal names is declared first can therefore decide
    // whether the add is accepted.
    VantleTest::expectError(
        [&] { main.resolveLocalParameter(P::SEMANTIC_NONE, 0, "oPos_0", GCT_FLOAT4); },
        invalid("Function::addParameter",
                "Parameter <oPos_0> already declared in function <main>"));
    VantleTest::expectError(
        [&]
        {
            // Position 0 is free among the inputs; the refusal comes from the name held by the
            // output.
            main.addInputParameter(ParameterPtr(
                new Parameter(GCT_FLOAT4, "oPos_0", P::SEMANTIC_POSITION, 0, P::CONTENT_NONE)));
        },
        invalid("Function::addParameter",
                "Parameter <oPos_0> already declared in function <main>"));
    EXPECT_EQ(main.getInputParameters().size(), 1u);
    EXPECT_EQ(main.getOutputParameters().size(), 1u);
    EXPECT_TRUE(main.getLocalParameters().empty());

    // Locals are not compared: an input may take a local's name.
    main.resolveLocalParameter(P::SEMANTIC_NONE, 0, "lShared", GCT_FLOAT4);
    // Uses texture coordinate 0, which no input holds yet, so the semantic check lets it through
    // and the shared name is what is being tested.
    main.addInputParameter(ParameterPtr(
        new Parameter(GCT_FLOAT4, "lShared", P::SEMANTIC_TEXTURE_COORDINATES, 0, P::CONTENT_NONE)));
    EXPECT_EQ(main.getInputParameters().size(), 2u);
}

TEST_F(FunctionTest, LocalsByName)
{
    ParameterPtr shadow =
        main.resolveLocalParameter(P::SEMANTIC_NONE, 0, "lShadowFactor", GCT_FLOAT1);
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->getName(), "lShadowFactor");
    EXPECT_EQ(shadow->getType(), GCT_FLOAT1);
    // A local made by name carries no content, so a later search by content will not find it.
    EXPECT_EQ(shadow->getContent(), P::CONTENT_NONE);
    EXPECT_EQ(main.resolveLocalParameter(P::SEMANTIC_NONE, 0, "lShadowFactor", GCT_FLOAT1), shadow);

    // One expectation serves the three attempts below, which change the type, the semantic and the
    // index in turn. The message is the same for each and does not tell which of them differed.
    const auto mismatch = invalid("Function::resolveLocalParameter",
                                  "Can not resolve local parameter due to type mismatch. "
                                  "Function <main>");
    VantleTest::expectError(
        [&] { main.resolveLocalParameter(P::SEMANTIC_NONE, 0, "lShadowFactor", GCT_FLOAT2); },
        mismatch);
    VantleTest::expectError(
        [&] { main.resolveLocalParameter(P::SEMANTIC_NORMAL, 0, "lShadowFactor", GCT_FLOAT1); },
        mismatch);
    VantleTest::expectError(
        [&] { main.resolveLocalParameter(P::SEMANTIC_NONE, 1, "lShadowFactor", GCT_FLOAT1); },
        mismatch);
    // The refused requests did not add a second local under the same name.
    EXPECT_EQ(main.getLocalParameters().size(), 1u);
}

// Locals asked for by content get generated names whose number runs on across contents and types,
// from lLocalParam_0 to lLocalParam_3. A request with CONTENT_NONE matches no earlier local, so it
// gives a new one each time, which suits temporaries that must not be shared.
TEST_F(FunctionTest, LocalsByContent)
{
    ParameterPtr first =
        main.resolveLocalParameter(P::SEMANTIC_NONE, 0, P::CONTENT_NONE, GCT_FLOAT4);
    ParameterPtr second =
        main.resolveLocalParameter(P::SEMANTIC_NONE, 0, P::CONTENT_NONE, GCT_FLOAT4);
    EXPECT_EQ(first->getName(), "lLocalParam_0");
    EXPECT_EQ(second->getName(), "lLocalParam_1");

    ParameterPtr normal =
        main.resolveLocalParameter(P::SEMANTIC_NORMAL, 0, P::CONTENT_NORMAL_VIEW_SPACE, GCT_FLOAT3);
    EXPECT_EQ(normal->getName(), "lLocalParam_2");
    EXPECT_EQ(normal->getSemantic(), P::SEMANTIC_NORMAL);
    // Semantic and index play no part in the match. Asking with SEMANTIC_NONE and 5 finds the
    // local stored with SEMANTIC_NORMAL and 0, and its semantic stays as it was.
    EXPECT_EQ(
        main.resolveLocalParameter(P::SEMANTIC_NONE, 5, P::CONTENT_NORMAL_VIEW_SPACE, GCT_FLOAT3),
        normal);
    // Another type of the same content is another local.
    EXPECT_EQ(
        main.resolveLocalParameter(P::SEMANTIC_NONE, 0, P::CONTENT_NORMAL_VIEW_SPACE, GCT_FLOAT4)
            ->getName(),
        "lLocalParam_3");
    // Two locals without content, and the view-space normal once as float3 and once as float4.
    EXPECT_EQ(main.getLocalParameters().size(), 4u);
    EXPECT_TRUE(main.getInputParameters().empty());
}

// The static searches work on a list passed in, so they serve inputs, outputs and locals alike,
// and they return null on a miss.
TEST_F(FunctionTest, Lookups)
{
    ParameterPtr diffuse = ParameterFactory::createInColor(0);
    ParameterPtr specular = ParameterFactory::createInColor(1);
    ShaderParameterList list{diffuse, specular};
    EXPECT_EQ(Function::getParameterByName(list, "iColor_1"), specular);
    EXPECT_FALSE(Function::getParameterByName(list, "iColor_2"));
    EXPECT_EQ(Function::getParameterBySemantic(list, P::SEMANTIC_COLOR, 0), diffuse);
    EXPECT_FALSE(Function::getParameterBySemantic(list, P::SEMANTIC_COLOR, 2));
    EXPECT_EQ(Function::getParameterByContent(list, P::CONTENT_COLOR_SPECULAR, GCT_FLOAT4),
              specular);
    EXPECT_FALSE(Function::getParameterByContent(list, P::CONTENT_COLOR_SPECULAR, GCT_FLOAT3));

    // A parameter stored without content is not found by CONTENT_NONE even when the type fits. The
    // resolve methods depend on this: otherwise unrelated requests without content would end up
    // sharing one parameter.
    ParameterPtr noContent(
        new Parameter(GCT_FLOAT4, "lTemp", P::SEMANTIC_NONE, 0, P::CONTENT_NONE));
    list.push_back(noContent);
    EXPECT_FALSE(Function::getParameterByContent(list, P::CONTENT_NONE, GCT_FLOAT4));
}

TEST_F(FunctionTest, DeletingParametersGoesByIdentity)
{
    ParameterPtr colour =
        main.resolveInputParameter(P::SEMANTIC_COLOR, 0, P::CONTENT_COLOR_DIFFUSE, GCT_FLOAT4);
    ParameterPtr normal = main.resolveInputParameter(P::SEMANTIC_NORMAL, 0,
                                                     P::CONTENT_NORMAL_OBJECT_SPACE, GCT_FLOAT3);
    // An equal-looking but different object is not removed.
    main.deleteInputParameter(ParameterFactory::createInColor(0));
    EXPECT_EQ(main.getInputParameters().size(), 2u);
    // The pointer belongs to an input, so the output list has no such entry and the call changes
    // nothing.
    main.deleteOutputParameter(colour);
    EXPECT_EQ(main.getInputParameters().size(), 2u);
    main.deleteInputParameter(colour);
    ASSERT_EQ(main.getInputParameters().size(), 1u);
    EXPECT_EQ(main.getInputParameters()[0], normal);
    main.deleteAllInputParameters();
    EXPECT_TRUE(main.getInputParameters().empty());

    main.resolveOutputParameter(P::SEMANTIC_POSITION, 0, P::CONTENT_POSITION_PROJECTIVE_SPACE,
                                GCT_FLOAT4);
    main.resolveOutputParameter(P::SEMANTIC_COLOR, 0, P::CONTENT_COLOR_DIFFUSE, GCT_FLOAT4);
    main.deleteAllOutputParameters();
    EXPECT_TRUE(main.getOutputParameters().empty());

    // The local pointers keep both parameters alive after their removal from main, so they can be
    // reused here. One call removes the first match alone and keeps the order of the rest: colour,
    // normal, colour becomes normal, colour.
    ShaderParameterList list{colour, normal, colour};
    Function::deleteParameter(list, colour);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], normal);
    EXPECT_EQ(list[1], colour);
}

namespace
{
// An atom that reports its destruction, to follow ownership.
class TracedAtom : public FunctionAtom
{
public:
    // Writes the base class's order fields directly. The counter is shared with the test, which
    // can still read it once the atoms are gone.
    TracedAtom(int group, int internal, std::shared_ptr<int> deletions)
        : mDeletions(std::move(deletions))
    {
        mGroupExecutionOrder = group;
        mInternalExecutionOrder = internal;
    }
    ~TracedAtom() override { ++*mDeletions; }
    void writeSourceCode(std::ostream&, const String&) const override {}
    const String& getFunctionAtomType() const override { return type; }

private:
    std::shared_ptr<int> mDeletions;
    String type = "TracedAtom";
};

// Reduces the atoms to pairs of group and internal order, in list order, so a test can compare
// them with a literal. Each atom is dereferenced, so the function must not hold a null one.
std::vector<std::pair<int, int>> orders(const Function& function)
{
    std::vector<std::pair<int, int>> result;
    for (const std::unique_ptr<FunctionAtom>& atom : function.getAtomInstances())
        result.emplace_back(atom->getGroupExecutionOrder(), atom->getInternalExecutionOrder());
    return result;
}
} // namespace

// The group order decides and the internal order breaks ties. Atoms a and c share group 100, so c
// with 1 comes before a with 2, while the internal order -3 does not lift e out of group 2000.
// Negative groups are allowed and come first.
TEST_F(FunctionTest, AtomsSortByGroupThenInternalOrder)
{
    // The function takes over the raw pointer, so the test must not delete it.
    main.addAtomInstace(new FunctionInvocation("a", 100, 2));
    main.addAtomInstace(new FunctionInvocation("b", 50, 9));
    main.addAtomInstace(new FunctionInvocation("c", 100, 1));
    main.addAtomInstace(new FunctionInvocation("d", -5, 100));
    main.addAtomInstace(new FunctionInvocation("e", 2000, -3));
    main.sortAtomInstances();
    EXPECT_EQ(orders(main), (std::vector<std::pair<int, int>>{
                                {-5, 100}, {50, 9}, {100, 1}, {100, 2}, {2000, -3}}));
}

// Covers lists of length 0 and 1, where there is no pair to compare.
TEST_F(FunctionTest, SortingFewAtomsLeavesThemAsTheyAre)
{
    main.sortAtomInstances();
    EXPECT_TRUE(main.getAtomInstances().empty());
    main.addAtomInstace(new FunctionInvocation("only", 300, 4));
    main.sortAtomInstances();
    EXPECT_EQ(orders(main), (std::vector<std::pair<int, int>>{{300, 4}}));
}

// Builds its own function instead of using the fixture's, because the function has to be destroyed
// before the last check.
TEST(Function, OwnsItsAtoms)
{
    auto deletions = std::make_shared<int>(0);
    auto* kept = new TracedAtom(0, 0, deletions);
    auto* removed = new TracedAtom(0, 1, deletions);
    // Never added to the function. It is destroyed after the last check, so it does not show up in
    // the expected count of 2.
    TracedAtom stranger(0, 2, deletions);
    {
        Function function("main", "", Function::FUNCTION_PS_MAIN);
        function.addAtomInstace(kept);
        function.addAtomInstace(removed);
        function.addAtomInstace(nullptr);
        // Atoms are matched by address, and an unknown one is reported with false and left alone.
        EXPECT_FALSE(function.deleteAtomInstance(&stranger));
        // Deletes the atom at once, as the counter shows, so the removed pointer must not be
        // dereferenced from here on.
        EXPECT_TRUE(function.deleteAtomInstance(removed));
        EXPECT_EQ(*deletions, 1);
        // The two entries are kept and the null, which was stored as given.
        EXPECT_EQ(function.getAtomInstances().size(), 2u);
        EXPECT_EQ(function.getAtomInstances()[0].get(), kept);
    }
    EXPECT_EQ(*deletions, 2) << "the remaining atom goes with the function; null is skipped";
}
