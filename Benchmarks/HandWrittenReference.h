#pragma once
// The yardstick of the frame benchmarks: a hand-written GLSL 1.20 pair for the reference pass
// (one directional, one point and one spot light lit per vertex, two texture units, the second
// doubling a scrolled detail map onto the first, exp2 fog), written the way a careful author
// writes it for speed: per-light code of each type, the light values in view space and
// premultiplied by the surface colours once per frame (the camera and lights of a benchmark stand
// still), and the varyings packed by hand into three slots - primary colour, secondary colour
// with the fog depth in its free fourth component, and both texture coordinates in one. It draws
// what the fixed-function path draws (the GL light model with separate specular and a local
// viewer, GL's spot cut-off and exponent, fog of the interpolated eye depth per fragment), so
// that its frame time is the time of the same image.

#include "VeskCamera.h"
#include "VeskException.h"
#include "VeskGLFixedFunction.h"
#include "VeskGpuProgramParams.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskLight.h"
#include "VeskMaterial.h"
#include "VeskPass.h"
#include "VeskResourceGroupManager.h"
#include "VeskSceneManager.h"
#include "VeskTechnique.h"

#include <cmath>

namespace VantleBench
{
/// The material scheme of the hand-written technique.
inline const Vesk::String kHandWrittenScheme = "HandWritten";

inline const char* const kHandWrittenVertexSource = R"(#version 120
uniform mat4 worldviewproj_matrix;
uniform mat4 worldview_matrix;
uniform mat4 inverse_transpose_worldview_matrix;
uniform mat4 texture_matrix1;
uniform vec4 sceneColour;
uniform float shininess;
uniform vec3 keyToLight;
uniform vec3 keyDiffuse;
uniform vec3 keySpecular;
uniform vec3 pointPosition;
uniform vec3 pointAttenuation;
uniform vec3 pointDiffuse;
uniform vec3 pointSpecular;
uniform vec3 spotPosition;
uniform vec3 spotDirection;
uniform vec3 spotAttenuation;
uniform vec2 spotCone;
uniform vec3 spotDiffuse;
uniform vec3 spotSpecular;
attribute vec4 vertex;
attribute vec3 normal;
attribute vec4 uv0;
varying vec4 primaryColour;
varying vec4 secondaryColourDepth;
varying vec4 texCoords;

void addLight(vec3 n, vec3 toEye, vec3 toLight, float scale, vec3 diffuse, vec3 specular,
              inout vec3 primary, inout vec3 secondary)
{
    float nDotL = dot(n, toLight);
    if (nDotL > 0.0)
    {
        primary += diffuse * (nDotL * scale);
        float nDotH = max(dot(n, normalize(toLight + toEye)), 0.0);
        secondary += specular * (pow(nDotH, shininess) * scale);
    }
}

void main()
{
    gl_Position = worldviewproj_matrix * vertex;
    vec3 eyePosition = (worldview_matrix * vertex).xyz;
    vec3 n = normalize(mat3(inverse_transpose_worldview_matrix) * normal);
    vec3 toEye = normalize(-eyePosition);
    vec3 primary = sceneColour.rgb;
    vec3 secondary = vec3(0.0);

    addLight(n, toEye, keyToLight, 1.0, keyDiffuse, keySpecular, primary, secondary);

    vec3 toPoint = pointPosition - eyePosition;
    float pointDistance = length(toPoint);
    float pointScale = 1.0 / dot(pointAttenuation, vec3(1.0, pointDistance, pointDistance * pointDistance));
    addLight(n, toEye, toPoint / pointDistance, pointScale, pointDiffuse, pointSpecular, primary,
             secondary);

    vec3 toSpot = spotPosition - eyePosition;
    float spotDistance = length(toSpot);
    toSpot /= spotDistance;
    float spotCos = dot(-toSpot, spotDirection);
    float spotScale = spotCos >= spotCone.x
        ? pow(max(spotCos, 0.0), spotCone.y) /
              dot(spotAttenuation, vec3(1.0, spotDistance, spotDistance * spotDistance))
        : 0.0;
    addLight(n, toEye, toSpot, spotScale, spotDiffuse, spotSpecular, primary, secondary);

    primaryColour = vec4(clamp(primary, 0.0, 1.0), sceneColour.a);
    secondaryColourDepth = vec4(clamp(secondary, 0.0, 1.0), abs(eyePosition.z));
    texCoords = vec4(uv0.xy, (texture_matrix1 * vec4(uv0.xy, 0.0, 1.0)).xy);
}
)";

inline const char* const kHandWrittenFragmentSource = R"(#version 120
uniform sampler2D baseMap;
uniform sampler2D detailMap;
uniform vec4 fogColour;
uniform float fogDensity;
varying vec4 primaryColour;
varying vec4 secondaryColourDepth;
varying vec4 texCoords;

void main()
{
    vec4 colour = primaryColour * texture2D(baseMap, texCoords.xy);
    vec4 detail = texture2D(detailMap, texCoords.zw);
    colour = vec4(min(colour.rgb * detail.rgb * 2.0, 1.0), colour.a * detail.a);
    colour.rgb += secondaryColourDepth.rgb;
    float fogDepth = fogDensity * secondaryColourDepth.w;
    float fog = clamp(exp(-fogDepth * fogDepth), 0.0, 1.0);
    gl_FragColor = vec4(mix(fogColour.rgb, colour.rgb, fog), colour.a);
}
)";

/// Adds the hand-written technique (scheme kHandWrittenScheme) to a material whose first
/// technique is the reference pass, and sets its light and fog values for the scene as seen by
/// the camera. The scene must hold one light of each type.
inline void addHandWrittenTechnique(Vesk::Material& material, Vesk::SceneManager& scene,
                                    const Vesk::Camera& camera)
{
    using namespace Vesk;
    HighLevelGpuProgramManager& programs = HighLevelGpuProgramManager::getSingleton();
    const String& group = ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME;
    if (!programs.getByName("HandWritten_VS"))
    {
        programs.createProgram("HandWritten_VS", group, "glsl", GPT_VERTEX_PROGRAM)
            ->setSource(kHandWrittenVertexSource);
        programs.createProgram("HandWritten_FS", group, "glsl", GPT_FRAGMENT_PROGRAM)
            ->setSource(kHandWrittenFragmentSource);
    }
    Technique* technique = material.createTechnique();
    *technique = *material.getTechnique(0);
    technique->setSchemeName(kHandWrittenScheme);
    Pass* pass = technique->getPass(0);
    pass->setVertexProgram("HandWritten_VS");
    pass->setFragmentProgram("HandWritten_FS");

    GpuProgramParametersSharedPtr vertex = pass->getVertexProgramParameters();
    using GPP = GpuProgramParameters;
    vertex->setNamedAutoConstant("worldviewproj_matrix", GPP::ACT_WORLDVIEWPROJ_MATRIX);
    vertex->setNamedAutoConstant("worldview_matrix", GPP::ACT_WORLDVIEW_MATRIX);
    vertex->setNamedAutoConstant("inverse_transpose_worldview_matrix",
                                 GPP::ACT_INVERSE_TRANSPOSE_WORLDVIEW_MATRIX);
    vertex->setNamedAutoConstant("texture_matrix1", GPP::ACT_TEXTURE_MATRIX, 1);

    const ColourValue sceneColour =
        pass->getEmissive() + pass->getAmbient() * scene.getAmbientLight();
    vertex->setNamedConstant(
        "sceneColour", Vector4(sceneColour.r, sceneColour.g, sceneColour.b, pass->getDiffuse().a));
    vertex->setNamedConstant("shininess", pass->getShininess());
    const Matrix4 view = camera.getViewMatrix();
    const auto toView = [&](const Vector3& v, Real w)
    {
        const Vector4 result = view * Vector4(v.x, v.y, v.z, w);
        return Vector3(result.x, result.y, result.z);
    };
    const auto product = [](const ColourValue& a, const ColourValue& b)
    { return Vector3(a.r * b.r, a.g * b.g, a.b * b.b); };
    const char* const prefixes[] = {"key", "point", "spot"};
    bool found[3] = {false, false, false};
    for (const Light* light : scene.getLights())
    {
        const int type = light->getType() == Light::LT_DIRECTIONAL ? 0
                         : light->getType() == Light::LT_POINT     ? 1
                                                                   : 2;
        found[type] = true;
        const String prefix = prefixes[type];
        vertex->setNamedConstant(prefix + "Diffuse",
                                 product(light->getDiffuseColour(), pass->getDiffuse()));
        vertex->setNamedConstant(prefix + "Specular",
                                 product(light->getSpecularColour(), pass->getSpecular()));
        if (type == 0)
        {
            vertex->setNamedConstant("keyToLight",
                                     toView(-light->getDirection(), 0).normalisedCopy());
            continue;
        }
        vertex->setNamedConstant(prefix + "Position", toView(light->getPosition(), 1));
        vertex->setNamedConstant(prefix + "Attenuation", Vector3(light->getAttenuationConstant(),
                                                                 light->getAttenuationLinear(),
                                                                 light->getAttenuationQuadric()));
        if (type == 2)
        {
            const float inner = light->getSpotlightInnerAngle().valueRadians();
            const float outer = light->getSpotlightOuterAngle().valueRadians();
            const float cutoff = std::min(outer * 0.5f, Math::PI * 0.5f);
            const float cone[2] = {
                std::cos(cutoff),
                GLFixedFunctionState::spotExponent(inner, outer, light->getSpotlightFalloff())};
            vertex->setNamedConstant("spotCone", cone, 2);
            vertex->setNamedConstant("spotDirection",
                                     toView(light->getDirection(), 0).normalisedCopy());
        }
    }
    if (!found[0] || !found[1] || !found[2])
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "the hand-written programs need one light of each type",
                    "addHandWrittenTechnique");

    GpuProgramParametersSharedPtr fragment = pass->getFragmentProgramParameters();
    fragment->setNamedConstant("baseMap", 0);
    fragment->setNamedConstant("detailMap", 1);
    fragment->setNamedConstant("fogColour", scene.getFogColour());
    fragment->setNamedConstant("fogDensity", scene.getFogDensity());
}

} // namespace VantleBench
