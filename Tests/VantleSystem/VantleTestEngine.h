#pragma once
// The engine the generator's unit tests run in. GeneratorTest starts the engine on the no-GPU
// render system; GeneratorWithoutRenderSystemTest builds only the managers the generator talks
// to, with program factories for the languages a test chooses (including none). Both start the
// generator itself, with test factories that are unregistered and deleted after it is finalised.

#include "VantleTestStages.h"

#include "VeskShaderGenerator.h"
#include "VeskShaderProgramManager.h"
#include "VeskShaderProgramProcessor.h"

#include "VeskGpuProgramManager.h"
#include "VeskHighLevelGpuProgram.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskLogManager.h"
#include "VeskMaterial.h"
#include "VeskMaterialManager.h"
#include "VeskNullRenderSystem.h"
#include "VeskPass.h"
#include "VeskResourceGroupManager.h"
#include "VeskRoot.h"
#include "VeskScriptCompiler.h"
#include "VeskTechnique.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>

namespace VantleTest
{
/// Records every message of the default log while it lives.
struct LogRecorder : Vesk::LogListener
{
    LogRecorder() { Vesk::LogManager::getSingleton().getDefaultLog()->addListener(this); }
    ~LogRecorder() override
    {
        Vesk::LogManager::getSingleton().getDefaultLog()->removeListener(this);
    }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    void messageLogged(const Vesk::String& message, Vesk::LogMessageLevel level, bool,
                       const Vesk::String&, bool&) override
    {
        messages.emplace_back(message, level);
    }
    /// The messages that contain the text.
    std::vector<Vesk::String> containing(const Vesk::String& text) const
    {
        std::vector<Vesk::String> found;
        for (const auto& [message, level] : messages)
            if (message.find(text) != Vesk::String::npos)
                found.push_back(message);
        return found;
    }
    std::vector<std::pair<Vesk::String, Vesk::LogMessageLevel>> messages;
};

/// A program that "compiles" unless compile errors are injected; the uniforms its source
/// declares ("uniform <type> <name>;") become its float4 named constants.
class TestProgram : public Vesk::HighLevelGpuProgram
{
public:
    TestProgram(Vesk::ResourceManager* creator, const Vesk::String& name,
                Vesk::ResourceHandle handle, const Vesk::String& group, bool isManual,
                const bool* failCompile)
        : HighLevelGpuProgram(creator, name, handle, group, isManual), mFailCompile(failCompile)
    {
    }

protected:
    bool compileImpl(Vesk::String& log) override
    {
        if (*mFailCompile)
        {
            log = "injected compile error";
            return false;
        }
        return true;
    }
    void buildConstantDefinitions() override
    {
        std::istringstream lines(mSource);
        Vesk::String word;
        while (lines >> word)
        {
            if (word != "uniform")
                continue;
            Vesk::String type, name;
            lines >> type >> name;
            if (!name.empty() && name.back() == ';')
                name.pop_back();
            addConstantDefinition(name, Vesk::GCT_FLOAT4);
        }
    }

private:
    const bool* mFailCompile;
};

class TestProgramFactory : public Vesk::HighLevelGpuProgramFactory
{
public:
    TestProgramFactory(const Vesk::String& language, const bool* failCompile)
        : mLanguage(language), mFailCompile(failCompile)
    {
    }
    const Vesk::String& getLanguage() const override { return mLanguage; }
    Vesk::HighLevelGpuProgram* create(Vesk::ResourceManager* creator, const Vesk::String& name,
                                      Vesk::ResourceHandle handle, const Vesk::String& group,
                                      bool isManual) override
    {
        return new TestProgram(creator, name, handle, group, isManual, mFailCompile);
    }

private:
    Vesk::String mLanguage;
    const bool* mFailCompile;
};

/// Stands in for a language's processor so that program manager tests see only the manager's
/// own work: it records its calls and reports what the test asks for.
class PassThroughProcessor : public Vesk::Vantle::ProgramProcessor
{
public:
    explicit PassThroughProcessor(const Vesk::String& language) : mLanguage(language) {}
    const Vesk::String& getTargetLanguage() const override { return mLanguage; }
    bool preCreateGpuPrograms(Vesk::Vantle::ProgramSet*) override
    {
        ++preCreateCount;
        if (!preCreateResult)
            mRefusal = refusal;
        return preCreateResult;
    }
    bool postCreateGpuPrograms(Vesk::Vantle::ProgramSet*) override
    {
        ++postCreateCount;
        return true;
    }

    bool preCreateResult = true;
    /// The reason a refusal gives, if any.
    Vesk::String refusal;
    int preCreateCount = 0;
    int postCreateCount = 0;

private:
    Vesk::String mLanguage;
};

/// What every generator test needs, whichever engine it runs in.
class GeneratorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        startEngine();
        ASSERT_TRUE(Vesk::Vantle::ShaderGenerator::initialize());
        generator().setTargetLanguage("glsl");
    }

    void TearDown() override
    {
        Vesk::Vantle::ShaderGenerator::finalize();
        mFactories.clear();
        mProcessors.clear();
        mMaterial.reset();
        stopEngine();
        if (!mScratch.empty())
            std::filesystem::remove_all(mScratch);
    }

    virtual void startEngine() = 0;
    virtual void stopEngine() = 0;

    static Vesk::Vantle::ShaderGenerator& generator()
    {
        return Vesk::Vantle::ShaderGenerator::getSingleton();
    }

    /// Replaces the registered processor of a language with a pass-through one.
    PassThroughProcessor* usePassThroughProcessor(const Vesk::String& language)
    {
        mProcessors.push_back(std::make_unique<PassThroughProcessor>(language));
        Vesk::Vantle::ProgramManager& programManager = Vesk::Vantle::ProgramManager::getSingleton();
        programManager.removeProgramProcessor(mProcessors.back().get());
        programManager.addProgramProcessor(mProcessors.back().get());
        return mProcessors.back().get();
    }

    /// A factory registered with the generator for the test's lifetime.
    TestStageFactory* registerFactory(const Vesk::String& type, int order)
    {
        return static_cast<TestStageFactory*>(adoptFactory(new TestStageFactory(type, order)));
    }
    Vesk::Vantle::SubRenderStateFactory* adoptFactory(Vesk::Vantle::SubRenderStateFactory* factory)
    {
        mFactories.emplace_back(factory);
        generator().addSubRenderStateFactory(factory);
        return factory;
    }

    /// A new pass of the test material.
    Vesk::Pass* createPass()
    {
        if (!mMaterial)
            mMaterial = Vesk::MaterialManager::getSingleton().create(
                "VantleTestMaterial", Vesk::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
        return mMaterial->createTechnique()->createPass();
    }

    /// An empty folder removed after the test.
    std::filesystem::path scratchFolder(const Vesk::String& name)
    {
        if (mScratch.empty())
        {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            mScratch = std::filesystem::temp_directory_path() /
                       (Vesk::String("vantle_") + info->test_suite_name() + "_" + info->name());
            std::filesystem::remove_all(mScratch);
        }
        const std::filesystem::path folder = mScratch / name;
        std::filesystem::create_directories(folder);
        return folder;
    }

private:
    std::vector<std::unique_ptr<Vesk::Vantle::SubRenderStateFactory>> mFactories;
    std::vector<std::unique_ptr<PassThroughProcessor>> mProcessors;
    Vesk::MaterialPtr mMaterial;
    std::filesystem::path mScratch;
};

/// The engine on the no-GPU render system.
class GeneratorTest : public GeneratorFixture
{
protected:
    void startEngine() override
    {
        mRenderSystem = new Vesk::NullRenderSystem;
        mRoot = std::make_unique<Vesk::Root>(mRenderSystem);
        Vesk::LogManager::getSingleton().getDefaultLog()->setConsoleThreshold(0);
    }
    void stopEngine() override
    {
        mRoot.reset();
        mRenderSystem = nullptr;
    }

    Vesk::NullRenderSystem& renderSystem() { return *mRenderSystem; }

private:
    std::unique_ptr<Vesk::Root> mRoot;
    Vesk::NullRenderSystem* mRenderSystem = nullptr;
};

/// Only the managers the generator talks to, with program factories for chosen languages.
class GeneratorWithoutRenderSystemTest : public GeneratorFixture
{
protected:
    void startEngine() override
    {
        mLogManager = std::make_unique<Vesk::LogManager>();
        mLogManager->createLog("VantleTests.log", true)->setConsoleThreshold(0);
        mResourceGroups = std::make_unique<Vesk::ResourceGroupManager>();
        mGpuPrograms = std::make_unique<Vesk::GpuProgramManager>();
        mHighLevelPrograms = std::make_unique<Vesk::HighLevelGpuProgramManager>();
        mMaterials = std::make_unique<Vesk::MaterialManager>();
        mScripts = std::make_unique<Vesk::ScriptCompilerManager>();
        setEngineLanguages({"glsl", "cg", "hlsl"});
    }
    void stopEngine() override
    {
        mScripts.reset();
        mMaterials.reset();
        for (auto& factory : mProgramFactories)
            mHighLevelPrograms->removeFactory(factory.get());
        mHighLevelPrograms.reset();
        mProgramFactories.clear();
        mGpuPrograms.reset();
        mResourceGroups.reset();
        mLogManager.reset();
    }

    /// The languages the engine's program manager creates programs for.
    void setEngineLanguages(const std::vector<Vesk::String>& languages)
    {
        for (auto& factory : mProgramFactories)
            mHighLevelPrograms->removeFactory(factory.get());
        mProgramFactories.clear();
        for (const Vesk::String& language : languages)
        {
            mProgramFactories.push_back(
                std::make_unique<TestProgramFactory>(language, &mFailCompile));
            mHighLevelPrograms->addFactory(mProgramFactories.back().get());
        }
    }

    void injectCompileErrors(bool fail) { mFailCompile = fail; }

private:
    std::unique_ptr<Vesk::LogManager> mLogManager;
    std::unique_ptr<Vesk::ResourceGroupManager> mResourceGroups;
    std::unique_ptr<Vesk::GpuProgramManager> mGpuPrograms;
    std::unique_ptr<Vesk::HighLevelGpuProgramManager> mHighLevelPrograms;
    std::unique_ptr<Vesk::MaterialManager> mMaterials;
    std::unique_ptr<Vesk::ScriptCompilerManager> mScripts;
    std::vector<std::unique_ptr<TestProgramFactory>> mProgramFactories;
    bool mFailCompile = false;
};
} // namespace VantleTest
