// High-level GPU programs: factories, string parameters, loading and compile errors, named
// constants and parameter blocks, source files, reference counts and removal, and the pass's
// program references.

#include "EngineCoreTestSupport.h"

#include "VeskPass.h"
#include "VeskStringUtil.h"
#include "VeskTechnique.h"

namespace VeskTest
{
using GpuProgramTest = EngineCoreTest;

// The fixture has already registered a factory for "testlang", which is why the language is
// supported at once and adding the same factory again is refused.
TEST_F(GpuProgramTest, ProgramsComeFromTheFactoryOfTheirLanguage)
{
    EXPECT_TRUE(programs->isLanguageSupported("testlang"));
    EXPECT_FALSE(programs->isLanguageSupported("glsl"));
    EXPECT_THROW(programs->addFactory(&factory), ItemIdentityException);

    HighLevelGpuProgramPtr program =
        programs->createProgram("p_FS", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME,
                                "testlang", GPT_FRAGMENT_PROGRAM);
    // The cast proves that the factory made the object, not some generic fallback class.
    EXPECT_NE(dynamic_cast<TestLangProgram*>(program.get()), nullptr);
    EXPECT_EQ(program->getLanguage(), "testlang");
    EXPECT_EQ(program->getType(), GPT_FRAGMENT_PROGRAM);
    // Creation only registers the program. Compiling waits for a load.
    EXPECT_FALSE(program->isLoaded());
    // Both managers must return the same object, so a program can be looked up through either.
    // Naming a group restricts the search to it, hence the null for "OtherGroup".
    EXPECT_EQ(programs->getByName("p_FS"), program);
    EXPECT_EQ(gpuPrograms->getByName("p_FS"), program);
    EXPECT_EQ(programs->getByName("p_FS", "OtherGroup"), nullptr);

    // The message is compared in full, because it has to name both the program and the language
    // that was asked for.
    try
    {
        programs->createProgram("q", "General", "glsl", GPT_VERTEX_PROGRAM);
        FAIL() << "no exception";
    }
    catch (const InvalidParametersException& e)
    {
        EXPECT_EQ(e.getDescription(),
                  "Cannot create program 'q': no render system provides language 'glsl'");
    }
    // The name alone decides the clash: asking for a vertex program does not help when a fragment
    // program already has it.
    EXPECT_THROW(programs->createProgram("p_FS", "General", "testlang", GPT_VERTEX_PROGRAM),
                 ItemIdentityException);

    programs->removeFactory(&factory);
    EXPECT_FALSE(programs->isLanguageSupported("testlang"));
    EXPECT_TRUE(program->getParameter("entry_point") == "main"); // existing programs stay usable
    // Puts back the registration that the fixture set up and that this test found at its start.
    programs->addFactory(&factory);
}

// Parameters can be reached by name as strings and through typed getters, and both must see the
// same value. An unknown name is reported by a false return and reads as an empty string, never as
// an exception.
TEST_F(GpuProgramTest, StringParameters)
{
    HighLevelGpuProgramPtr program = makeProgram("params_VS", "");
    EXPECT_EQ(program->getParameter("entry_point"), "main");
    EXPECT_EQ(program->getParameter("attach"), "");
    // Each value contains its own parameter's name, so a setter that stored into the wrong field
    // would show up in the getters below.
    for (const char* name : {"entry_point", "target", "profiles", "attach"})
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(program->setParameter(name, String("value of ") + name));
        EXPECT_EQ(program->getParameter(name), String("value of ") + name);
    }
    EXPECT_EQ(program->getEntryPoint(), "value of entry_point");
    EXPECT_EQ(program->getTarget(), "value of target");
    EXPECT_EQ(program->getProfiles(), "value of profiles");
    EXPECT_EQ(program->getAttach(), "value of attach");
    EXPECT_FALSE(program->setParameter("optimisation", "on"));
    EXPECT_EQ(program->getParameter("optimisation"), "");
    // The order is part of the comparison, so a new parameter has to be added here at its place in
    // the list.
    EXPECT_EQ(program->getParameterNames(),
              (StringVector{"entry_point", "target", "profiles", "attach"}));

    EXPECT_TRUE(program->hasParameter("profiles"));
    EXPECT_FALSE(program->hasParameter("optimisation"));
    // The known name comes before the unknown one, and the list call gives no result, so its
    // effect has to be read back.
    program->setParameterList({{"entry_point", "vs_main"}, {"optimisation", "on"}});
    EXPECT_EQ(program->getEntryPoint(), "vs_main"); // an unknown name in the list is skipped
    EXPECT_FALSE(program->hasParameter("optimisation"));
}

// Follows the constants from the source text to the program's table, then to the shared default
// block, and at last to a block made for one user.
TEST_F(GpuProgramTest, LoadingDeclaresNamedConstantsAndDefaultParameters)
{
    HighLevelGpuProgramPtr program =
        makeProgram("lit_VS", "uniform float4x4 worldViewProj\nuniform float4 lightColour\n"
                              "uniform sampler2D diffuseMap\nuniform float shininess\n");
    program->load();
    // Compile failures do not throw, so the flag has to be checked before anything is read from
    // the table.
    ASSERT_FALSE(program->hasCompileError());
    ASSERT_TRUE(program->isLoaded());

    const GpuNamedConstants& constants = program->getConstantDefinitions();
    ASSERT_EQ(constants.map.size(), 4u);
    // Float constants are packed in declaration order: the matrix takes 0 to 15, the colour 16 to
    // 19 and the shininess 20, 21 floats in all. The sampler declared between them uses up no
    // float index.
    EXPECT_EQ(constants.map.at("worldViewProj").physicalIndex, 0u);
    EXPECT_EQ(constants.map.at("lightColour").physicalIndex, 16u);
    EXPECT_EQ(constants.map.at("shininess").physicalIndex, 20u);
    EXPECT_EQ(constants.map.at("diffuseMap").physicalIndex, 0u); // int buffer
    EXPECT_EQ(constants.floatBufferSize, 21u);
    EXPECT_EQ(constants.intBufferSize, 1u);

    GpuProgramParametersSharedPtr defaults = program->getDefaultParameters();
    // Asking twice gives the same block, so values set through one pointer are seen by everyone
    // who asks for the defaults.
    EXPECT_EQ(program->getDefaultParameters(), defaults);
    ASSERT_NE(defaults->_findNamedConstantDefinition("lightColour"), nullptr);
    EXPECT_EQ(defaults->_findNamedConstantDefinition("missing"), nullptr);
    // Every float constant has its entry in the float logical map, found by physical index.
    const auto& floatMap = defaults->getFloatLogicalBufferStruct()->map;
    // Three of the four uniforms are floats. The sampler must not appear in this map.
    ASSERT_EQ(floatMap.size(), 3u);
    EXPECT_EQ(floatMap.at(16).physicalIndex, 16u);
    EXPECT_EQ(floatMap.at(16).currentSize, 4u);

    // The defaults are filled before a block is created from them, since creation copies what they
    // hold at that time.
    defaults->setNamedAutoConstant("worldViewProj", GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);
    defaults->setNamedConstant("diffuseMap", 3);
    defaults->setNamedConstant("shininess", Real(12));

    // A created block takes the defaults' values and auto-constants but is its own copy.
    GpuProgramParametersSharedPtr params = program->createParameters();
    ASSERT_NE(params, defaults);
    EXPECT_EQ(params->getAutoConstantList().size(), 1u);
    EXPECT_EQ(params->getIntConstantList()[0], 3);
    EXPECT_EQ(params->getFloatConstantList()[20], 12.0f);
    // Writing 40 to the copy must leave 12 in the defaults. With shared storage, one user's change
    // would reach every other.
    params->setNamedConstant("shininess", Real(40));
    EXPECT_EQ(defaults->getFloatConstantList()[20], 12.0f);
}

// A broken shader is a state of the program and not an exception: load returns normally, and the
// caller has to ask for the error and its log.
TEST_F(GpuProgramTest, CompileErrorsAreReportedNotThrown)
{
    HighLevelGpuProgramPtr program =
        makeProgram("broken_FS", "uniform float4 colour\n#error 0:1: 'colour' : undeclared\n");
    EXPECT_NO_THROW(program->load());
    EXPECT_TRUE(program->hasCompileError());
    // The log is the text after the "#error" marker, without the marker.
    EXPECT_EQ(program->getCompileLog(), "0:1: 'colour' : undeclared");
    EXPECT_FALSE(program->isSupported());
    // The uniform precedes the error in the source, yet a failed compile leaves no constants
    // behind.
    EXPECT_TRUE(program->getConstantDefinitions().map.empty());

    // A load after fixing the source and resetting the error compiles again.
    program->setSource("uniform float4 colour\n");
    // The error flag is reset before the reload, so that the next compile starts without the
    // earlier failure.
    program->resetCompileError();
    program->reload();
    EXPECT_FALSE(program->hasCompileError());
    EXPECT_TRUE(program->isSupported());
    EXPECT_EQ(program->getConstantDefinitions().map.size(), 1u);
}

// Querying for a compile error is not a passive read: on a program that has a source but was never
// loaded, it triggers the load itself.
TEST_F(GpuProgramTest, CompileErrorQueryCompilesAProgramThatWasNeverLoaded)
{
    writeFile("lib/Broken.testlang", "#error missing semicolon\n");
    writeFile("lib/Fine.testlang", "uniform float x\n");
    groups->addResourceLocation((scratch / "lib").string(), "FileSystem");

    HighLevelGpuProgramPtr broken =
        programs->createProgram("Broken_VS", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME,
                                "testlang", GPT_VERTEX_PROGRAM);
    // No load call follows, so the error and its log can only come from the query on the next
    // line.
    broken->setSourceFile("Broken.testlang");
    EXPECT_TRUE(broken->hasCompileError());
    EXPECT_EQ(broken->getCompileLog(), "missing semicolon");

    HighLevelGpuProgramPtr fine =
        programs->createProgram("Fine_VS", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME,
                                "testlang", GPT_VERTEX_PROGRAM);
    fine->setSourceFile("Fine.testlang");
    EXPECT_FALSE(fine->hasCompileError());
    // The query leaves a program that compiles in the loaded state, with the file's text as its
    // source.
    EXPECT_TRUE(fine->isLoaded());
    EXPECT_EQ(fine->getSource(), "uniform float x\n");

    // Without source there is nothing to compile and nothing is loaded.
    HighLevelGpuProgramPtr empty =
        programs->createProgram("Empty_VS", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME,
                                "testlang", GPT_VERTEX_PROGRAM);
    // False here means that no error was found, not that the program compiled. Callers need
    // isLoaded to tell the two apart.
    EXPECT_FALSE(empty->hasCompileError());
    EXPECT_FALSE(empty->isLoaded());
}

// Each file declares a differently named uniform, so the constant found after loading tells which
// file was really read.
TEST_F(GpuProgramTest, SourceFilesAreFoundThroughTheResourceGroups)
{
    // The slash at the end lets a file name be appended directly to form a full path below.
    const String cache = (scratch / "cache").string() + "/";
    writeFile("cache/42_VS.testlang", "uniform float4 fromCache\n");
    writeFile("lib/Lib.testlang", "uniform float4 fromLib\n");
    // Written beside the two registered folders but inside neither of them.
    writeFile("secret.testlang", "uniform float4 secret\n");
    groups->addResourceLocation(cache, "FileSystem", "ShaderCache");
    groups->addResourceLocation((scratch / "lib").string(), "FileSystem", "Library");

    // A plain name is searched in the program's group, then in every group.
    HighLevelGpuProgramPtr lib = makeProgram("Lib_VS", "");
    lib->setSourceFile("Lib.testlang");
    lib->load();
    EXPECT_EQ(lib->getConstantDefinitions().map.count("fromLib"), 1u);

    // A path inside a registered location (the generator's cache folder) is read from there.
    HighLevelGpuProgramPtr cached = makeProgram("42_VS", "");
    cached->setSourceFile(cache + "42_VS.testlang");
    cached->load();
    EXPECT_EQ(cached->getConstantDefinitions().map.count("fromCache"), 1u);

    // A path outside every location is refused; a missing name is not found. Neither loads.
    HighLevelGpuProgramPtr outside = makeProgram("Outside_VS", "");
    // This file exists, so the failure comes from its location and not from its absence. That is
    // also why the exception type differs from the one for the missing file below.
    outside->setSourceFile((scratch / "secret.testlang").string());
    EXPECT_THROW(outside->load(), InvalidParametersException);
    EXPECT_FALSE(outside->isLoaded());
    HighLevelGpuProgramPtr missing = makeProgram("Missing_VS", "");
    missing->setSourceFile("Missing.testlang");
    EXPECT_THROW(missing->load(), FileNotFoundException);
    // After a failed lookup the program must not count as loaded, or later users would take it for
    // ready.
    EXPECT_FALSE(missing->isLoaded());
}

// The counts are exact, so one extra or forgotten shared pointer anywhere in the engine makes this
// fail.
TEST_F(GpuProgramTest, ReferenceCountsTellWhenOnlyTheCacheHoldsAProgram)
{
    // The generator keeps created programs in its own cache and releases one when the engine's
    // resource system and that cache are its only holders.
    makeProgram("shared_VS", "uniform float4x4 wvp\n")->load();
    // This pointer plays the part of the outside cache and accounts for the one added to the
    // resource system's own count. The pointer returned by makeProgram above was a temporary and
    // is already gone.
    GpuProgramPtr cacheEntry = programs->getByName("shared_VS");
    const long onlyCached = ResourceGroupManager::RESOURCE_SYSTEM_NUM_REFERENCE_COUNTS + 1;
    EXPECT_EQ(cacheEntry.use_count(), onlyCached);

    MaterialPtr material = materials->create("M", "General");
    Pass* first = material->createTechnique()->createPass();
    Pass* second = material->getTechnique(0)->createPass();
    // Each pass holds a reference of its own, even to the same program, so two passes raise the
    // count by two.
    first->setVertexProgram("shared_VS");
    second->setVertexProgram("shared_VS");
    EXPECT_EQ(cacheEntry.use_count(), onlyCached + 2);
    // An empty name clears the slot and must also give the reference back, otherwise the program
    // could never be seen as unused.
    first->setVertexProgram(StringUtil::BLANK);
    EXPECT_EQ(cacheEntry.use_count(), onlyCached + 1);
    second->setVertexProgram(StringUtil::BLANK);
    EXPECT_EQ(cacheEntry.use_count(), onlyCached);

    programs->remove("shared_VS");
    EXPECT_FALSE(programs->resourceExists("shared_VS"));
    // Removal drops all of the engine's references, and the local pointer alone keeps the object
    // alive. The program is unloaded all the same, so a holder may be left with an unloaded
    // object.
    EXPECT_EQ(cacheEntry.use_count(), 1);
    EXPECT_FALSE(cacheEntry->isLoaded());
}

// Shows when a pass keeps its parameter block and when it makes a new one, and that a slot has no
// block while it is empty.
TEST_F(GpuProgramTest, PassProgramReferencesAndTheirParameters)
{
    makeProgram("pass_VS", "uniform float4 tint\n")->load();
    makeProgram("other_VS", "uniform float4 other\n")->load();
    MaterialPtr material = materials->create("M", "General");
    Pass* pass = material->createTechnique()->createPass();
    EXPECT_FALSE(pass->hasVertexProgram());
    EXPECT_EQ(pass->getVertexProgramParameters(), nullptr);

    // The error has to name the missing program and the pass's index, and give the public setter
    // as its source.
    try
    {
        pass->setVertexProgram("nowhere_VS");
        FAIL() << "no exception";
    }
    catch (const ItemIdentityException& e)
    {
        EXPECT_EQ(e.getDescription(), "Unable to locate GPU program 'nowhere_VS' for pass 0");
        EXPECT_EQ(e.getSource(), "Pass::setVertexProgram");
    }
    // A failed assignment leaves the slot as it was, here empty.
    EXPECT_FALSE(pass->hasVertexProgram());

    pass->setVertexProgram("pass_VS");
    ASSERT_TRUE(pass->hasVertexProgram());
    EXPECT_FALSE(pass->hasFragmentProgram());
    EXPECT_FALSE(pass->hasGeometryProgram());
    EXPECT_EQ(pass->getVertexProgram(), programs->getByName("pass_VS"));
    EXPECT_EQ(pass->getVertexProgramName(), "pass_VS");
    GpuProgramParametersSharedPtr params = pass->getVertexProgramParameters();
    ASSERT_NE(params, nullptr);
    EXPECT_NE(params->_findNamedConstantDefinition("tint"), nullptr);

    // With false, setting the same program again keeps the block, so values set earlier survive.
    // With true, the block is replaced even though the program is unchanged.
    pass->setVertexProgram("pass_VS", false);
    EXPECT_EQ(pass->getVertexProgramParameters(), params);
    pass->setVertexProgram("pass_VS", true);
    EXPECT_NE(pass->getVertexProgramParameters(), params);
    pass->setVertexProgram("other_VS", false); // another program never keeps a foreign block
    EXPECT_NE(pass->getVertexProgramParameters()->_findNamedConstantDefinition("other"), nullptr);

    pass->setFragmentProgram("pass_VS");
    EXPECT_TRUE(pass->hasFragmentProgram());
    pass->setVertexProgram("");
    EXPECT_FALSE(pass->hasVertexProgram());
    EXPECT_EQ(pass->getVertexProgramParameters(), nullptr);
    EXPECT_EQ(pass->getVertexProgramName(), "");
    // The old block is still alive through the local pointer, but an empty slot accepts no block,
    // whichever one is offered.
    EXPECT_THROW(pass->setVertexProgramParameters(params), InvalidStateException);
}

// The three program slots of a pass behave alike: set by name, named, given a parameter block,
// and refuse a block while empty (the error names the slot's own setter).
TEST_F(GpuProgramTest, EveryProgramSlotOfAPassIsSetNamedAndGivenParameters)
{
    // Holds the member functions of one slot as pointers, so the same steps run for vertex,
    // fragment and geometry programs. The text is the source expected in the error when parameters
    // are given to an empty slot.
    struct Slot
    {
        void (Pass::*set)(const String&, bool);
        const GpuProgramPtr& (Pass::*program)() const;
        const String& (Pass::*name)() const;
        GpuProgramParametersSharedPtr (Pass::*params)() const;
        void (Pass::*setParams)(const GpuProgramParametersSharedPtr&);
        const char* paramsSource;
    };
    // Each row must stay within one slot: a getter from another kind would read a slot that the
    // row never fills.
    const Slot slots[] = {
        {&Pass::setVertexProgram, &Pass::getVertexProgram, &Pass::getVertexProgramName,
         &Pass::getVertexProgramParameters, &Pass::setVertexProgramParameters,
         "Pass::setVertexProgramParameters"},
        {&Pass::setFragmentProgram, &Pass::getFragmentProgram, &Pass::getFragmentProgramName,
         &Pass::getFragmentProgramParameters, &Pass::setFragmentProgramParameters,
         "Pass::setFragmentProgramParameters"},
        {&Pass::setGeometryProgram, &Pass::getGeometryProgram, &Pass::getGeometryProgramName,
         &Pass::getGeometryProgramParameters, &Pass::setGeometryProgramParameters,
         "Pass::setGeometryProgramParameters"},
    };
    makeProgram("slot_program", "uniform float4 tint\n")->load();
    MaterialPtr material = materials->create("Slots", "General");
    for (const Slot& slot : slots)
    {
        SCOPED_TRACE(slot.paramsSource);
        // Every round gets a fresh technique and pass, so isProgrammable depends on the slot under
        // test alone.
        Pass* pass = material->createTechnique()->createPass();
        EXPECT_FALSE(pass->isProgrammable());
        try
        {
            (pass->*slot.setParams)(std::make_shared<GpuProgramParameters>());
            FAIL() << "no exception";
        }
        catch (const InvalidStateException& e)
        {
            EXPECT_EQ(e.getSource(), slot.paramsSource);
        }

        (pass->*slot.set)("slot_program", true);
        EXPECT_TRUE(pass->isProgrammable());
        EXPECT_EQ((pass->*slot.name)(), "slot_program");
        EXPECT_EQ((pass->*slot.program)(), programs->getByName("slot_program"));
        // This block was not created by the program. The pass takes it and hands back the same
        // pointer, not a copy.
        auto replacement = std::make_shared<GpuProgramParameters>();
        (pass->*slot.setParams)(replacement);
        EXPECT_EQ((pass->*slot.params)(), replacement);

        (pass->*slot.set)("", true);
        // With its only program cleared, the pass is no longer programmable.
        EXPECT_FALSE(pass->isProgrammable());
        EXPECT_EQ((pass->*slot.name)(), "");
    }
}
} // namespace VeskTest
