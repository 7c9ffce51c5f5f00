/*
 * Runs the shader program manager through whole acquire and release cycles against a test engine
 * and checks the programs, names, counts and cache files that result. A test usually fills a
 * target render state with a stage whose callback adds parameters, lets acquirePrograms build and
 * bind the programs, and compares what the pass, the generator and the engine's program manager
 * then report. Program names come from source hashes, so equal stages lead to equal names, and
 * many expectations rest on that. Names and sources are copied before releasePrograms, which
 * unbinds the pass and drops the program set.
 */
#include "VantleTestEngine.h"
#include "VantleTestStages.h"

#include "VeskShaderCGProgramProcessor.h"
#include "VeskShaderFunction.h"
#include "VeskShaderGLSLProgramProcessor.h"
#include "VeskShaderGenerator.h"
#include "VeskShaderParameter.h"
#include "VeskShaderProgram.h"
#include "VeskShaderProgramManager.h"
#include "VeskShaderProgramSet.h"
#include "VeskShaderRenderState.h"

#include "VeskException.h"
#include "VeskGpuProgramManager.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskPass.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace Vesk;
using namespace Vesk::Vantle;
using VantleTest::FailingStep;
using VantleTest::TestStage;
using VantleTest::TestStageFactory;

namespace
{
// Compared for equality with the file an exception carries, so moving that source file or changing
// how its path is recorded fails the exception tests here.
const char* const kManagerFile = "Components/VantleSystem/src/VeskShaderProgramManager.cpp";

/// Adds one float4 uniform of the given name to the vertex program, so that stages with
/// different names generate different sources.
std::function<void(ProgramSet*)> addVertexUniform(const String& name)
{
    // The name is captured by value because the callback runs later, during acquirePrograms, when
    // the caller's argument may be gone. With index -1 the program numbers the uniform itself:
    // "gValue" becomes "gValue0".
    return [name](ProgramSet* programSet)
    { programSet->getCpuVertexProgram()->resolveParameter(GCT_FLOAT4, -1, GPV_GLOBAL, name); };
}

// Returns the whole content of a file, or an empty string when it cannot be opened, so a missing
// file shows up as a failed comparison and not as an exception.
String readFile(const std::filesystem::path& path)
{
    // Binary mode keeps line ends as stored, which the byte-for-byte comparisons with program
    // sources need.
    std::ifstream input(path, std::ios::binary);
    std::stringstream content;
    content << input.rdbuf();
    return content.str();
}

// Fixture for a glsl generator with a known stage type and a pass-through processor. Tests of the
// regular processors use the base fixture directly instead.
class ProgramManagerTest : public VantleTest::GeneratorTest
{
protected:
    void SetUp() override
    {
        GeneratorTest::SetUp();
        // targetWithUniform asks the generator for this type by name, so the factory has to be
        // registered before a test body runs.
        mStages = registerFactory("T_Uniform", 600);
        mProcessor = usePassThroughProcessor("glsl");
    }

    /// A target render state holding one stage that adds a vertex uniform of that name.
    std::unique_ptr<TargetRenderState> targetWithUniform(const String& uniformName)
    {
        auto target = std::make_unique<TargetRenderState>();
        // The cast relies on "T_Uniform" being registered by SetUp with a factory that makes
        // TestStage objects.
        auto* stage = static_cast<TestStage*>(generator().createSubRenderState("T_Uniform"));
        // Set before the target is acquired, since the callback runs while acquirePrograms builds
        // the CPU programs.
        stage->contribution = addVertexUniform(uniformName);
        target->addSubRenderStateInstance(stage);
        return target;
    }

    /// What an earlier run made of the target with uniform "gValue": the vertex program's name
    /// and source. Its programs are released again.
    std::pair<String, String> probeVertexProgram(Pass* pass)
    {
        // Uses the same uniform name as the tests that call this, so their later targets generate
        // the same source and therefore expect the same name.
        auto probe = targetWithUniform("gValue");
        programManager().acquirePrograms(pass, probe.get());
        // The pair holds copies. Both strings have to be taken before the release below, after
        // which the pass has no vertex program and the target has no program set.
        std::pair<String, String> program{
            pass->getVertexProgramName(),
            probe->getProgramSet()->getGpuVertexProgram()->getSource()};
        programManager().releasePrograms(pass, probe.get());
        return program;
    }

    static ProgramManager& programManager() { return ProgramManager::getSingleton(); }
    static HighLevelGpuProgramManager& engineManager()
    {
        return HighLevelGpuProgramManager::getSingleton();
    }

    TestStageFactory* mStages = nullptr;
    // Its counters tell how often the manager ran the steps before and after creation; its
    // preCreateResult and refusal let a test make creation fail, with or without a reason.
    VantleTest::PassThroughProcessor* mProcessor = nullptr;
};

/// Expects the acquisition to throw InvalidParametersException with the given description.
void expectAcquireFailure(Pass* pass, TargetRenderState* target, const String& description)
{
    // Only InvalidParametersException is caught; another type leaves the helper and fails the
    // calling test. FAIL returns from the helper alone, so the caller goes on with its own checks
    // after a missing exception.
    try
    {
        ProgramManager::getSingleton().acquirePrograms(pass, target);
        FAIL() << "no exception";
    }
    catch (const InvalidParametersException& e)
    {
        EXPECT_EQ(e.getNumber(), 2);
        EXPECT_EQ(e.getSource(), "ProgramManager::acquireGpuPrograms");
        EXPECT_EQ(e.getDescription(), description);
        EXPECT_EQ(e.getFile(), kManagerFile);
    }
}
} // namespace

TEST(ProgramManagerNaming, NameIsTheDecimalFnv1aHashWithTheProgramSuffix)
{
    EXPECT_EQ(ProgramManager::hashSource(""), 2166136261u);
    // For one byte, 32-bit FNV-1a takes 2166136261 xor 0x61 and multiplies by 16777619 modulo
    // 2^32, which gives 0xe40c292c. In decimal that is 3826002220, the number in the two names
    // below.
    EXPECT_EQ(ProgramManager::hashSource("a"), 0xe40c292cu);
    EXPECT_EQ(ProgramManager::hashSource("foobar"), 0xbf9cf968u);
    EXPECT_EQ(ProgramManager::generateGpuProgramName("a", GPT_VERTEX_PROGRAM), "3826002220_VS");
    EXPECT_EQ(ProgramManager::generateGpuProgramName("a", GPT_FRAGMENT_PROGRAM), "3826002220_FS");
}

TEST_F(ProgramManagerTest, AcquisitionCreatesBindsAndNamesProgramsBySource)
{
    Pass* pass = createPass();
    auto target = targetWithUniform("gValue");
    programManager().acquirePrograms(pass, target.get());

    // The references below point into this program set, so they must not be used after
    // releasePrograms, which drops it.
    ProgramSet* programSet = target->getProgramSet();
    const GpuProgramPtr& vsProgram = programSet->getGpuVertexProgram();
    const GpuProgramPtr& psProgram = programSet->getGpuFragmentProgram();
    ASSERT_TRUE(vsProgram && psProgram);
    // Recomputes the name from the source the program actually holds, so a source changed after
    // naming would be noticed.
    EXPECT_EQ(vsProgram->getName(),
              ProgramManager::generateGpuProgramName(vsProgram->getSource(), GPT_VERTEX_PROGRAM));
    EXPECT_EQ(psProgram->getName(),
              ProgramManager::generateGpuProgramName(psProgram->getSource(), GPT_FRAGMENT_PROGRAM));
    // The trailing 0 is the index the program gave the uniform "gValue".
    EXPECT_NE(vsProgram->getSource().find("gValue0"), String::npos) << vsProgram->getSource();
    EXPECT_EQ(pass->getVertexProgramName(), vsProgram->getName());
    EXPECT_EQ(pass->getFragmentProgramName(), psProgram->getName());

    EXPECT_EQ(vsProgram->getParameter("entry_point"), "main");
    EXPECT_EQ(vsProgram->getParameter("profiles"), generator().getVertexShaderProfiles());
    EXPECT_EQ(psProgram->getParameter("profiles"), generator().getFragmentShaderProfiles());
    EXPECT_EQ(vsProgram->getParameter("target"), "") << "only hlsl programs get a target";

    // The uniform is bound to the parameters the pass uses.
    UniformParameterPtr uniform = programSet->getCpuVertexProgram()->getParameterByName("gValue0");
    ASSERT_TRUE(uniform);
    // Compares addresses: the uniform must refer to the very parameter object the pass uses. An
    // equal copy would leave later uniform updates without effect on the pass.
    EXPECT_EQ(uniform->getBoundParameters(), pass->getVertexProgramParameters().get());

    EXPECT_EQ(generator().getVertexShaderCount(), 1u);
    EXPECT_EQ(generator().getFragmentShaderCount(), 1u);
    programManager().releasePrograms(pass, target.get());
}

TEST_F(ProgramManagerTest, IdenticalPassesShareProgramsUntilTheLastReleasesThem)
{
    Pass* firstPass = createPass();
    Pass* secondPass = createPass();
    Pass* otherPass = createPass();
    // Two targets with the same uniform and one with another give two vertex sources. No stage
    // touches the fragment program, so all three passes end up with one fragment source.
    auto first = targetWithUniform("gValue");
    auto second = targetWithUniform("gValue");
    auto other = targetWithUniform("gOther");
    programManager().acquirePrograms(firstPass, first.get());
    programManager().acquirePrograms(secondPass, second.get());
    programManager().acquirePrograms(otherPass, other.get());

    // Copies, because the names are still looked up in the engine after the pass that supplied
    // them has been released.
    const String sharedVs = firstPass->getVertexProgramName();
    const String sharedFs = firstPass->getFragmentProgramName();
    EXPECT_EQ(secondPass->getVertexProgramName(), sharedVs);
    EXPECT_EQ(secondPass->getFragmentProgramName(), sharedFs);
    EXPECT_NE(otherPass->getVertexProgramName(), sharedVs);
    EXPECT_EQ(otherPass->getFragmentProgramName(), sharedFs) << "fragment sources are equal";
    EXPECT_EQ(generator().getVertexShaderCount(), 2u);
    EXPECT_EQ(generator().getFragmentShaderCount(), 1u);

    // The first release only ends one use. The second pass still holds the shared vertex program,
    // so the counts stay at 2 vertex and 1 fragment programs.
    programManager().releasePrograms(firstPass, first.get());
    EXPECT_FALSE(firstPass->hasVertexProgram());
    // A released target has to be acquired again before its program set can be used.
    EXPECT_EQ(first->getProgramSet(), nullptr);
    EXPECT_TRUE(engineManager().resourceExists(sharedVs));
    EXPECT_EQ(generator().getVertexShaderCount(), 2u);

    // The last use of the shared vertex program ends here, so it leaves the engine and the count
    // falls from 2 to 1. The fragment program goes only with the third pass.
    programManager().releasePrograms(secondPass, second.get());
    EXPECT_FALSE(engineManager().resourceExists(sharedVs));
    EXPECT_TRUE(engineManager().resourceExists(sharedFs)) << "still used by the other pass";
    EXPECT_EQ(generator().getVertexShaderCount(), 1u);
    EXPECT_EQ(generator().getFragmentShaderCount(), 1u);

    programManager().releasePrograms(otherPass, other.get());
    EXPECT_FALSE(engineManager().resourceExists(sharedFs));
    EXPECT_EQ(generator().getFragmentShaderCount(), 0u);
}

// Programs given back are reused; a reused one must be as empty as a new one, so that nothing of
// the pass modelled before leaks into the next.
TEST_F(ProgramManagerTest, AProgramGivenBackComesBackEmptyOfTheTypeAsked)
{
    // Fills a program with one of several kinds of content, namely a function with a local and a
    // call, a named uniform, an automatic one, a dependency and a flag, so that whatever is not
    // cleared on return shows up below. A new kind of state in Program belongs here as well.
    Program* used = programManager().createCpuProgram(GPT_VERTEX_PROGRAM);
    Function* main = used->createFunction("main", "entry", Function::FUNCTION_VS_MAIN);
    used->setEntryPointFunction(main);
    main->resolveLocalParameter(Parameter::SEMANTIC_NONE, 0, "lValue", GCT_FLOAT4);
    // The function body holds its atoms through unique_ptr, so the test does not delete the
    // invocation.
    main->addAtomInstace(new FunctionInvocation("FFP_Assign", 100, 0));
    used->resolveParameter(GCT_FLOAT4, -1, GPV_GLOBAL, "gValue");
    used->resolveAutoParameterInt(GpuProgramParameters::ACT_WORLD_MATRIX, 0);
    used->addDependency("FFPLib_Common");
    used->setFlatColours(true);
    programManager().destroyCpuProgram(used);
    EXPECT_FALSE(programManager().isCpuProgram(used));

    // Asks for the other program type on purpose: a vertex program was given back, and the type
    // must follow the new request, not the earlier use.
    Program* reused = programManager().createCpuProgram(GPT_FRAGMENT_PROGRAM);
    // A comparison of addresses. Without the same object coming back, the checks for emptiness
    // below would say nothing about clearing.
    ASSERT_EQ(reused, used) << "the program given back is taken again";
    EXPECT_TRUE(programManager().isCpuProgram(reused));
    EXPECT_EQ(reused->getType(), GPT_FRAGMENT_PROGRAM);
    EXPECT_TRUE(reused->getFunctions().empty());
    EXPECT_EQ(reused->getEntryPointFunction(), nullptr);
    EXPECT_TRUE(reused->getParameters().empty());
    // The lookups by name and by automatic type are checked apart from the parameter list, since a
    // stale entry in either could return a uniform of the earlier use while the list is empty.
    EXPECT_EQ(reused->getParameterByName("gValue0"), nullptr);
    EXPECT_EQ(reused->getParameterByAutoType(GpuProgramParameters::ACT_WORLD_MATRIX), nullptr);
    EXPECT_EQ(reused->getDependencyCount(), 0u);
    EXPECT_FALSE(reused->hasFlatColours());

    // Names and numbering start again.
    EXPECT_EQ(reused->resolveParameter(GCT_FLOAT4, -1, GPV_GLOBAL, "gValue")->getName(), "gValue0");
    // Uses the name "main" again with another description and function type, so a function kept
    // from the first use would be seen in the checks that follow.
    Function* again = reused->createFunction("main", "Pixel", Function::FUNCTION_PS_MAIN);
    EXPECT_EQ(again->getDescription(), "Pixel");
    EXPECT_EQ(again->getFunctionType(), Function::FUNCTION_PS_MAIN);
    EXPECT_TRUE(again->getLocalParameters().empty());
    EXPECT_TRUE(again->getAtomInstances().empty());
    // This local is asked for by content and not by name, so its name is generated, and the
    // numbering has to begin at 0.
    EXPECT_EQ(again
                  ->resolveLocalParameter(Parameter::SEMANTIC_NONE, 0, Parameter::CONTENT_NONE,
                                          GCT_FLOAT4)
                  ->getName(),
              "lLocalParam_0");
    programManager().destroyCpuProgram(reused);
}

// A pass rebuilt on reused programs gets exactly the source a fresh run gives it.
TEST_F(ProgramManagerTest, RebuildingOnReusedProgramsGivesTheSameSource)
{
    Pass* pass = createPass();
    const auto [name, source] = probeVertexProgram(pass);
    // The probe has already been through one acquire and release, so even round 0 starts with
    // programs given back. Several rounds catch state that builds up with use.
    for (int round = 0; round < 3; ++round)
    {
        auto target = targetWithUniform("gValue");
        programManager().acquirePrograms(pass, target.get());
        EXPECT_EQ(pass->getVertexProgramName(), name);
        EXPECT_EQ(target->getProgramSet()->getGpuVertexProgram()->getSource(), source);
        programManager().releasePrograms(pass, target.get());
    }
}

// Release has to cope with a target that never got GPU programs and with one that has no program
// set. Neither may count as a use of the program that usedPass holds, although the failed target
// was set up for the same uniform.
TEST_F(ProgramManagerTest, ReleasingAFailedAcquisitionUnbindsAndKeepsTheCaches)
{
    Pass* usedPass = createPass();
    auto used = targetWithUniform("gValue");
    programManager().acquirePrograms(usedPass, used.get());

    Pass* pass = createPass();
    auto failed = targetWithUniform("gValue");
    ASSERT_TRUE(failed->createCpuPrograms()); // a program set without GPU programs
    programManager().releasePrograms(pass, failed.get());
    auto never = std::make_unique<TargetRenderState>(); // no program set at all
    programManager().releasePrograms(pass, never.get());

    EXPECT_EQ(failed->getProgramSet(), nullptr);
    // Still 1: the two releases above had no GPU program to give up, so the use held by usedPass
    // remains.
    EXPECT_EQ(generator().getVertexShaderCount(), 1u);
    EXPECT_TRUE(engineManager().resourceExists(usedPass->getVertexProgramName()));
}

TEST_F(ProgramManagerTest, FlushRemovesEveryCachedProgramFromTheEngine)
{
    Pass* pass = createPass();
    auto target = targetWithUniform("gValue");
    programManager().acquirePrograms(pass, target.get());
    const String vsName = pass->getVertexProgramName();

    // Flushes while the pass and the target are still acquired, so the programs have to leave the
    // engine without a releasePrograms call first.
    generator().flushShaderCache();

    EXPECT_EQ(generator().getVertexShaderCount(), 0u);
    EXPECT_EQ(generator().getFragmentShaderCount(), 0u);
    EXPECT_FALSE(engineManager().resourceExists(vsName));
}

TEST_F(ProgramManagerTest, CacheFilesAreWrittenOnceAndReusedUnchanged)
{
    const std::filesystem::path folder = scratchFolder("cache");
    generator().setShaderCachePath(folder.string() + "/");

    Pass* pass = createPass();
    auto target = targetWithUniform("gValue");
    programManager().acquirePrograms(pass, target.get());
    const String vsName = pass->getVertexProgramName();
    const String vsSource = target->getProgramSet()->getGpuVertexProgram()->getSource();
    programManager().releasePrograms(pass, target.get());

    std::vector<String> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order. After sorting, the digits of the hashes decide
    // before the suffixes do, so which program comes first follows from the two generated sources.
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 2u) << "one file per program, no temporary left";
    // Cuts the hash off and compares the rest, as only the vertex program's name was kept.
    EXPECT_EQ(files[0].substr(files[0].find('_')), "_FS.glsl");
    EXPECT_EQ(files[1], vsName + ".glsl");
    EXPECT_EQ(readFile(folder / files[1]), vsSource);

    // A later run finds the file and compiles it as it is.
    const auto yesterday = std::chrono::time_point_cast<std::chrono::seconds>(
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
    // The time was cut to whole seconds so that it reads back equal even where the file system
    // stores nothing finer. A rewrite would set it to the present and fail the comparison below.
    std::filesystem::last_write_time(folder / files[1], yesterday);
    auto again = targetWithUniform("gValue");
    programManager().acquirePrograms(pass, again.get());
    EXPECT_EQ(pass->getVertexProgramName(), vsName);
    EXPECT_EQ(again->getProgramSet()->getGpuVertexProgram()->getSource(), vsSource);
    EXPECT_EQ(std::filesystem::last_write_time(folder / files[1]), yesterday)
        << "a cache file that holds its source was rewritten";
    programManager().releasePrograms(pass, again.get());
}

TEST_F(ProgramManagerTest, CacheFileThatDoesNotHoldItsSourceIsWrittenAgain)
{
    const std::filesystem::path folder = scratchFolder("cache");
    generator().setShaderCachePath(folder.string() + "/");
    Pass* pass = createPass();
    // The cache path is already set, so the probe itself writes the correct file, which the loop
    // then replaces with other content.
    const auto [vsName, vsSource] = probeVertexProgram(pass);
    const std::filesystem::path file = folder / (vsName + ".glsl");

    // The contents differ in how they fail to match: unrelated text, the full source with more
    // after it, its first half, and nothing. The second and third would pass a check that compares
    // only the shared beginning, so the whole content has to count.
    for (const String& stored : {String("garbage"), vsSource + "\n// edited\n",
                                 vsSource.substr(0, vsSource.size() / 2), String()})
    {
        // The temporary stream closes at the end of this statement, so the content is in the file
        // before the acquisition reads it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << stored;
        // A recorder for each round keeps the expected count at one message; with a shared one the
        // messages of earlier rounds would add up.
        VantleTest::LogRecorder log;
        auto target = targetWithUniform("gValue");
        programManager().acquirePrograms(pass, target.get());

        EXPECT_EQ(pass->getVertexProgramName(), vsName);
        EXPECT_EQ(target->getProgramSet()->getGpuVertexProgram()->getSource(), vsSource);
        EXPECT_EQ(readFile(file), vsSource);
        EXPECT_EQ(log.containing("cache file '" + file.string() +
                                 "' does not hold the source of program '" + vsName +
                                 "'; it is written again")
                      .size(),
                  1u)
            << stored;
        programManager().releasePrograms(pass, target.get());
    }
}

TEST_F(ProgramManagerTest, DifferentSourceUnderTheSameNameGetsItsOwnProgram)
{
    Pass* pass = createPass();
    const auto [vsName, vsSource] = probeVertexProgram(pass);
    // The probe's program was released, so its name is free and the program created below can take
    // it.
    ASSERT_FALSE(engineManager().resourceExists(vsName));

    // Another source already holds the name, as when two sources' hashes collide.
    HighLevelGpuProgramPtr other = engineManager().createProgram(
        vsName, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, "glsl", GPT_VERTEX_PROGRAM);
    // Set directly, so the text does not match the hash in the name. That imitates a collision
    // without needing two sources that really share a hash.
    other->setSource("uniform vec4 gOther;\nvoid main() {}\n");
    other->load();

    VantleTest::LogRecorder log;
    auto target = targetWithUniform("gValue");
    programManager().acquirePrograms(pass, target.get());
    const String collisionName =
        ProgramManager::generateCollisionProgramName(vsSource, GPT_VERTEX_PROGRAM, 2);
    // The last three characters, "_VS", are cut off and "_2_VS" is added, so 123_VS would become
    // 123_2_VS.
    EXPECT_EQ(collisionName, vsName.substr(0, vsName.size() - 3) + "_2_VS");
    EXPECT_EQ(pass->getVertexProgramName(), collisionName);
    EXPECT_EQ(target->getProgramSet()->getGpuVertexProgram()->getSource(), vsSource);
    // The program that held the name first keeps its source; the manager must not overwrite what
    // it did not create.
    EXPECT_EQ(other->getSource(), "uniform vec4 gOther;\nvoid main() {}\n");
    EXPECT_EQ(log.containing("program '" + vsName + "' exists with a different source").size(), 1u);

    // The same source again finds its own program under the second name.
    Pass* second = createPass();
    // This target meets the foreign program under the first name again and has to go on to the
    // second name, where the source matches.
    auto again = targetWithUniform("gValue");
    programManager().acquirePrograms(second, again.get());
    EXPECT_EQ(second->getVertexProgramName(), collisionName);
    // One, not two: both passes share the program under the second name, and the program made
    // directly through the engine is not counted.
    EXPECT_EQ(generator().getVertexShaderCount(), 1u);
}

TEST_F(ProgramManagerTest, WhatStandsUnderACacheFileNameIsReadOnlyWhenItIsARegularFileInside)
{
    const std::filesystem::path folder = scratchFolder("cache");
    const std::filesystem::path outside = scratchFolder("outside") / "victim.glsl";
    generator().setShaderCachePath(folder.string() + "/");
    Pass* pass = createPass();
    const auto [vsName, vsSource] = probeVertexProgram(pass);
    const std::filesystem::path file = folder / (vsName + ".glsl");

    // One kind of entry at the cache file's path: plant puts it there, and logged is the text
    // expected right after the quoted path in the message. The callbacks capture the paths and the
    // source by reference, so they may run only while those locals exist.
    struct Case
    {
        const char* what;
        std::function<void()> plant;
        const char* logged;
    } cases[] = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         "is not a regular file (a device, pipe or socket)"},
        {"a link to an endless device", [&] { std::filesystem::create_symlink("/dev/zero", file); },
         "leads outside"},
        {"a link out of the folder, to the source itself",
         [&]
         {
             // The link's target holds exactly the right source, so a check of the content alone
             // would accept it. The location has to decide.
             std::ofstream(outside, std::ios::binary) << vsSource;
             std::filesystem::create_symlink(outside, file);
         },
         "leads outside"},
        {"a huge file",
         [&]
         {
             std::ofstream(file).close();
             // Sets the length to 2^30 bytes, or 1 GiB, without writing that much data.
             std::filesystem::resize_file(file, std::uintmax_t(1) << 30);
         },
         "is larger than the"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The probe or the previous round has left a file here, and neither a pipe nor a link can
        // be created under a name that exists. For a link, remove takes away the link and not its
        // target.
        std::filesystem::remove(file);
        // An ASSERT inside a callback returns from the callback only, so the round would go on
        // after a failed mkfifo.
        c.plant();
        VantleTest::LogRecorder log;
        auto target = targetWithUniform("gValue");
        // A read that blocks on the pipe ends the test program instead of hanging it.
        ::alarm(60);
        programManager().acquirePrograms(pass, target.get());
        ::alarm(0);

        EXPECT_EQ(target->getProgramSet()->getGpuVertexProgram()->getSource(), vsSource);
        EXPECT_EQ(log.containing(String("ProgramManager: the shader cache: '") + file.string() +
                                 "' " + c.logged)
                      .size(),
                  1u);
        // The name is replaced by the cache's own regular file; a link's target is untouched.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
        // The check above uses symlink_status, which does not follow links, so a link left in
        // place would fail it even if it led to a regular file.
        EXPECT_EQ(readFile(file), vsSource);
        programManager().releasePrograms(pass, target.get());
    }
    EXPECT_EQ(readFile(outside), vsSource);
    // Refusing to read an entry is not a failure to write: each time the file could be replaced,
    // so nothing is recorded here.
    EXPECT_TRUE(programManager().getShaderCacheFailures().empty());
}

TEST_F(ProgramManagerTest, ProgramsAreReadFromTheCacheFileNotFromAFileOfTheSameNameElsewhere)
{
    // A relative cache folder names a path that other locations could hold as well.
    const std::filesystem::path root = scratchFolder("work");
    // Restores the working directory in its destructor, so it is restored as well when the test
    // ends early. It has to be declared before the directory is changed, because previous is read
    // at construction.
    struct WorkingFolder
    {
        std::filesystem::path previous = std::filesystem::current_path();
        ~WorkingFolder() { std::filesystem::current_path(previous); }
    } restore;
    std::filesystem::current_path(root);
    Pass* pass = createPass();
    // Runs before a cache path is set here, so the name is known and the file can be planted
    // before the cache is used.
    const auto [vsName, vsSource] = probeVertexProgram(pass);
    const String planted = "uniform vec4 gPlanted;\nvoid main() {}\n";
    std::filesystem::create_directories(root / "cache");
    std::filesystem::create_directories(root / "materials" / "cache");
    // Relative to the materials folder, this file is also called cache/<name>.glsl. Looking that
    // name up through the resource locations would find it instead of the cache's own file.
    std::ofstream(root / "materials" / "cache" / (vsName + ".glsl"), std::ios::binary) << planted;
    ResourceGroupManager::getSingleton().addResourceLocation((root / "materials").string(),
                                                             "FileSystem");

    generator().setShaderCachePath("cache");
    auto target = targetWithUniform("gValue");
    programManager().acquirePrograms(pass, target.get());
    const GpuProgramPtr& program = target->getProgramSet()->getGpuVertexProgram();
    EXPECT_EQ(program->getSource(), vsSource);
    // The cache path was given without a slash, and the source file is named relative to the
    // working directory as it was given.
    EXPECT_EQ(program->getSourceFile(), "cache/" + vsName + ".glsl");
    programManager().releasePrograms(pass, target.get());
    ResourceGroupManager::getSingleton().removeResourceLocation((root / "materials").string());
}

TEST_F(ProgramManagerTest, ACachePathIsAFolderWhateverItsSpellingAndIsCreatedWhenMissing)
{
    const std::filesystem::path parent = scratchFolder("parent");
    Pass* pass = createPass();
    const auto [vsName, vsSource] = probeVertexProgram(pass);
    // None of these folders exists yet, and the second also lacks its parent. The first has no
    // separator at its end, the third has two.
    for (const std::filesystem::path& folder :
         {parent / "plain", parent / "missing" / "nested", parent / "slashes//"})
    {
        SCOPED_TRACE(folder.string());
        generator().setShaderCachePath(folder.string());
        auto target = targetWithUniform("gValue");
        programManager().acquirePrograms(pass, target.get());
        EXPECT_EQ(readFile(folder / (vsName + ".glsl")), vsSource);
        programManager().releasePrograms(pass, target.get());
    }
    // Joining path and name without a separator would turn "plain" and "123_VS.glsl" into a file
    // plain123_VS.glsl next to the folder. Only directories may therefore stand in the parent.
    for (const auto& entry : std::filesystem::directory_iterator(parent))
        EXPECT_TRUE(entry.is_directory()) << entry.path() << " was written beside the folders";
    EXPECT_TRUE(programManager().getShaderCacheFailures().empty());
}

TEST_F(ProgramManagerTest, AnUnwritableCacheIsAWarningAndTheProgramsLiveInMemory)
{
    const std::filesystem::path folder = scratchFolder("cache");
    // A folder cannot be created beneath a regular file, whatever rights the user has, so this
    // case works for the superuser too.
    std::ofstream(folder / "a-file") << "not a folder";
    std::filesystem::create_directories(folder / "read-only");
    std::filesystem::permissions(folder / "read-only", std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_exec);
    // A cache path that cannot be used and the beginning of the reason reported for it. Only the
    // beginning is compared, as the rest depends on the system or on the file being written.
    struct Case
    {
        std::filesystem::path cache;
        String reason;
    };
    std::vector<Case> cases = {
        {folder / "a-file" / "cache",
         "cannot create the cache folder '" + (folder / "a-file" / "cache").string() + "': "},
    };
    // Permissions bind everyone but the superuser.
    if (::geteuid() != 0)
        cases.push_back(
            {folder / "read-only", "cannot write '" + (folder / "read-only").string() + "/"});

    Pass* pass = createPass();
    const auto [vsName, vsSource] = probeVertexProgram(pass);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cache.string());
        // The list grows with each failure, so without clearing it the second case would find four
        // entries instead of two.
        programManager().clearShaderCacheFailures();
        generator().setShaderCachePath(c.cache.string());
        VantleTest::LogRecorder log;
        auto target = targetWithUniform("gValue");
        programManager().acquirePrograms(pass, target.get());

        EXPECT_EQ(pass->getVertexProgramName(), vsName);
        const GpuProgramPtr& program = target->getProgramSet()->getGpuVertexProgram();
        EXPECT_EQ(program->getSource(), vsSource);
        EXPECT_EQ(program->getSourceFile(), "") << "a file that was never written is named";
        EXPECT_FALSE(program->hasCompileError());

        const StringVector& failures = programManager().getShaderCacheFailures();
        ASSERT_EQ(failures.size(), 2u) << "one for each program";
        // With start position 0, rfind can match only at the very beginning, so this asks whether
        // the failure starts with the reason.
        EXPECT_EQ(failures[0].rfind(c.reason, 0), 0u) << failures[0];
        const String warning = "ProgramManager: the shader cache is not written, program '" +
                               vsName + "' keeps its source in memory: " + c.reason;
        // Collects the levels of the warnings in the order they were logged, leaving other
        // messages out. Each case expects LML_CRITICAL first, so whatever marks the first failure
        // has to start afresh for each case.
        std::vector<LogMessageLevel> levels;
        for (const auto& [message, level] : log.messages)
            if (message.find("the shader cache is not written") != String::npos)
                levels.push_back(level);
        EXPECT_EQ(log.containing(warning).size(), 1u);
        // The first failure reaches the console, the second only the log.
        EXPECT_EQ(levels, (std::vector<LogMessageLevel>{LML_CRITICAL, LML_NORMAL}));
        programManager().releasePrograms(pass, target.get());
    }
    std::filesystem::permissions(folder / "read-only", std::filesystem::perms::owner_all);
}

TEST_F(ProgramManagerTest, CompileErrorFailsAndLeavesNoProgramBehind)
{
    Pass* pass = createPass();
    auto probe = targetWithUniform("gValue");
    programManager().acquirePrograms(pass, probe.get());
    const String vsName = pass->getVertexProgramName();
    programManager().releasePrograms(pass, probe.get());

    // The error is injected by program name, which is why a probe has to find the name first. The
    // next target generates the same source, gets the same name and so meets the error.
    renderSystem().injectCompileError(vsName, "injected error");
    auto target = targetWithUniform("gValue");
    expectAcquireFailure(pass, target.get(), "Could not create gpu programs from render state ");
    // The pass had no programs before this attempt, and the failed one must not leave a
    // half-finished binding on it.
    EXPECT_FALSE(pass->hasVertexProgram());
    EXPECT_EQ(generator().getVertexShaderCount(), 0u);
    EXPECT_FALSE(engineManager().resourceExists(vsName)) << "a broken program stayed";

    // Once the source compiles again, the same request succeeds instead of finding the broken
    // program by name.
    renderSystem().clearInjectedCompileErrors();
    auto again = targetWithUniform("gValue");
    programManager().acquirePrograms(pass, again.get());
    EXPECT_EQ(pass->getVertexProgramName(), vsName);
    programManager().releasePrograms(pass, again.get());
}

TEST_F(ProgramManagerTest, ProcessorsRunAroundCreationAndCanRefuseIt)
{
    Pass* pass = createPass();
    auto target = targetWithUniform("gValue");
    programManager().acquirePrograms(pass, target.get());
    // Once for an acquisition, not once for each of the two programs it creates.
    EXPECT_EQ(mProcessor->preCreateCount, 1);
    EXPECT_EQ(mProcessor->postCreateCount, 1);
    programManager().releasePrograms(pass, target.get());

    // Refuses without a reason, so the message ends with the blank after "state". The later
    // refusal with a reason puts the pass and the text in parentheses after that blank.
    mProcessor->preCreateResult = false;
    auto refused = targetWithUniform("gValue");
    expectAcquireFailure(pass, refused.get(), "Could not create gpu programs from render state ");
    EXPECT_EQ(mProcessor->postCreateCount, 1);
    // The first target was released, so the engine holds no program at this point and one created
    // before the refusal would be counted.
    EXPECT_EQ(engineManager().getNumResources(), 0u) << "a program was created before refusal";

    // A reason the processor gives follows, with the pass.
    mProcessor->refusal = "too many outputs";
    auto explained = targetWithUniform("gValue");
    expectAcquireFailure(pass, explained.get(),
                         "Could not create gpu programs from render state (pass 0: too many "
                         "outputs)");
}

TEST_F(ProgramManagerTest, FailingStageKeepsThePassPrograms)
{
    Pass* pass = createPass();
    auto good = targetWithUniform("gValue");
    programManager().acquirePrograms(pass, good.get());
    const String vsName = pass->getVertexProgramName();

    auto broken = targetWithUniform("gValue");
    // targetWithUniform adds a single stage, so entry 0 is that stage and the cast holds.
    static_cast<TestStage*>(broken->getTemplateSubRenderStateList()[0])->failingStep =
        FailingStep::Invocations;
    expectAcquireFailure(pass, broken.get(), "Could not apply render state ");
    // The stage fails while the CPU programs are being built, before new programs are bound, so
    // the pass goes on with those of the good target.
    EXPECT_EQ(pass->getVertexProgramName(), vsName);
    // A reason the stage gives follows, with the pass and the stage.
    auto explained = targetWithUniform("gValue");
    auto* stage = static_cast<TestStage*>(explained->getTemplateSubRenderStateList()[0]);
    stage->failingStep = FailingStep::Invocations;
    stage->refusal = "no room";
    expectAcquireFailure(pass, explained.get(),
                         "Could not apply render state (pass 0: stage 'T_Uniform': no room)");
    EXPECT_NE(broken->getProgramSet(), nullptr) << "the program set stays as far as built";
    programManager().releasePrograms(pass, good.get());
}

TEST_F(ProgramManagerTest, MissingProcessorForTheLanguageThrows)
{
    // This object was never registered. Removal goes by the target language, so it takes out the
    // processor that serves "glsl" although that is a different object.
    GLSLProgramProcessor stand;
    programManager().removeProgramProcessor(&stand); // unregisters the default "glsl" one

    Pass* pass = createPass();
    auto target = targetWithUniform("gValue");
    // Written out here because expectAcquireFailure catches another exception type. The missing
    // processor is reported from createGpuPrograms and reaches the caller under its own type.
    try
    {
        programManager().acquirePrograms(pass, target.get());
        FAIL() << "no exception";
    }
    catch (const ItemIdentityException& e)
    {
        EXPECT_EQ(e.getNumber(), 4);
        EXPECT_EQ(e.getSource(), "ProgramManager::createGpuPrograms");
        EXPECT_EQ(e.getDescription(), "Could not find processor for language 'glsl");
        EXPECT_EQ(e.getFile(), kManagerFile);
    }
}

TEST_F(ProgramManagerTest, ProcessorRegistryRefusesASecondProcessorOfALanguage)
{
    // The base fixture already has a processor for "cg", so adding this one has to fail.
    CGProgramProcessor second;
    try
    {
        programManager().addProgramProcessor(&second);
        FAIL() << "no exception";
    }
    catch (const ItemIdentityException& e)
    {
        EXPECT_EQ(e.getNumber(), 4);
        EXPECT_EQ(e.getSource(), "ProgramManager::addProgramProcessor");
        EXPECT_EQ(e.getDescription(), "A processor for language 'cg' already exists.");
    }

    // Behaves like the CG processor but names a language that no processor is registered for.
    struct UnknownLanguageProcessor : CGProgramProcessor
    {
        const String& getTargetLanguage() const override
        {
            // Static because the function returns a reference, which has to stay valid after the
            // call.
            static const String language = "unknown";
            return language;
        }
    } unknown;
    programManager().removeProgramProcessor(&unknown); // nothing registered: nothing happens
    // The "cg" entry must have survived the removal above; if that had taken the wrong processor
    // out, this call would succeed.
    EXPECT_THROW(programManager().addProgramProcessor(&second), ItemIdentityException);
}

TEST_F(ProgramManagerTest, HlslProgramsTargetTheFirstSupportedProfile)
{
    // The no-GPU render system runs vs_2_0, vs_3_0, ps_2_0 and ps_3_0; the lists name the 3_0
    // profiles first.
    usePassThroughProcessor("hlsl");
    // The fixture's own processor serves only "glsl", so one for "hlsl" is put in place before the
    // generator switches.
    generator().setTargetLanguage("hlsl");

    Pass* pass = createPass();
    auto target = targetWithUniform("gValue");
    programManager().acquirePrograms(pass, target.get());

    ProgramSet* programSet = target->getProgramSet();
    EXPECT_EQ(programSet->getGpuVertexProgram()->getLanguage(), "hlsl");
    // The choice follows the order of the profile list: vs_3_0 comes before vs_2_0 and is
    // supported, so it is taken although both would run.
    EXPECT_EQ(programSet->getGpuVertexProgram()->getParameter("target"), "vs_3_0");
    EXPECT_EQ(programSet->getGpuFragmentProgram()->getParameter("target"), "ps_3_0");
    programManager().releasePrograms(pass, target.get());
}

TEST_F(ProgramManagerTest, Vs40DevicesMatchFragmentInputsToVertexOutputs)
{
    // Announces vs_4_0 support, the condition under which the manager adapts the fragment inputs
    // to the vertex outputs.
    renderSystem().addSupportedSyntax("vs_4_0");
    TestStageFactory* io = registerFactory("T_Interface", 650);
    auto target = std::make_unique<TargetRenderState>();
    auto* stage = static_cast<TestStage*>(generator().createSubRenderState(io->getType()));
    // Filled in by the callback during acquirePrograms and compared afterwards. They are captured
    // by reference, so they have to outlive the acquisition.
    ParameterPtr vsTexcoord, vsColour, psTexcoord, psSpecular;
    stage->contribution = [&](ProgramSet* programSet)
    {
        Function* vsMain = programSet->getCpuVertexProgram()->getEntryPointFunction();
        Function* psMain = programSet->getCpuFragmentProgram()->getEntryPointFunction();
        vsTexcoord =
            vsMain->resolveOutputParameter(Parameter::SEMANTIC_TEXTURE_COORDINATES, -1,
                                           Parameter::CONTENT_TEXTURE_COORDINATE0, GCT_FLOAT2);
        vsColour = vsMain->resolveOutputParameter(Parameter::SEMANTIC_COLOR, 0,
                                                  Parameter::CONTENT_COLOR_DIFFUSE, GCT_FLOAT4);
        // The fragment inputs are declared in another order than the vertex outputs, and this one
        // has no counterpart there, so reordering, filling in and removing are covered at once.
        psSpecular = psMain->resolveInputParameter(Parameter::SEMANTIC_COLOR, 1,
                                                   Parameter::CONTENT_COLOR_SPECULAR, GCT_FLOAT4);
        psTexcoord =
            psMain->resolveInputParameter(Parameter::SEMANTIC_TEXTURE_COORDINATES, 0,
                                          Parameter::CONTENT_TEXTURE_COORDINATE0, GCT_FLOAT2);
    };
    target->addSubRenderStateInstance(stage);

    Pass* pass = createPass();
    programManager().acquirePrograms(pass, target.get());

    Function* psMain = target->getProgramSet()->getCpuFragmentProgram()->getEntryPointFunction();
    // Vertex output order; a matching fragment input is kept, a missing one is the vertex output
    // itself, and the specular input no vertex output feeds is gone.
    EXPECT_EQ(psMain->getInputParameters(), (ShaderParameterList{psTexcoord, vsColour}));
    programManager().releasePrograms(pass, target.get());
}

using DefaultProcessorTest = VantleTest::GeneratorTest;

// Uses the base fixture, so no pass-through processor stands in for the regular ones and their own
// steps run for each language.
TEST_F(DefaultProcessorTest, AcquisitionCompletesWithTheDefaultProcessorOfEveryLanguage)
{
    TestStageFactory* transform = registerFactory("T_Transform", 650);
    for (const char* language : {"glsl", "cg", "hlsl"})
    {
        SCOPED_TRACE(language);
        generator().setTargetLanguage(language);

        TargetRenderState target;
        auto* stage =
            static_cast<TestStage*>(generator().createSubRenderState(transform->getType()));
        // Adds an automatic matrix parameter, so that each language's processor has a real uniform
        // to handle and bind.
        stage->contribution = [](ProgramSet* programSet)
        {
            programSet->getCpuVertexProgram()->resolveAutoParameterInt(
                GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX, 0);
        };
        target.addSubRenderStateInstance(stage);

        Pass* pass = createPass();
        ASSERT_NO_THROW(ProgramManager::getSingleton().acquirePrograms(pass, &target));
        EXPECT_EQ(pass->getVertexProgram()->getLanguage(), language);
        // An automatic parameter is found under a name without an index, unlike the "gValue0" of a
        // uniform added by name.
        UniformParameterPtr matrix =
            target.getProgramSet()->getCpuVertexProgram()->getParameterByName(
                "worldviewproj_matrix");
        ASSERT_TRUE(matrix);
        EXPECT_EQ(matrix->getBoundParameters(), pass->getVertexProgramParameters().get());
        // Released inside the loop, while the target and the language it was built for are still
        // in place; the next round switches the language.
        ProgramManager::getSingleton().releasePrograms(pass, &target);
    }
}
