#pragma once
// The scene the generator benchmarks share: a grid of tori, spheres and boxes under a key
// directional light, a point light and a spot light, scene ambient and exp2 fog, every object
// drawn with one fixed-function material of two texture units (a base map and a scrolling
// detail map doubled onto it). The per-object update benchmark runs it on the no-GPU render
// system, the frame benchmark on the GL render system, so both measure the same pass.

#include "VeskCamera.h"
#include "VeskEntity.h"
#include "VeskLight.h"
#include "VeskMaterial.h"
#include "VeskMaterialManager.h"
#include "VeskMesh.h"
#include "VeskPass.h"
#include "VeskResourceGroupManager.h"
#include "VeskRoot.h"
#include "VeskSceneManager.h"
#include "VeskTechnique.h"
#include "VeskTextureUnitState.h"

#include <cmath>
#include <memory>
#include <vector>

namespace VantleBench
{
/// The material every object of the scene is drawn with.
inline const Vesk::String kSceneMaterialName = "Bench/SceneObject";

/// Three lights and two texture units, fog from the scene: the pass the per-object and frame
/// targets are stated for.
inline Vesk::MaterialPtr createSceneMaterial()
{
    Vesk::MaterialPtr material = Vesk::MaterialManager::getSingleton().create(
        kSceneMaterialName, Vesk::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    Vesk::Pass* pass = material->createTechnique()->createPass();
    pass->setAmbient(0.4f, 0.4f, 0.4f);
    pass->setDiffuse(0.8f, 0.7f, 0.6f, 1);
    pass->setSpecular(0.6f, 0.6f, 0.6f, 1);
    pass->setShininess(32);
    Vesk::TextureUnitState* base = pass->createTextureUnitState("checker:128");
    base->setTextureFiltering(Vesk::TFO_TRILINEAR);
    Vesk::TextureUnitState* detail = pass->createTextureUnitState("noise:64", 1);
    detail->setColourOperationEx(Vesk::LBX_MODULATE_X2, Vesk::LBS_TEXTURE, Vesk::LBS_CURRENT);
    detail->setScrollAnimation(0.1f, 0.05f);
    return material;
}

/// Lights, fog and a grid of objects in a scene manager, and a camera that sees them all. The
/// objects are drawn with the named material, by default the one createSceneMaterial makes.
class BenchmarkScene
{
public:
    BenchmarkScene(Vesk::Root& root, const Vesk::String& name, int objectCount)
        : BenchmarkScene(root, name, objectCount, createSceneMaterial()->getName())
    {
    }

    BenchmarkScene(Vesk::Root& root, const Vesk::String& name, int objectCount,
                   const Vesk::String& materialName)
    {
        using namespace Vesk;
        mScene = root.createSceneManager(name);
        mScene->setAmbientLight(ColourValue(0.2f, 0.2f, 0.25f));
        mScene->setFog(FOG_EXP2, ColourValue(0.5f, 0.5f, 0.6f), 0.02f);

        Light* key = mScene->createLight("key");
        key->setType(Light::LT_DIRECTIONAL);
        key->setDirection(-1, -1, -1);
        Light* fill = mScene->createLight("fill");
        fill->setType(Light::LT_POINT);
        fill->setPosition(3, 2, 3);
        fill->setDiffuseColour(0.6f, 0.6f, 0.8f);
        fill->setAttenuation(50, 1, 0.05f, 0);
        Light* cone = mScene->createLight("cone");
        cone->setType(Light::LT_SPOTLIGHT);
        cone->setPosition(0, 6, 0);
        cone->setDirection(0, -1, 0);
        cone->setSpotlightRange(Radian(Degree(30)), Radian(Degree(45)), 1);

        const MeshPtr shapes[] = {Mesh::createProcedural("torus"), Mesh::createProcedural("sphere"),
                                  Mesh::createProcedural("box")};
        const int side = int(std::ceil(std::sqrt(double(objectCount))));
        for (int i = 0; i < objectCount; ++i)
        {
            Entity* entity = mScene->createEntity("object" + std::to_string(i), shapes[i % 3]);
            entity->setMaterialName(materialName);
            entity->setPosition(Real(i % side - side / 2) * 3.0f, 0, -Real(i / side) * 3.0f);
            mEntities.push_back(entity);
            mTriangles += shapes[i % 3]->getTriangleCount();
        }

        mCamera = mScene->createCamera("camera");
        mCamera->setPosition(0, 2 + Real(side) * 0.8f, Real(side) * 1.5f + 6);
        mCamera->lookAt(0, 0, -Real(side) * 1.5f);
        mCamera->setNearClipDistance(0.5f);
        mCamera->setFarClipDistance(500);
    }

    Vesk::SceneManager* getSceneManager() const { return mScene; }
    Vesk::Camera* getCamera() const { return mCamera; }
    const std::vector<Vesk::Entity*>& getEntities() const { return mEntities; }
    size_t getTriangleCount() const { return mTriangles; }

private:
    Vesk::SceneManager* mScene = nullptr;
    Vesk::Camera* mCamera = nullptr;
    std::vector<Vesk::Entity*> mEntities;
    size_t mTriangles = 0;
};

/// Which light values the objects of a per-object benchmark see.
enum class ObjectLights
{
    /// The scene's three lights for every object, as in a frame whose lights are the same for
    /// all objects: every uniform value repeats from one object to the next.
    Shared,
    /// Every other object gets three other lights (moved and recoloured copies), so that every
    /// light uniform changes from one object to the next.
    Alternating
};

/// The scene's objects with their light lists, as the scene manager hands them to the
/// render-object hook.
struct ObjectDraws
{
    ObjectDraws(BenchmarkScene& scene, ObjectLights lights)
    {
        for (Vesk::Entity* entity : scene.getEntities())
        {
            objects.push_back(entity);
            this->lights.emplace_back();
            scene.getSceneManager()->_populateLightList(entity->getPosition(), this->lights.back());
        }
        if (lights == ObjectLights::Shared || this->lights.empty())
            return;
        Vesk::LightList others;
        for (Vesk::Light* light : this->lights.front())
        {
            otherLights.push_back(std::make_unique<Vesk::Light>(*light));
            otherLights.back()->setPosition(light->getPosition() + Vesk::Vector3(1, 0.5f, -1));
            otherLights.back()->setDiffuseColour(light->getDiffuseColour() * 0.75f);
            others.push_back(otherLights.back().get());
        }
        for (size_t i = 1; i < this->lights.size(); i += 2)
            this->lights[i] = others;
    }

    std::vector<Vesk::Renderable*> objects;
    std::vector<Vesk::LightList> lights;
    std::vector<std::unique_ptr<Vesk::Light>> otherLights;
};

} // namespace VantleBench
