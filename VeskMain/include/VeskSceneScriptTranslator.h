#pragma once
// Scene scripts: a `scene` block describes what the tool and the image tests render, in the
// grammar of material scripts.
//
//   scene Name
//   {
//       ambient 0.2 0.2 0.2
//       time 1.5                                 // engine clock for texture animations, seconds
//       fog exp2 0.5 0.5 0.6 0.02 0 0            // none|linear|exp|exp2 r g b density start end
//       camera { position 0 1 6   look_at 0 0 0   fov 45   near 0.5   far 100 }
//       light key { type directional   direction -1 -1 -1   diffuse 1 1 1   specular 1 1 1 }
//       light fill { type point   position 3 2 3   attenuation 50 1 0.05 0 }
//       light cone { type spot   position 0 4 0   direction 0 -1 0   spot 30 45 1 }
//       object { mesh torus   material Name   position 0 0 0   scale 1   tessellation 32 }
//       object { mesh plane   cast_shadows off }    // objects cast shadows unless set off
//       shadows { technique texture_integrated   count 3   size 1024   format depth32f
//                 split_weight 0.95   split_points 0.5 4 15 60   far_distance 60 }
//   }
//
// The shadows block (all optional): technique none|texture_integrated (engine value
// texture_integrated once the block is there), count 1..8 shadow textures, size 16..8192
// texels, format depth32f|depth24, split_weight 0..1 of the practical split scheme,
// split_points with count + 1 increasing distances (explicit splits; they decide the count),
// far_distance (0 = the camera's far clip distance). Lights cast shadows unless
// `cast_shadows off`; materials receive them unless `receive_shadows off`.
//
// Inside scene blocks several properties may share a line: a word that names a property of the
// block starts the next one, once the current property has the fewest values it takes (so
// "type spot" is one property). Angles are in degrees. Light and object names are unique
// within a scene; unnamed ones are called LightN and ObjectN by their position. The translator
// keeps what it reads as a SceneDefinition in the ScriptCompilerManager; applying it to a scene is
// up to the caller.
//
// Engine values of a definition (what a script that leaves a property out gets): ambient black,
// time 0, no fog (colour white, density 0.001, start 0, end 1), camera at (0, 1, 6) looking at
// the origin with a 45 degree vertical field of view and clip distances 0.5 and 100; lights as
// a new Light; objects at the origin, scale 1, the procedural meshes' default tessellation and
// no material (the caller puts in the material it renders).

#include "VeskCommon.h"
#include "VeskLight.h"
#include "VeskMath.h"
#include "VeskMesh.h"
#include "VeskRenderSystem.h"
#include "VeskScriptTranslator.h"
#include "VeskVector.h"

namespace Vesk
{
class SceneDefinition
{
public:
    struct CameraSettings
    {
        Vector3 position = Vector3(0, 1, 6);
        Vector3 lookAt = Vector3(0, 0, 0);
        Degree fieldOfView = Degree(45);
        Real nearClip = 0.5f;
        Real farClip = 100;
    };

    struct FogSettings
    {
        FogMode mode = FOG_NONE;
        ColourValue colour = ColourValue::White;
        Real density = 0.001f;
        Real start = 0;
        Real end = 1;
    };

    struct ObjectSettings
    {
        String name;
        /// "plane", "box", "sphere" or "torus".
        String mesh;
        /// Empty: the material under test.
        String material;
        Vector3 position = Vector3(0, 0, 0);
        Vector3 scale = Vector3(1, 1, 1);
        unsigned tessellation = Mesh::DEFAULT_TESSELLATION;
        bool castShadows = true;
        String file;
        uint32 line = 0;
    };

    struct ShadowSettings
    {
        bool enabled = false;
        size_t count = 3;
        unsigned size = 1024;
        ShadowTextureFormat format = STF_DEPTH32F;
        Real splitWeight = 0.95f;
        std::vector<Real> splitPoints;
        Real farDistance = 0;
    };

    String name;
    String file;
    ColourValue ambient = ColourValue::Black;
    ShadowSettings shadows;
    Real time = 0;
    FogSettings fog;
    CameraSettings camera;
    std::vector<Light> lights;
    std::vector<ObjectSettings> objects;

    /// Sets the camera's position, direction, field of view and clip distances.
    void applyCamera(Camera& camera) const;
    /// Gives the scene the ambient light, fog, lights and entities of the definition (objects
    /// without a material get materialUnderTest), names it after the definition in messages
    /// (SceneManager::getDisplayName) and sets the engine clock to the time when a
    /// ControllerManager exists. A light or entity name the scene already has raises
    /// ItemIdentityException before anything of the definition is added.
    void build(SceneManager& scene, const String& materialUnderTest) const;
};

class SceneScriptTranslator : public ScriptTranslator
{
public:
    void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) override;
};
} // namespace Vesk
