#pragma once
// The generator's hooks into the engine: the objects the engine calls back through. The
// scene-manager listener makes the calling scene manager the active one and validates the scheme
// of the viewport about to be drawn; the render-object listener hands each rendered object to its
// generated pass; the material-manager listener answers a material drawn in a scheme it has no
// technique of; the translator manager answers the script compiler with the generator's
// translators. Each forwards to the generator that owns it.

#include "VeskShaderGenerator.h"

#include "VeskMaterialManager.h"
#include "VeskSceneManager.h"
#include "VeskScriptTranslator.h"

namespace Vesk::Vantle
{
class ShaderGenerator::SGRenderObjectListener : public RenderObjectListener,
                                                public GeneralAllocatedObject
{
public:
    explicit SGRenderObjectListener(ShaderGenerator* owner) : mOwner(owner) {}
    void notifyRenderSingleObject(Renderable* rend, const Pass* pass,
                                  const AutoParamDataSource* source, const LightList* pLightList,
                                  bool suppressRenderStateChanges) override;

private:
    ShaderGenerator* mOwner;
};

class ShaderGenerator::SGSceneManagerListener : public SceneManager::Listener,
                                                public GeneralAllocatedObject
{
public:
    explicit SGSceneManagerListener(ShaderGenerator* owner) : mOwner(owner) {}
    void preFindVisibleObjects(SceneManager* source, SceneManager::IlluminationRenderStage irs,
                               Viewport* v) override;
    void postFindVisibleObjects(SceneManager*, SceneManager::IlluminationRenderStage,
                                Viewport*) override
    {
    }
    void shadowTexturesUpdated(size_t) override {}
    void shadowTextureCasterPreViewProj(Light*, Camera*, size_t) override {}
    void shadowTextureReceiverPreViewProj(Light*, Frustum*) override {}
    /// A scene manager destroyed while hooked (with the Root, say) is forgotten.
    void sceneManagerDestroyed(SceneManager* source) override;

private:
    ShaderGenerator* mOwner;
};

class ShaderGenerator::SGMaterialManagerListener : public MaterialManager::Listener,
                                                   public GeneralAllocatedObject
{
public:
    explicit SGMaterialManagerListener(ShaderGenerator* owner) : mOwner(owner) {}
    Technique* handleSchemeNotFound(const String& schemeName, const Material& material,
                                    const Renderable*) override
    {
        return mOwner->handleSchemeNotFound(schemeName, material);
    }

private:
    ShaderGenerator* mOwner;
};

/// Answers the engine's script compiler with the generator's translators.
class ShaderGenerator::SGScriptTranslatorManager : public ScriptTranslatorManager,
                                                   public GeneralAllocatedObject
{
public:
    explicit SGScriptTranslatorManager(ShaderGenerator* owner) : mOwner(owner) {}
    size_t getNumTranslators() const override { return mOwner->getNumTranslators(); }
    ScriptTranslator* getTranslator(const AbstractNodePtr& node) override
    {
        return mOwner->getTranslator(node);
    }

private:
    ShaderGenerator* mOwner;
};

} // namespace Vesk::Vantle
