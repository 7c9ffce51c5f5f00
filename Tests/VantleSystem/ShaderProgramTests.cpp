/*
 * Exercises Program, which holds the uniforms, functions and dependencies of one shader, and
 * ProgramSet, which keeps a vertex and a fragment Program next to their GPU counterparts. The
 * fixture tests add uniforms through the resolve methods or addParameter, and check that the
 * lookups by name, type and auto type stay in step with the parameter list through additions and
 * removals. Refused calls are compared with a complete expected error. The later tests use locally
 * scoped objects and weak pointers, since they observe what destruction and replacement free and
 * which handles survive.
 */
#include "VantleTestSupport.h"
#include "VeskShaderProgram.h"
#include "VeskShaderProgramSet.h"

#include <memory>

using namespace Vesk;
using namespace Vesk::Vantle;

namespace
{
using ACT = GpuProgramParameters;
const char* const programFile = "Components/VantleSystem/src/VeskShaderProgram.cpp";

// Builds the expectation for a refused Program call. Exception type, number 2 and file are common
// to the errors tested here, so callers give just the throwing method and its message.
VantleTest::ExpectedError invalid(const char* source, const std::string& message)
{
    return {"InvalidParametersException", 2, source, programFile, message};
}

// GoogleTest constructs a new fixture object for each TEST_F, so each test starts with an empty
// vertex program and its uniform numbering begins at 0 again.
class ProgramTest : public ::testing::Test
{
protected:
    Program program{GPT_VERTEX_PROGRAM};
};
} // namespace

TEST_F(ProgramTest, StartsEmpty)
{
    EXPECT_EQ(program.getType(), GPT_VERTEX_PROGRAM);
    EXPECT_EQ(Program(GPT_FRAGMENT_PROGRAM).getType(), GPT_FRAGMENT_PROGRAM);
    EXPECT_TRUE(program.getParameters().empty());
    EXPECT_TRUE(program.getFunctions().empty());
    // No entry point is a normal state of a program, so code that reads it has to allow for null.
    EXPECT_EQ(program.getEntryPointFunction(), nullptr);
    EXPECT_EQ(program.getDependencyCount(), 0u);
}

TEST_F(ProgramTest, FunctionsAreCreatedOnceByName)
{
    Function* main =
        program.createFunction("main", "Vertex Program Entry point", Function::FUNCTION_VS_MAIN);
    // Asserted rather than expected, because the following lines dereference the pointer.
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->getName(), "main");
    EXPECT_EQ(main->getDescription(), "Vertex Program Entry point");
    EXPECT_EQ(main->getFunctionType(), Function::FUNCTION_VS_MAIN);
    EXPECT_EQ(program.getEntryPointFunction(), nullptr) << "the caller sets the entry point";
    program.setEntryPointFunction(main);
    EXPECT_EQ(program.getEntryPointFunction(), main);

    Function* helper = program.createFunction("helper", "", Function::FUNCTION_INTERNAL);
    ASSERT_EQ(program.getFunctions().size(), 2u);
    // The program owns its functions through smart pointers and lists them in creation order;
    // createFunction hands out the raw pointer to the same object.
    EXPECT_EQ(program.getFunctions()[0].get(), main);
    EXPECT_EQ(program.getFunctions()[1].get(), helper);
    EXPECT_EQ(program.getFunctionByName("helper"), helper);
    EXPECT_EQ(program.getFunctionByName("other"), nullptr);

    // The name alone decides whether a function is a duplicate: the different description does not
    // help. The refused call must leave the function list and the entry point as they were.
    VantleTest::expectError(
        [&] { program.createFunction("main", "again", Function::FUNCTION_VS_MAIN); },
        invalid("Program::createFunction", "Function main already declared in program."));
    EXPECT_EQ(program.getFunctions().size(), 2u);
    EXPECT_EQ(program.getEntryPointFunction(), main);
}

// With index -1 a new uniform takes as its index the number of plain uniforms of its type already
// present, and the index is appended to the name. The matrix is counted separately and gets 0,
// while gFogParams is the third float4 and gets 2 although no other uniform has that base name.
TEST_F(ProgramTest, PlainUniformsAreNumberedPerType)
{
    UniformParameterPtr colour0 = program.resolveParameter(GCT_FLOAT4, -1, 1, "gFogColor");
    UniformParameterPtr matrix = program.resolveParameter(GCT_MATRIX_4X4, -1, 2, "gTextureMatrix");
    UniformParameterPtr colour1 = program.resolveParameter(GCT_FLOAT4, -1, 1, "gFogColor");
    UniformParameterPtr params = program.resolveParameter(GCT_FLOAT4, -1, 4, "gFogParams");
    EXPECT_EQ(colour0->getName(), "gFogColor0");
    EXPECT_EQ(colour1->getName(), "gFogColor1");
    EXPECT_NE(colour0, colour1) << "index -1 never reuses";
    EXPECT_EQ(matrix->getName(), "gTextureMatrix0");
    EXPECT_EQ(params->getName(), "gFogParams2");
    EXPECT_EQ(params->getIndex(), 2);
    // The variability is stored as passed and has nothing to do with the index: 4 here against
    // index 2.
    EXPECT_EQ(params->variability(), 4);
    // The list keeps the order of creation across types, not grouped by type.
    EXPECT_EQ(program.getParameters(), (UniformParameterList{colour0, matrix, colour1, params}));
}

// Two auto constants are in the program before the first plain float4 is asked for, yet that one
// still gets index 0, so generated names do not depend on which auto constants were resolved
// earlier.
TEST_F(ProgramTest, AutoConstantsDoNotCountForPlainNumbering)
{
    program.resolveAutoParameterInt(ACT::ACT_FOG_COLOUR, 0);
    program.resolveAutoParameterReal(ACT::ACT_FOG_PARAMS, 0.5f);
    EXPECT_EQ(program.resolveParameter(GCT_FLOAT4, -1, 1, "gColor")->getName(), "gColor0");
}

// An index of 0 or more makes resolveParameter look for a uniform of that type and index first and
// create one only on a miss. Asking for gFogParams at index 0 therefore returns the uniform named
// gFogColor0.
TEST_F(ProgramTest, AGivenIndexReturnsTheFirstUniformOfTypeAndIndex)
{
    UniformParameterPtr colour = program.resolveParameter(GCT_FLOAT4, -1, 1, "gFogColor");
    // The name is not compared.
    EXPECT_EQ(program.resolveParameter(GCT_FLOAT4, 0, 1, "gFogParams"), colour);
    // Indices need not be contiguous: 3 is created although 1 and 2 do not exist, and the
    // requested index becomes the name's suffix.
    UniformParameterPtr three = program.resolveParameter(GCT_FLOAT4, 3, 1, "gSplit");
    EXPECT_EQ(three->getName(), "gSplit3");
    EXPECT_EQ(program.getParameterByType(GCT_FLOAT4, 3), three);
    // The type is half of the key, so float3 with index 3 is a miss, and a miss is an empty
    // pointer, not an exception.
    EXPECT_FALSE(program.getParameterByType(GCT_FLOAT3, 3));
    EXPECT_EQ(program.getParameters().size(), 2u);
}

TEST_F(ProgramTest, AutoConstantsAreSharedByTypeAndDatum)
{
    // A datum of 0 adds no suffix to the name, whereas other values are appended, which gives
    // fog_params2.5 and texture_matrix1 further down.
    UniformParameterPtr wvp = program.resolveAutoParameterInt(ACT::ACT_WORLDVIEWPROJ_MATRIX, 0);
    EXPECT_EQ(wvp->getName(), "worldviewproj_matrix");
    EXPECT_EQ(program.resolveAutoParameterInt(ACT::ACT_WORLDVIEWPROJ_MATRIX, 0), wvp);

    UniformParameterPtr fog = program.resolveAutoParameterReal(ACT::ACT_FOG_PARAMS, 2.5f);
    EXPECT_EQ(fog->getName(), "fog_params2.5");
    EXPECT_EQ(program.resolveAutoParameterReal(ACT::ACT_FOG_PARAMS, 2.5f), fog);

    UniformParameterPtr texture0 = program.resolveAutoParameterInt(ACT::ACT_TEXTURE_MATRIX, 0);
    UniformParameterPtr texture1 = program.resolveAutoParameterInt(ACT::ACT_TEXTURE_MATRIX, 1);
    EXPECT_EQ(texture1->getName(), "texture_matrix1");
    EXPECT_NE(texture0, texture1);
    // A lookup by auto type takes no datum, so it returns the uniform of that type that was added
    // first.
    EXPECT_EQ(program.getParameterByAutoType(ACT::ACT_TEXTURE_MATRIX), texture0);
    EXPECT_FALSE(program.getParameterByAutoType(ACT::ACT_LIGHT_POSITION));
    // Six resolve calls leave four uniforms, because the repeated matrix and fog requests were
    // answered with existing ones.
    EXPECT_EQ(program.getParameters().size(), 4u);
}

// Before creating, the resolve methods look at just the first uniform of the auto type. With datum
// 0 in front, the second request for datum 1 finds no match, tries to add texture_matrix1 again
// and is stopped by the unique name check in addParameter.
TEST_F(ProgramTest, OnlyTheFirstAutoConstantOfATypeIsCompared)
{
    program.resolveAutoParameterInt(ACT::ACT_TEXTURE_MATRIX, 0);
    program.resolveAutoParameterInt(ACT::ACT_TEXTURE_MATRIX, 1);
    VantleTest::expectError([&] { program.resolveAutoParameterInt(ACT::ACT_TEXTURE_MATRIX, 1); },
                            invalid("Program::addParameter",
                                    "Parameter <texture_matrix1> already declared in program."));

    // The same type and datum in the other kind is another uniform of the same name.
    program.resolveAutoParameterInt(ACT::ACT_FOG_PARAMS, 0);
    // Integer 0 and real 0 do not match as data, but neither adds a suffix, so both lead to the
    // name fog_params and collide there.
    VantleTest::expectError(
        [&] { program.resolveAutoParameterReal(ACT::ACT_FOG_PARAMS, 0); },
        invalid("Program::addParameter", "Parameter <fog_params> already declared in program."));
    // The two texture matrices and the integer fog uniform; the refused calls left nothing behind.
    EXPECT_EQ(program.getParameters().size(), 3u);
}

TEST_F(ProgramTest, LookUpsFollowRemovals)
{
    UniformParameterPtr first = program.resolveParameter(GCT_FLOAT4, 1, 1, "gFirst");
    // Added by hand, this uniform shares type float4 and index 1 with gFirst1. addParameter
    // accepts that, since only the name has to be unique, and it takes the name as given without a
    // suffix.
    UniformParameterPtr second(new UniformParameter(GCT_FLOAT4, "gSecond", Parameter::SEMANTIC_NONE,
                                                    1, Parameter::CONTENT_NONE, 1));
    program.addParameter(second);
    UniformParameterPtr texture0 = program.resolveAutoParameterInt(ACT::ACT_TEXTURE_MATRIX, 0);
    UniformParameterPtr texture1 = program.resolveAutoParameterInt(ACT::ACT_TEXTURE_MATRIX, 1);
    EXPECT_EQ(program.getParameterByType(GCT_FLOAT4, 1), first) << "the first of its key";

    // Removing the first holder of a key must hand the key on to the next one: second for float4
    // with index 1, and texture1 for the texture matrix. A lookup that kept the removed pointer,
    // or dropped the key altogether, would fail below.
    program.removeParameter(first);
    program.removeParameter(texture0);
    EXPECT_FALSE(program.getParameterByName("gFirst1"));
    EXPECT_EQ(program.getParameterByType(GCT_FLOAT4, 1), second);
    EXPECT_EQ(program.getParameterByAutoType(ACT::ACT_TEXTURE_MATRIX), texture1);
    // One plain float4 is left: the next new one is numbered 1, and its name is free again.
    EXPECT_EQ(program.resolveParameter(GCT_FLOAT4, -1, 1, "gFirst")->getName(), "gFirst1");
    // Clearing has to reset the name lookup and the count per type along with the list, otherwise
    // the next plain float4 would not start at 0.
    program.destroyParameters();
    EXPECT_FALSE(program.getParameterByName("gSecond"));
    EXPECT_EQ(program.resolveParameter(GCT_FLOAT4, -1, 1, "gColor")->getName(), "gColor0");
}

TEST_F(ProgramTest, UniformNamesAreUnique)
{
    UniformParameterPtr first = program.resolveParameter(GCT_FLOAT4, -1, 1, "gColor");
    // Differs from the existing uniform in type, so the name gColor0 is the only thing that can
    // cause the refusal.
    UniformParameterPtr clash(new UniformParameter(GCT_FLOAT3, "gColor0", Parameter::SEMANTIC_NONE,
                                                   0, Parameter::CONTENT_NONE, 1));
    VantleTest::expectError(
        [&] { program.addParameter(clash); },
        invalid("Program::addParameter", "Parameter <gColor0> already declared in program."));
    // A refused uniform must reach neither the list nor the name lookup, which still leads to the
    // first one.
    EXPECT_EQ(program.getParameters(), (UniformParameterList{first}));
    EXPECT_EQ(program.getParameterByName("gColor0"), first);
    EXPECT_FALSE(program.getParameterByName("gColor1"));
}

TEST_F(ProgramTest, RemovingAUniformGoesByIdentity)
{
    UniformParameterPtr colour = program.resolveParameter(GCT_FLOAT4, -1, 1, "gColor");
    // Equal to colour in type, name and index but a separate object. If removal compared values or
    // names, it would take colour out of the program.
    UniformParameterPtr lookalike(new UniformParameter(
        GCT_FLOAT4, "gColor0", Parameter::SEMANTIC_NONE, 0, Parameter::CONTENT_NONE, 1));
    program.removeParameter(lookalike);
    EXPECT_EQ(program.getParameters().size(), 1u);
    program.removeParameter(colour);
    EXPECT_TRUE(program.getParameters().empty());
    // Removing a uniform that is no longer in the program does nothing and raises no error.
    program.removeParameter(colour);
    EXPECT_TRUE(program.getParameters().empty());
}

TEST_F(ProgramTest, DependenciesAreKeptOnceInOrder)
{
    program.addDependency("FFPLib_Common");
    program.addDependency("FFPLib_Transform");
    // A repeated name is ignored: it neither adds an entry nor moves the existing one to the end.
    program.addDependency("FFPLib_Common");
    ASSERT_EQ(program.getDependencyCount(), 2u);
    EXPECT_EQ(program.getDependency(0), "FFPLib_Common");
    EXPECT_EQ(program.getDependency(1), "FFPLib_Transform");
    // With two entries the valid indices are 0 and 1, so 2 is the first one past the end.
    VantleTest::expectError([&] { program.getDependency(2); },
                            invalid("Program::getDependency",
                                    "Dependency index 2 is out of range; the program has 2 "
                                    "dependencies."));
}

TEST(Program, DestructionReleasesUniformsAndDeletesFunctions)
{
    // Weak pointers observe without owning, so expired() tells whether the last owner is gone.
    std::weak_ptr<UniformParameter> uniform;
    std::weak_ptr<Parameter> input;
    UniformParameterPtr heldByStage;
    {
        Program program(GPT_FRAGMENT_PROGRAM);
        uniform = program.resolveAutoParameterInt(GpuProgramParameters::ACT_FOG_COLOUR, 0);
        heldByStage = program.resolveParameter(GCT_FLOAT4, -1, 1, "gColor");
        Function* main =
            program.createFunction("main", "Pixel Program Entry point", Function::FUNCTION_PS_MAIN);
        // This parameter belongs to the function, not directly to the program. Its expiry after
        // the block shows that destroying the program also destroys the function and what that
        // owns.
        input = main->resolveInputParameter(Parameter::SEMANTIC_COLOR, 0,
                                            Parameter::CONTENT_COLOR_DIFFUSE, GCT_FLOAT4);
        // Checked while the program lives, because the expiry checks after the block would prove
        // nothing if the objects had already been gone.
        EXPECT_FALSE(uniform.expired());
        EXPECT_FALSE(input.expired());
    }
    EXPECT_TRUE(uniform.expired());
    EXPECT_TRUE(input.expired()) << "the function and its parameters went with the program";
    EXPECT_EQ(heldByStage.use_count(), 1) << "a stage's handle outlives the program";
}

TEST(Program, DestroyFunctionsClearsTheEntryPoint)
{
    Program program(GPT_VERTEX_PROGRAM);
    program.setEntryPointFunction(program.createFunction("main", "", Function::FUNCTION_VS_MAIN));
    program.resolveParameter(GCT_FLOAT4, -1, 1, "gColor");
    program.destroyParameters();
    EXPECT_TRUE(program.getParameters().empty());
    // The entry point refers to one of the functions being destroyed, so it has to be reset with
    // them or it would dangle.
    program.destroyFunctions();
    EXPECT_TRUE(program.getFunctions().empty());
    EXPECT_EQ(program.getEntryPointFunction(), nullptr);
}

TEST(ProgramSet, StartsEmptyAndStoresItsPrograms)
{
    ProgramSet set;
    EXPECT_EQ(set.getCpuVertexProgram(), nullptr);
    EXPECT_EQ(set.getCpuFragmentProgram(), nullptr);
    EXPECT_FALSE(set.getGpuVertexProgram());
    EXPECT_FALSE(set.getGpuFragmentProgram());

    auto* vertex = new Program(GPT_VERTEX_PROGRAM);
    auto* fragment = new Program(GPT_FRAGMENT_PROGRAM);
    // The set takes ownership of a CPU program, so there is no delete in this test.
    set.setCpuVertexProgram(vertex);
    set.setCpuFragmentProgram(fragment);
    EXPECT_EQ(set.getCpuVertexProgram(), vertex);
    EXPECT_EQ(set.getCpuFragmentProgram(), fragment);
}

TEST(ProgramSet, ReplacingAProgramDestroysTheOldOneAndReleasingKeepsIt)
{
    ProgramSet set;
    auto* first = new Program(GPT_VERTEX_PROGRAM);
    const std::weak_ptr<UniformParameter> firstUniform =
        first->resolveAutoParameterInt(GpuProgramParameters::ACT_WORLD_MATRIX, 0);
    set.setCpuVertexProgram(first);
    // The setter has to notice that the pointer is the one it already holds. Destroying the old
    // program first would leave the set with a dangling pointer.
    set.setCpuVertexProgram(first);
    EXPECT_FALSE(firstUniform.expired()) << "setting the same program again destroyed it";

    set.setCpuVertexProgram(new Program(GPT_VERTEX_PROGRAM));
    EXPECT_TRUE(firstUniform.expired()) << "the replaced program leaked";

    Program kept(GPT_FRAGMENT_PROGRAM);
    // This program lives on the stack, so the set must give it up before its own destructor runs
    // and would delete it. Releasing returns the pointer and empties the slot without destroying
    // anything.
    set.setCpuFragmentProgram(&kept);
    EXPECT_EQ(set.releaseCpuFragmentProgram(), &kept);
    EXPECT_EQ(set.getCpuFragmentProgram(), nullptr);
}

TEST(ProgramSet, DestructionDestroysBothCpuProgramsAndReleasesGpuPrograms)
{
    std::weak_ptr<UniformParameter> vertexUniform;
    std::weak_ptr<UniformParameter> fragmentUniform;
    // The engine's GPU program is opaque here; any owned object stands in for its handle.
    GpuProgramPtr gpuVertex(reinterpret_cast<GpuProgram*>(new int(1)),
                            [](GpuProgram* p) { delete reinterpret_cast<int*>(p); });
    // The deleter casts back to int before deleting, since that is the type that was allocated
    // behind the handle.
    GpuProgramPtr gpuFragment(reinterpret_cast<GpuProgram*>(new int(2)),
                              [](GpuProgram* p) { delete reinterpret_cast<int*>(p); });
    {
        ProgramSet set;
        auto* vertex = new Program(GPT_VERTEX_PROGRAM);
        auto* fragment = new Program(GPT_FRAGMENT_PROGRAM);
        vertexUniform = vertex->resolveAutoParameterInt(GpuProgramParameters::ACT_WORLD_MATRIX, 0);
        fragmentUniform =
            fragment->resolveAutoParameterInt(GpuProgramParameters::ACT_FOG_COLOUR, 0);
        set.setCpuVertexProgram(vertex);
        set.setCpuFragmentProgram(fragment);
        set.setGpuVertexProgram(gpuVertex);
        set.setGpuFragmentProgram(gpuFragment);
        EXPECT_EQ(set.getGpuVertexProgram(), gpuVertex);
        EXPECT_EQ(set.getGpuFragmentProgram(), gpuFragment);
        // One reference is the local handle and one is the set's copy; the count falls back to 1
        // when the set is destroyed.
        EXPECT_EQ(gpuVertex.use_count(), 2);
    }
    EXPECT_TRUE(vertexUniform.expired());
    EXPECT_TRUE(fragmentUniform.expired());
    EXPECT_EQ(gpuVertex.use_count(), 1);
    EXPECT_EQ(gpuFragment.use_count(), 1);
}

TEST(ProgramSet, SetsUpTheEntryFunctionsOfAPass)
{
    // The shape a target render state gives a pass's program set.
    ProgramSet set;
    set.setCpuVertexProgram(new Program(GPT_VERTEX_PROGRAM));
    set.setCpuFragmentProgram(new Program(GPT_FRAGMENT_PROGRAM));
    // The set owns the program passed as a temporary pointer above, so the test fetches it back
    // through the getter and must not use it after the set is gone.
    Program* vertex = set.getCpuVertexProgram();
    vertex->setEntryPointFunction(
        vertex->createFunction("main", "Vertex Program Entry point", Function::FUNCTION_VS_MAIN));
    Program* fragment = set.getCpuFragmentProgram();
    fragment->setEntryPointFunction(
        fragment->createFunction("main", "Pixel Program Entry point", Function::FUNCTION_PS_MAIN));
    EXPECT_EQ(vertex->getEntryPointFunction()->getFunctionType(), Function::FUNCTION_VS_MAIN);
    EXPECT_EQ(fragment->getEntryPointFunction()->getFunctionType(), Function::FUNCTION_PS_MAIN);
}
