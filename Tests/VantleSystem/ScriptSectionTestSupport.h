#pragma once
// Material scripts with vantle_system sections, compiled into the generator's engine, and a
// small application factory with a script form of its own: "test_stage N" makes a TestStage of
// setting N and is written back the same way.

#include "EntryTestSupport.h"

#include "VeskShaderMaterialSerializerListener.h"

#include "VeskMaterialSerializer.h"
#include "VeskScriptCompiler.h"

namespace VantleTest
{
/// Type "Test_Scripted" orders after every factory of the library.
class ScriptedTestFactory : public TestStageFactory
{
public:
    ScriptedTestFactory() : TestStageFactory("Test_Scripted", 450) {}

    Vesk::Vantle::SubRenderState*
    createInstance(Vesk::ScriptCompiler*, Vesk::PropertyAbstractNode* prop, Vesk::Pass*) override
    {
        int setting = 0;
        if (prop->name() != "test_stage" || prop->values().size() != 1 ||
            !Vesk::ScriptTranslator::getInt(prop->values().front(), &setting))
            return nullptr;
        auto* stage = static_cast<TestStage*>(SubRenderStateFactory::createInstance());
        stage->setting = setting;
        return stage;
    }
    void writeInstance(Vesk::MaterialSerializer* ser, Vesk::Vantle::SubRenderState* stage,
                       Vesk::Pass*, Vesk::Pass*) override
    {
        ser->writeValue("\n\t\t\t\ttest_stage " +
                        std::to_string(static_cast<TestStage*>(stage)->setting));
    }
    using SubRenderStateFactory::createInstance;
};

class ScriptSectionTest : public EntryTest
{
protected:
    void SetUp() override
    {
        EntryTest::SetUp();
        if (HasFatalFailure())
            return;
        mScripted = static_cast<ScriptedTestFactory*>(adoptFactory(new ScriptedTestFactory));
    }

    /// Compiles the script; the errors it reported are in errors().
    void compile(const Vesk::String& text, const Vesk::String& source = "section.material")
    {
        Vesk::ScriptCompilerManager::getSingleton().parseScript(
            text, source, Vesk::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    }
    static const Vesk::ScriptCompiler::ErrorList& errors()
    {
        return Vesk::ScriptCompilerManager::getSingleton().getCompiler().getErrors();
    }

    /// A material of one technique of the default scheme and one pass per body; each body is
    /// the text inside its pass block.
    static Vesk::String materialScript(const Vesk::String& name,
                                       const std::vector<Vesk::String>& passBodies)
    {
        Vesk::String text = "material " + name + "\n{\n  technique\n  {\n";
        for (const Vesk::String& body : passBodies)
            text += "    pass\n    {\n" + body + "    }\n";
        return text + "  }\n}\n";
    }

    /// The template types of a pass's custom render state in the scheme, or "(none)" when the
    /// material has no technique entry there.
    static std::vector<Vesk::String> templateTypes(const Vesk::String& materialName,
                                                   unsigned short passIndex = 0,
                                                   const Vesk::String& scheme = kDstScheme)
    {
        const Vesk::Vantle::RenderState* renderState =
            customRenderState(materialName, passIndex, scheme);
        if (!renderState)
            return {"(none)"};
        std::vector<Vesk::String> types;
        for (const Vesk::Vantle::SubRenderState* stage :
             renderState->getTemplateSubRenderStateList())
            types.push_back(stage->getType());
        return types;
    }

    static Vesk::Vantle::RenderState* customRenderState(const Vesk::String& materialName,
                                                        unsigned short passIndex = 0,
                                                        const Vesk::String& scheme = kDstScheme)
    {
        if (!generator().getSchemeEntry(scheme))
            return nullptr;
        return generator().getRenderState(scheme, materialName, passIndex);
    }

    /// The materials exported with the generator's listener.
    static Vesk::String exportWithListener(const std::vector<Vesk::String>& names)
    {
        Vesk::MaterialSerializer serializer;
        serializer.addListener(generator().getMaterialSerializerListener());
        for (const Vesk::String& name : names)
            serializer.queueForExport(Vesk::MaterialManager::getSingleton().getByName(name));
        return serializer.getQueuedAsString();
    }

    ScriptedTestFactory* mScripted = nullptr;
};
} // namespace VantleTest
