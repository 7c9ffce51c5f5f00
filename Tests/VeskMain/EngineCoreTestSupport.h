#pragma once
// Shared setup of the resource, material and program tests: the engine core's managers without
// a render system, a tiny "testlang" program factory, and a scratch folder for files.
//
// A "testlang" program declares one named constant per line of the form
//     uniform TYPE NAME
// with TYPE one of float, float2, float3, float4, float4x4, int, sampler2D; a source line
// "#error TEXT" makes it fail to compile with TEXT as the compiler's log.

#include "VeskControllerManager.h"
#include "VeskException.h"
#include "VeskGpuProgramManager.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskLogManager.h"
#include "VeskMaterialManager.h"
#include "VeskResourceGroupManager.h"
#include "VeskTextureManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace VeskTest
{
using namespace Vesk;

class TestLangProgram : public HighLevelGpuProgram
{
public:
    using HighLevelGpuProgram::HighLevelGpuProgram;
    int compileCount = 0;

protected:
    bool compileImpl(String& log) override
    {
        ++compileCount;
        std::istringstream lines(mSource);
        String line;
        while (std::getline(lines, line))
            if (line.rfind("#error ", 0) == 0)
            {
                log = line.substr(7);
                return false;
            }
        return true;
    }

    void buildConstantDefinitions() override
    {
        static const std::map<String, GpuConstantType> types = {
            {"float", GCT_FLOAT1},       {"float2", GCT_FLOAT2},       {"float3", GCT_FLOAT3},
            {"float4", GCT_FLOAT4},      {"float4x4", GCT_MATRIX_4X4}, {"int", GCT_INT1},
            {"sampler2D", GCT_SAMPLER2D}};
        std::istringstream lines(mSource);
        String keyword, type, name;
        String line;
        while (std::getline(lines, line))
        {
            std::istringstream words(line);
            if (words >> keyword >> type >> name && keyword == "uniform" && types.count(type))
                addConstantDefinition(name, types.at(type));
        }
    }
};

class TestLangFactory : public HighLevelGpuProgramFactory
{
public:
    const String& getLanguage() const override
    {
        static const String language = "testlang";
        return language;
    }
    HighLevelGpuProgram* create(ResourceManager* creator, const String& name, ResourceHandle handle,
                                const String& group, bool isManual) override
    {
        return new TestLangProgram(creator, name, handle, group, isManual);
    }
};

/// The managers in the order the engine creates them, destroyed in reverse.
class EngineCoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        log = std::make_unique<LogManager>();
        log->createLog("EngineCoreTest.log", true)->setConsoleThreshold(0);
        groups = std::make_unique<ResourceGroupManager>();
        clock = std::make_unique<ControllerManager>();
        materials = std::make_unique<MaterialManager>();
        textures = std::make_unique<TextureManager>();
        gpuPrograms = std::make_unique<GpuProgramManager>();
        programs = std::make_unique<HighLevelGpuProgramManager>();
        programs->addFactory(&factory);

        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        scratch = std::filesystem::temp_directory_path() /
                  ("vesk_core_" + String(info->test_suite_name()) + "_" + info->name());
        std::filesystem::remove_all(scratch);
        std::filesystem::create_directories(scratch);
    }

    void TearDown() override
    {
        programs.reset();
        gpuPrograms.reset();
        textures.reset();
        materials.reset();
        clock.reset();
        groups.reset();
        log.reset();
        std::filesystem::remove_all(scratch);
    }

    /// Writes a file below the scratch folder and returns its full path.
    String writeFile(const String& relativeName, const String& content)
    {
        std::filesystem::path path = scratch / relativeName;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << content;
        return path.string();
    }

    HighLevelGpuProgramPtr makeProgram(const String& name, const String& source,
                                       GpuProgramType type = GPT_VERTEX_PROGRAM)
    {
        HighLevelGpuProgramPtr program = programs->createProgram(
            name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, "testlang", type);
        program->setSource(source);
        return program;
    }

    TestLangFactory factory;
    std::filesystem::path scratch;
    std::unique_ptr<LogManager> log;
    std::unique_ptr<ResourceGroupManager> groups;
    std::unique_ptr<ControllerManager> clock;
    std::unique_ptr<MaterialManager> materials;
    std::unique_ptr<TextureManager> textures;
    std::unique_ptr<GpuProgramManager> gpuPrograms;
    std::unique_ptr<HighLevelGpuProgramManager> programs;
};
} // namespace VeskTest
