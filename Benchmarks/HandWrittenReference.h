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
// that its frame time is the time of the same image. Its shadow-receiving variant (the shadow
// benchmark's yardstick) reads the scene's three shadow maps through one light-space position in
// a fourth slot and filters them as the generated receivers do.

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
#include "VeskTextureUnitState.h"

#include <cmath>
#include <string>
#include <vector>

namespace VantleBench
{
/// The material scheme of the hand-written technique.
inline const Vesk::String kHandWrittenScheme = "HandWritten";

/// The vertex program; a shadow receiver also passes its position in the first shadow map's
/// texture space and its projected depth in a fourth slot (see SGX_ComputeShadowFactor_PSSM3:
/// the other maps' spaces are a scale and an offset of the first's).
inline std::string handWrittenVertexSource(bool receivesShadows)
{
    std::string source = R"(#version 120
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
)";
    if (receivesShadows)
        source += "uniform mat4 texture_worldviewproj_matrix0;\n"
                  "varying vec4 lightPositionDepth;\n";
    source += R"(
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
)";
    if (receivesShadows)
        source += "    lightPositionDepth =\n"
                  "        vec4((texture_worldviewproj_matrix0 * vertex).xyz, gl_Position.z);\n";
    return source + "}\n";
}

/// The fragment program; a receiver takes the lights' share of both colours away where the
/// shadow maps (2 x 2 filtered, as the generated receivers filter them) say so.
inline std::string handWrittenFragmentSource(bool receivesShadows)
{
    std::string source = R"(#version 120
uniform sampler2D baseMap;
uniform sampler2D detailMap;
uniform vec4 fogColour;
uniform float fogDensity;
varying vec4 primaryColour;
varying vec4 secondaryColourDepth;
varying vec4 texCoords;
)";
    if (receivesShadows)
        source += R"(uniform sampler2D shadowMap0;
uniform sampler2D shadowMap1;
uniform sampler2D shadowMap2;
uniform vec2 inverseShadowMapSize;
uniform vec2 splitPoints;
uniform vec3 splitScale1;
uniform vec3 splitOffset1;
uniform vec3 splitScale2;
uniform vec3 splitOffset2;
uniform vec3 sceneColour;
varying vec4 lightPositionDepth;

float texelLit(sampler2D map, vec2 uv, float depth)
{
    return depth <= texture2D(map, uv).r ? 1.0 : 0.0;
}

float lit(sampler2D map, vec3 position)
{
    vec2 texels = position.xy / inverseShadowMapSize - 0.5;
    vec2 first = floor(texels);
    vec2 weight = texels - first;
    vec2 centre = (first + 0.5) * inverseShadowMapSize;
    float depth = min(position.z * 0.5 + 0.5, 1.0);
    float lit00 = texelLit(map, centre, depth);
    float lit10 = texelLit(map, centre + vec2(inverseShadowMapSize.x, 0.0), depth);
    float lit01 = texelLit(map, centre + vec2(0.0, inverseShadowMapSize.y), depth);
    float lit11 = texelLit(map, centre + inverseShadowMapSize, depth);
    return mix(mix(lit00, lit10, weight.x), mix(lit01, lit11, weight.x), weight.y);
}
)";
    source += R"(
void main()
{
    vec4 primary = primaryColour;
    vec3 secondary = secondaryColourDepth.rgb;
)";
    if (receivesShadows)
        source += R"(    vec3 position = lightPositionDepth.xyz;
    float shadow = lightPositionDepth.w <= splitPoints.x ? lit(shadowMap0, position)
                 : lightPositionDepth.w <= splitPoints.y
                     ? lit(shadowMap1, position * splitScale1 + splitOffset1)
                     : lit(shadowMap2, position * splitScale2 + splitOffset2);
    primary.rgb = mix(sceneColour, primary.rgb, shadow);
    secondary *= shadow;
)";
    source += R"(    vec4 colour = primary * texture2D(baseMap, texCoords.xy);
    vec4 detail = texture2D(detailMap, texCoords.zw);
    colour = vec4(min(colour.rgb * detail.rgb * 2.0, 1.0), colour.a * detail.a);
    colour.rgb += secondary;
    float fogDepth = fogDensity * secondaryColourDepth.w;
    float fog = clamp(exp(-fogDepth * fogDepth), 0.0, 1.0);
    gl_FragColor = vec4(mix(fogColour.rgb, colour.rgb, fog), colour.a);
}
)";
    return source;
}

/// Adds the hand-written technique (scheme `scheme`) to a material whose first technique is the
/// reference pass, and sets its light and fog values for the scene as seen by the camera; returns
/// its pass. The scene must hold one light of each type. A receiver gets three shadow units
/// after the material's and the values of the scene's shadow maps but those that change with
/// every frame (see setHandWrittenSplitTransforms).
inline Vesk::Pass* addHandWrittenTechnique(Vesk::Material& material, Vesk::SceneManager& scene,
                                           const Vesk::Camera& camera,
                                           const Vesk::String& scheme = kHandWrittenScheme,
                                           bool receivesShadows = false)
{
    using namespace Vesk;
    HighLevelGpuProgramManager& programs = HighLevelGpuProgramManager::getSingleton();
    const String& group = ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME;
    const String name = receivesShadows ? "HandWrittenReceiver" : "HandWritten";
    if (!programs.getByName(name + "_VS"))
    {
        programs.createProgram(name + "_VS", group, "glsl", GPT_VERTEX_PROGRAM)
            ->setSource(handWrittenVertexSource(receivesShadows));
        programs.createProgram(name + "_FS", group, "glsl", GPT_FRAGMENT_PROGRAM)
            ->setSource(handWrittenFragmentSource(receivesShadows));
    }
    Technique* technique = material.createTechnique();
    *technique = *material.getTechnique(0);
    technique->setSchemeName(scheme);
    Pass* pass = technique->getPass(0);
    pass->setVertexProgram(name + "_VS");
    pass->setFragmentProgram(name + "_FS");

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
    if (!receivesShadows)
        return pass;

    vertex->setNamedAutoConstant("texture_worldviewproj_matrix0",
                                 GPP::ACT_TEXTURE_WORLDVIEWPROJ_MATRIX, 0);
    for (int map = 0; map < 3; ++map)
    {
        TextureUnitState* unit = pass->createTextureUnitState();
        unit->setContentType(TextureUnitState::CONTENT_SHADOW);
        unit->setTextureAddressingMode(TextureUnitState::TAM_BORDER);
        unit->setTextureBorderColour(ColourValue::White);
        fragment->setNamedConstant("shadowMap" + std::to_string(map),
                                   int(pass->getNumTextureUnitStates() - 1));
    }
    const float inverseSize[2] = {1.0f / float(scene.getShadowTextureSize()),
                                  1.0f / float(scene.getShadowTextureSize())};
    fragment->setNamedConstant("inverseShadowMapSize", inverseSize, 2);
    const std::vector<Real> points = scene.getShadowSplitPoints(camera);
    const float splits[2] = {float(points[1]), float(points[2])};
    fragment->setNamedConstant("splitPoints", splits, 2);
    fragment->setNamedConstant("sceneColour", Vector3(sceneColour.r, sceneColour.g, sceneColour.b));
    return pass;
}

/// The receiver's scales and offsets from the first shadow map's texture space to the others'
/// for the frame's shadow cameras (an application's code, once a frame).
inline void setHandWrittenSplitTransforms(Vesk::Pass& pass, const Vesk::SceneManager& scene)
{
    using namespace Vesk;
    const auto textureViewProj = [&](size_t map)
    {
        const Camera* camera = scene.getShadowCamera(map);
        return Matrix4::CLIPSPACE2DTOIMAGESPACE * camera->getProjectionMatrix() *
               camera->getViewMatrix();
    };
    const Matrix4 fromFirst = textureViewProj(0).inverse();
    GpuProgramParametersSharedPtr fragment = pass.getFragmentProgramParameters();
    for (size_t map = 1; map < 3; ++map)
    {
        const Matrix4 split = textureViewProj(map) * fromFirst;
        fragment->setNamedConstant("splitScale" + std::to_string(map),
                                   Vector3(split[0][0], split[1][1], split[2][2]));
        fragment->setNamedConstant("splitOffset" + std::to_string(map),
                                   Vector3(split[0][3], split[1][3], split[2][3]));
    }
}

} // namespace VantleBench
