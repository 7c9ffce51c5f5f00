// What the processors do once the GPU programs exist: auto-constants registered
// and variability merged into the parameter block, GLSL library sub-programs
// created and attached, sampler units.

#include "ProcessorTestSupport.h"

#include "VeskException.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskResourceGroupManager.h"
#include "VeskShaderCGProgramProcessor.h"
#include "VeskShaderGLSLProgramProcessor.h"
#include "VeskShaderHLSLProgramProcessor.h"
#include "VeskShaderParameterFactory.h"
#include "VeskShaderProgram.h"
#include "VeskShaderProgramSet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace ProcessorTest;

namespace
{
/// A "glsl" program whose source lists the constants the compiled program
/// declares, one "name type" pair per line. A source holding the word "broken"
/// does not compile.
class DeclaringProgram : public HighLevelGpuProgram
{
public:
    using HighLevelGpuProgram::HighLevelGpuProgram;

protected:
    // The match is on a substring of the whole source, so a constant whose name contains that word
    // would make the program fail as well. The log is filled only on failure.
    bool compileImpl(String& log) override
    {
        if (mSource.find("broken") != String::npos)
        {
            log = "0:1: syntax error";
            return false;
        }
        return true;
    }

    // Turns the source text into the constant table that a real compiler would report. An empty
    // source gives an empty table, which is what the empty library files and the programs declared
    // with "" rely on.
    void buildConstantDefinitions() override
    {
        std::istringstream declarations(mSource);
        String name;
        int type = 0;
        // Extraction splits on whitespace only, so "time_0_x2.5 1" reads as the name time_0_x2.5
        // and the type 1. The loop ends at the first pair that cannot be read completely.
        while (declarations >> name >> type)
        {
            // The number is cast without a check, so the declarations in the tests must use the
            // numeric values of GpuConstantType, such as 4 for a parameter resolved as GCT_FLOAT4.
            addConstantDefinition(name, static_cast<GpuConstantType>(type));
        }
    }
};

class DeclaringProgramFactory : public HighLevelGpuProgramFactory
{
public:
    const String& getLanguage() const override { return mLanguage; }
    // Returns a plain new object, so ownership passes to the caller.
    HighLevelGpuProgram* create(ResourceManager* creator, const String& name, ResourceHandle handle,
                                const String& group, bool isManual) override
    {
        return new DeclaringProgram(creator, name, handle, group, isManual);
    }

private:
    // Held as a member because getLanguage() returns a reference, which has to stay valid after
    // the call.
    String mLanguage = "glsl";
};

/// The engine's program manager with the declaring "glsl" programs, and a
/// folder of library files: two that compile and one that does not.
class ProcessorBinding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's name in the path keeps the tests of this fixture out of each other's folders,
        // so removing one folder cannot take another test's files.
        mLibraryFolder = std::filesystem::temp_directory_path() /
                         ("vantle-processors-" +
                          std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(mLibraryFolder);
        // The library files are written before the folder is registered, so they are present from
        // the moment the group can look them up. The first two are empty: they compile and declare
        // no constants.
        writeLibrary("FFPLib_Common.glsl", "");
        writeLibrary("FFPLib_Lighting.glsl", "");
        writeLibrary("FFPLib_Broken.glsl", "broken");
        mGroups.addResourceLocation(mLibraryFolder.string(), "FileSystem");
        // Must happen before any createProgram() call that asks for "glsl", since the language
        // selects the factory.
        mPrograms.addFactory(&mFactory);
    }

    // Undoes the setup from the inside out: programs go while their factory is still registered,
    // and the folder is deleted only after the resource group has let go of it. Processors local
    // to a test are already destroyed at this point, so their own removals have run.
    void TearDown() override
    {
        mPrograms.removeAll();
        mPrograms.removeFactory(&mFactory);
        mGroups.removeResourceLocation(mLibraryFolder.string());
        std::filesystem::remove_all(mLibraryFolder);
    }

    void writeLibrary(const std::string& fileName, const std::string& content)
    {
        // The temporary stream is closed at the end of the statement, so the content is on disk
        // when this returns.
        std::ofstream(mLibraryFolder / fileName) << content;
    }

    /// A loaded GPU program declaring the constants of the text.
    GpuProgramPtr gpuProgram(const String& name, GpuProgramType type, const String& declarations)
    {
        // Names must be unique within the manager, which is why the test that loops over two
        // languages adds the language to the name.
        HighLevelGpuProgramPtr program = mPrograms.createProgram(
            name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, "glsl", type);
        program->setSource(declarations);
        // Loading compiles the source and builds the constant table, so the source has to be set
        // first.
        program->load();
        return program;
    }

    // Members are destroyed in reverse order, so the program manager goes before the factory it
    // uses and the resource groups go last.
    ResourceGroupManager mGroups;
    DeclaringProgramFactory mFactory;
    HighLevelGpuProgramManager mPrograms;
    std::filesystem::path mLibraryFolder;
};

/// Hands two programs to a set for one call and takes them back, so the test
/// keeps ownership.
class BorrowedProgramSet
{
public:
    // The CPU programs are passed on by address, so both must outlive this object. The GPU
    // programs are shared pointers and are moved in.
    BorrowedProgramSet(Program& vertex, Program& fragment, GpuProgramPtr gpuVertex,
                       GpuProgramPtr gpuFragment)
    {
        mSet.setCpuVertexProgram(&vertex);
        mSet.setCpuFragmentProgram(&fragment);
        mSet.setGpuVertexProgram(std::move(gpuVertex));
        mSet.setGpuFragmentProgram(std::move(gpuFragment));
    }
    // A destructor body runs before the members are destroyed, so mSet no longer holds the two CPU
    // programs when its own destructor runs.
    ~BorrowedProgramSet()
    {
        mSet.releaseCpuVertexProgram();
        mSet.releaseCpuFragmentProgram();
    }
    ProgramSet* get() { return &mSet; }

private:
    ProgramSet mSet;
};

TEST(LanguageProcessors, TargetLanguages)
{
    EXPECT_EQ(CGProgramProcessor().getTargetLanguage(), "cg");
    EXPECT_EQ(HLSLProgramProcessor().getTargetLanguage(), "hlsl");
    EXPECT_EQ(GLSLProgramProcessor().getTargetLanguage(), "glsl");
}

TEST_F(ProcessorBinding, AutoConstantsAreRegisteredAndVariabilityMerged)
{
    CGProgramProcessor cg;
    HLSLProgramProcessor hlsl;
    // Both processors go through the same checks, called through the base class. The CPU and GPU
    // programs are built anew on each turn so that no bound constants carry over.
    for (ProgramProcessor* processor : std::initializer_list<ProgramProcessor*>{&cg, &hlsl})
    {
        const String& language = processor->getTargetLanguage();
        SCOPED_TRACE(language);
        Program vertex(GPT_VERTEX_PROGRAM);
        // The extra data becomes part of the uniform's name unless it is the integer 0: this one
        // is worldviewproj_matrix, the next texture_matrix1, and the real value 2.5 gives
        // time_0_x2.5. The declarations further down must spell these names exactly, since binding
        // goes by name.
        vertex.resolveAutoParameterInt(GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX, 0);
        vertex.resolveAutoParameterInt(GpuProgramParameters::ACT_TEXTURE_MATRIX, 1);
        vertex.resolveAutoParameterReal(GpuProgramParameters::ACT_TIME_0_X, 2.5f);
        // The index -1 lets the program number the uniform itself, giving gLightColor0 here and
        // gRemoved1 for the next one.
        const UniformParameterPtr lightColour =
            vertex.resolveParameter(GCT_FLOAT4, -1, GPV_PER_OBJECT | GPV_LIGHTS, "gLightColor");
        vertex.resolveParameter(GCT_FLOAT4, -1, GPV_PER_OBJECT, "gRemoved");
        // Declares four of the five uniforms and leaves out gRemoved1, as if the compiler had
        // dropped it.
        const GpuProgramPtr gpuVertex = gpuProgram(
            "vs_" + language, GPT_VERTEX_PROGRAM,
            "worldviewproj_matrix 19\ntexture_matrix1 19\ntime_0_x2.5 1\ngLightColor0 4\n");
        Program fragment(GPT_FRAGMENT_PROGRAM);
        fragment.resolveAutoParameterInt(GpuProgramParameters::ACT_FOG_COLOUR, 0);
        const GpuProgramPtr gpuFragment =
            gpuProgram("fs_" + language, GPT_FRAGMENT_PROGRAM, "fog_colour 4\n");

        // Declared after both CPU programs, so it is destroyed first and hands them back while
        // they still exist.
        BorrowedProgramSet programSet(vertex, fragment, gpuVertex, gpuFragment);
        // The uniform the compiler removed (gRemoved1) is skipped without an error.
        ASSERT_TRUE(processor->postCreateGpuPrograms(programSet.get()));

        const GpuProgramParametersSharedPtr params = gpuVertex->getDefaultParameters();
        const GpuProgramParameters::AutoConstantList& autos = params->getAutoConstantList();
        // Three, not four: gLightColor0 is not an auto-constant, so it contributes variability
        // only. ASSERT guards the indexing that follows.
        ASSERT_EQ(autos.size(), 3u);
        EXPECT_EQ(autos[0].paramType, GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);
        // The entry must point at the storage of the constant with the same name, which shows that
        // the lookup by name found the right slot.
        EXPECT_EQ(autos[0].physicalIndex,
                  params->_findNamedConstantDefinition("worldviewproj_matrix")->physicalIndex);
        EXPECT_EQ(autos[1].paramType, GpuProgramParameters::ACT_TEXTURE_MATRIX);
        // Integer extra data is read from data, a real value from fData.
        EXPECT_EQ(autos[1].data, 1u);
        EXPECT_EQ(autos[2].paramType, GpuProgramParameters::ACT_TIME_0_X);
        EXPECT_FLOAT_EQ(autos[2].fData, 2.5f);

        const GpuConstantDefinition* lightDefinition =
            params->_findNamedConstantDefinition(lightColour->getName());
        ASSERT_NE(lightDefinition, nullptr);
        // The parameter's flags are combined with the GPV_GLOBAL that the definition already has;
        // they do not replace it.
        EXPECT_EQ(lightDefinition->variability, GPV_GLOBAL | GPV_PER_OBJECT | GPV_LIGHTS);
        // The logical index is not known here, so the entry is searched by physical index. The
        // flag makes the test fail when no entry matches, where the loop alone would pass without
        // checking anything.
        bool foundLogicalEntry = false;
        for (const auto& [logicalIndex, use] : params->getFloatLogicalBufferStruct()->map)
        {
            if (use.physicalIndex == lightDefinition->physicalIndex)
            {
                EXPECT_EQ(use.variability, GPV_GLOBAL | GPV_PER_OBJECT | GPV_LIGHTS);
                foundLogicalEntry = true;
            }
        }
        EXPECT_TRUE(foundLogicalEntry);

        const GpuProgramParameters::AutoConstantList& fragmentAutos =
            gpuFragment->getDefaultParameters()->getAutoConstantList();
        // A single entry shows that the vertex program's constants were not registered with the
        // fragment program.
        ASSERT_EQ(fragmentAutos.size(), 1u);
        EXPECT_EQ(fragmentAutos[0].paramType, GpuProgramParameters::ACT_FOG_COLOUR);
    }
}

TEST_F(ProcessorBinding, SamplerVariabilityStaysOutOfTheFloatMap)
{
    Program fragment(GPT_FRAGMENT_PROGRAM);
    fragment.addParameter(ParameterFactory::createSampler2D(0));
    fragment.resolveParameter(GCT_FLOAT1, -1, GPV_PER_OBJECT, "gScale");
    const GpuProgramPtr gpuFragment =
        gpuProgram("fs", GPT_FRAGMENT_PROGRAM, "gScale0 1\ngSampler2D_0 6\n");

    // Called directly on one program, without a processor object or a program set.
    ProgramProcessor::bindAutoParameters(&fragment, gpuFragment);

    const GpuProgramParametersSharedPtr params = gpuFragment->getDefaultParameters();
    const GpuConstantDefinition* scale = params->_findNamedConstantDefinition("gScale0");
    const GpuConstantDefinition* sampler = params->_findNamedConstantDefinition("gSampler2D_0");
    EXPECT_EQ(scale->variability, GPV_GLOBAL | GPV_PER_OBJECT);
    // The sampler's definition keeps the variability it started with.
    EXPECT_EQ(sampler->variability, GPV_GLOBAL);
    // Samplers are stored in the integer buffer, whose physical indices are counted apart from the
    // float ones, so a sampler's index can equal that of a float constant. Checking every entry
    // shows that only the one belonging to gScale0 was changed.
    for (const auto& [logicalIndex, use] : params->getFloatLogicalBufferStruct()->map)
    {
        EXPECT_EQ(use.variability, use.physicalIndex == scale->physicalIndex
                                       ? (GPV_GLOBAL | GPV_PER_OBJECT)
                                       : GPV_GLOBAL);
    }
}

TEST_F(ProcessorBinding, LibrarySubProgramsAreNamedPerProgramTypeAndAttached)
{
    Program vertex(GPT_VERTEX_PROGRAM);
    vertex.addDependency("FFPLib_Common");
    vertex.addDependency("FFPLib_Lighting");
    Program fragment(GPT_FRAGMENT_PROGRAM);
    fragment.addDependency("FFPLib_Common");
    // No constants are declared, because only the attach parameter matters in this test.
    const GpuProgramPtr gpuVertex = gpuProgram("vs", GPT_VERTEX_PROGRAM, "");
    const GpuProgramPtr gpuFragment = gpuProgram("fs", GPT_FRAGMENT_PROGRAM, "");

    GLSLProgramProcessor processor;
    // A sub-program is named after its library plus _VS or _FS, following the type of the program
    // it is bound to, so FFPLib_Common yields two programs from one source file.
    processor.bindSubShaders(&vertex, gpuVertex);
    processor.bindSubShaders(&fragment, gpuFragment);

    // Every name added is followed by a space, including the last one.
    EXPECT_EQ(gpuVertex->getParameter("attach"), "FFPLib_Common_VS FFPLib_Lighting_VS ");
    EXPECT_EQ(gpuFragment->getParameter("attach"), "FFPLib_Common_FS ");
    // The list keeps the order of creation across both calls.
    EXPECT_EQ(processor.getCreatedSubPrograms(),
              (StringVector{"FFPLib_Common_VS", "FFPLib_Lighting_VS", "FFPLib_Common_FS"}));

    const HighLevelGpuProgramPtr commonVertex = mPrograms.getByName("FFPLib_Common_VS");
    const HighLevelGpuProgramPtr commonFragment = mPrograms.getByName("FFPLib_Common_FS");
    // Stops before the pointers are dereferenced below if either lookup came back empty.
    ASSERT_TRUE(commonVertex && commonFragment);
    EXPECT_NE(commonVertex, commonFragment);
    EXPECT_EQ(commonVertex->getSourceFile(), "FFPLib_Common.glsl");
    EXPECT_EQ(commonVertex->getType(), GPT_VERTEX_PROGRAM);
    EXPECT_EQ(commonFragment->getType(), GPT_FRAGMENT_PROGRAM);
    EXPECT_EQ(commonVertex->getLanguage(), "glsl");
    EXPECT_EQ(commonVertex->getGroup(), ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
}

TEST_F(ProcessorBinding, AttachListsOnlyWhatIsMissingAndKeepsWhatIsThere)
{
    Program vertex(GPT_VERTEX_PROGRAM);
    vertex.addDependency("FFPLib_Common");
    vertex.addDependency("FFPLib_Lighting");
    const GpuProgramPtr gpuVertex = gpuProgram("vs", GPT_VERTEX_PROGRAM, "");
    GLSLProgramProcessor processor;

    // Both names listed, in another order: nothing is set.
    gpuVertex->setParameter("attach", "FFPLib_Lighting_VS FFPLib_Common_VS");
    processor.bindSubShaders(&vertex, gpuVertex);
    // The missing space at the end shows that the value was left untouched; a rebuilt list would
    // end in one.
    EXPECT_EQ(gpuVertex->getParameter("attach"), "FFPLib_Lighting_VS FFPLib_Common_VS");

    // One listed: the other joins it; the engine's value replaces the list, so
    // the listed one is kept in the value.
    gpuVertex->setParameter("attach", "FFPLib_Common_VS");
    processor.bindSubShaders(&vertex, gpuVertex);
    EXPECT_EQ(gpuVertex->getParameter("attach"), "FFPLib_Common_VS FFPLib_Lighting_VS ");

    // Binding again finds everything listed.
    processor.bindSubShaders(&vertex, gpuVertex);
    EXPECT_EQ(gpuVertex->getParameter("attach"), "FFPLib_Common_VS FFPLib_Lighting_VS ");
    // Three bindings create each sub-program just once; later calls find the existing ones by
    // name.
    EXPECT_EQ(processor.getCreatedSubPrograms().size(), 2u);
}

TEST_F(ProcessorBinding, ProgramWithoutDependenciesKeepsItsAttachValue)
{
    Program vertex(GPT_VERTEX_PROGRAM);
    const GpuProgramPtr gpuVertex = gpuProgram("vs", GPT_VERTEX_PROGRAM, "");
    // The value has no trailing space, so even a rewrite with the same name would show in the
    // comparison.
    gpuVertex->setParameter("attach", "Mine_VS");

    GLSLProgramProcessor processor;
    processor.bindSubShaders(&vertex, gpuVertex);
    EXPECT_EQ(gpuVertex->getParameter("attach"), "Mine_VS");
    EXPECT_TRUE(processor.getCreatedSubPrograms().empty());
}

TEST_F(ProcessorBinding, ExistingSubProgramIsAttachedButNotOwned)
{
    Program vertex(GPT_VERTEX_PROGRAM);
    vertex.addDependency("FFPLib_Common");
    const GpuProgramPtr firstVertex = gpuProgram("vs1", GPT_VERTEX_PROGRAM, "");
    const GpuProgramPtr secondVertex = gpuProgram("vs2", GPT_VERTEX_PROGRAM, "");

    // Held by pointer so that the test can destroy it at a chosen point while both GPU programs
    // are still alive.
    auto creator = std::make_unique<GLSLProgramProcessor>();
    creator->bindSubShaders(&vertex, firstVertex);
    {
        // The inner scope destroys this processor before the check that the sub-program still
        // exists.
        GLSLProgramProcessor other;
        other.bindSubShaders(&vertex, secondVertex);
        EXPECT_EQ(secondVertex->getParameter("attach"), "FFPLib_Common_VS ");
        // The sub-program was already in the manager, so this processor attaches it without
        // recording it. Only recorded names are removed when a processor is destroyed.
        EXPECT_TRUE(other.getCreatedSubPrograms().empty());
    }
    EXPECT_TRUE(mPrograms.resourceExists("FFPLib_Common_VS")) << "only its creator removes it";

    // Destroying the creator removes it although both programs still attach it.
    creator.reset();
    EXPECT_FALSE(mPrograms.resourceExists("FFPLib_Common_VS"));
}

TEST_F(ProcessorBinding, LibraryThatDoesNotCompileFailsEveryTimeAndLeavesNothing)
{
    Program vertex(GPT_VERTEX_PROGRAM);
    vertex.addDependency("FFPLib_Common");
    vertex.addDependency("FFPLib_Broken");
    const GpuProgramPtr gpuVertex = gpuProgram("vs", GPT_VERTEX_PROGRAM, "");
    GLSLProgramProcessor processor;

    // The second attempt matters: had the failed program stayed in the manager, it would be found
    // by name and attached as if it had compiled.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        try
        {
            processor.bindSubShaders(&vertex, gpuVertex);
            // Reached only when nothing was thrown; it records the failure and lets the checks
            // below run.
            ADD_FAILURE() << "a library that does not compile must raise";
        }
        catch (const InternalErrorException& e)
        {
            EXPECT_EQ(e.getDescription(), "Could not compile shader library from the "
                                          "source file: FFPLib_Broken.glsl");
            EXPECT_EQ(e.getSource(), "GLSLProgramProcessor::bindSubShaders");
        }
        EXPECT_FALSE(mPrograms.resourceExists("FFPLib_Broken_VS")) << attempt;
        // FFPLib_Common is handled before the broken library, so it is created and stays recorded.
        // The second attempt reuses it, and the list still has one entry.
        EXPECT_EQ(processor.getCreatedSubPrograms(), StringVector{"FFPLib_Common_VS"}) << attempt;
        // The attach value is set only after all dependencies have been handled, so a failure
        // midway leaves no partial list.
        EXPECT_EQ(gpuVertex->getParameter("attach"), "") << attempt;
    }
}

TEST_F(ProcessorBinding, SamplersGetTheirTextureUnits)
{
    Program fragment(GPT_FRAGMENT_PROGRAM);
    // The unit is part of the name: unit 0 gives gSampler2D_0 and unit 2 gives gSamplerCUBE_2.
    fragment.addParameter(ParameterFactory::createSampler2D(0));
    fragment.addParameter(ParameterFactory::createSamplerCUBE(2));
    fragment.addParameter(ParameterFactory::createSampler2D(5)); // removed by the compiler
    fragment.resolveParameter(GCT_INT1, -1, GPV_GLOBAL, "gCount");
    // gSampler2D_5 is left out of the declarations, so binding has to pass over a sampler with no
    // matching constant.
    const GpuProgramPtr gpuFragment =
        gpuProgram("fs", GPT_FRAGMENT_PROGRAM, "gSampler2D_0 6\ngSamplerCUBE_2 8\ngCount0 20\n");
    const GpuProgramParametersSharedPtr params = gpuFragment->getDefaultParameters();
    for (const char* name : {"gSampler2D_0", "gSamplerCUBE_2", "gCount0"})
    {
        // Starting from 9 makes a write of unit 0 visible, which a buffer that already held zero
        // would hide.
        params->setNamedConstant(name, 9);
    }

    GLSLProgramProcessor processor;
    processor.bindTextureSamplers(&fragment, gpuFragment);

    // Reads the first integer at the constant's physical index. The definition is dereferenced
    // without a check, so the name must be one of those declared above.
    auto intValue = [&](const char* name)
    { return *params->getIntPointer(params->_findNamedConstantDefinition(name)->physicalIndex); };
    EXPECT_EQ(intValue("gSampler2D_0"), 0);
    EXPECT_EQ(intValue("gSamplerCUBE_2"), 2);
    EXPECT_EQ(intValue("gCount0"), 9) << "only samplers are set";
}

TEST_F(ProcessorBinding, GlslPostCreateBindsEverythingOfBothPrograms)
{
    Program vertex(GPT_VERTEX_PROGRAM);
    vertex.addDependency("FFPLib_Common");
    vertex.resolveAutoParameterInt(GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX, 0);
    Program fragment(GPT_FRAGMENT_PROGRAM);
    fragment.addDependency("FFPLib_Common");
    // Unit 3 differs from the sampler's position as the first parameter, so a binding that counted
    // positions would give 0 and fail.
    fragment.addParameter(ParameterFactory::createSampler2D(3));
    const GpuProgramPtr gpuVertex =
        gpuProgram("vs", GPT_VERTEX_PROGRAM, "worldviewproj_matrix 19\n");
    const GpuProgramPtr gpuFragment = gpuProgram("fs", GPT_FRAGMENT_PROGRAM, "gSampler2D_3 6\n");

    GLSLProgramProcessor processor;
    BorrowedProgramSet programSet(vertex, fragment, gpuVertex, gpuFragment);
    // One call has to do all three jobs for both programs: attach the libraries, register the
    // auto-constants and set the sampler units. The checks below take one result of each kind.
    ASSERT_TRUE(processor.postCreateGpuPrograms(programSet.get()));

    EXPECT_EQ(gpuVertex->getParameter("attach"), "FFPLib_Common_VS ");
    EXPECT_EQ(gpuFragment->getParameter("attach"), "FFPLib_Common_FS ");
    EXPECT_EQ(gpuVertex->getDefaultParameters()->getAutoConstantList().size(), 1u);
    const GpuProgramParametersSharedPtr fragmentParams = gpuFragment->getDefaultParameters();
    EXPECT_EQ(*fragmentParams->getIntPointer(
                  fragmentParams->_findNamedConstantDefinition("gSampler2D_3")->physicalIndex),
              3);
}
} // namespace
