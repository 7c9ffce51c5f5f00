#version 120
// FFPLib_Lighting.glsl
// Fixed-function per-vertex lighting: directional, point and spot lights.
// GLSL 1.20 shader object; compiled on its own and attached to the generated programs that call it.
//
// The fixed-function lighting model of the reference path: view space, local viewer, Blinn-Phong
// specular with the half vector and no highlight where N.L <= 0. Each light function adds one
// light to the diffuse and specular sums it is given and writes them back clamped to 0..1, as GL
// clamps lit colours; the contributions are never negative, so clamping after every light equals
// clamping the final sum.
//
// Uniforms as the lighting stage writes them: the light direction holds the view-space vector
// towards a directional light ((-direction, 0) transformed), the spot direction holds the negated
// view-space spot direction, attenuation = (range, constant, linear, quadratic) and spot
// parameters = (cos(inner / 2), cos(outer / 2), falloff).

// Unit vector, or zero for a zero vector: unused light slots may hold zero directions, and a
// NaN would survive their black colours.
vec3 FFPLighting_Normalize(in vec3 v)
{
    float len = length(v);
    return len > 0.0 ? v / len : vec3(0.0);
}

vec3 FFPLighting_ViewNormal(in mat4 mWorldViewIT, in vec3 vNormal)
{
    return FFPLighting_Normalize(mat3(mWorldViewIT) * vNormal);
}

vec3 FFPLighting_ViewPosition(in mat4 mWorldView, in vec4 vPos)
{
    return (mWorldView * vPos).xyz;
}

// 1 / (c + l d + q d^2), zero beyond the range.
float FFPLighting_Attenuation(in vec4 vAttParams, in float fDistance)
{
    if (fDistance > vAttParams.x)
        return 0.0;
    return 1.0 / (vAttParams.y + vAttParams.z * fDistance + vAttParams.w * fDistance * fDistance);
}

// ((cos a - cos(outer / 2)) / (cos(inner / 2) - cos(outer / 2)))^falloff, clamped to 0..1, where
// a is the angle between the spot direction and the ray from the light to the vertex. Nothing is
// lit on or outside the outer cone, whatever the falloff (pow(0, 0) has no value in GLSL).
float FFPLighting_Spot(in vec3 vSpotParams, in vec3 vToLight, in vec3 vNegSpotDirection)
{
    float cosAngle = dot(vToLight, FFPLighting_Normalize(vNegSpotDirection));
    float range = max(vSpotParams.x - vSpotParams.y, 1e-6);
    float x = clamp((cosAngle - vSpotParams.y) / range, 0.0, 1.0);
    if (x <= 0.0)
        return 0.0;
    return clamp(pow(x, vSpotParams.z), 0.0, 1.0);
}

// The Blinn-Phong highlight: (N.H)^shininess with H between the light and the eye (local
// viewer: the eye vector points from the vertex to the origin of view space).
float FFPLighting_Highlight(in vec3 vNormal, in vec3 vToLight, in vec3 vViewPos, in float fShininess)
{
    vec3 vHalf = FFPLighting_Normalize(vToLight + FFPLighting_Normalize(-vViewPos));
    float nDotH = dot(vNormal, vHalf);
    if (nDotH <= 0.0)
        return 0.0;
    return pow(nDotH, fShininess);
}

void FFP_Light_Directional_Diffuse(in mat4 mWorldViewIT, in vec3 vNormal, in vec3 vLightDirView,
                                   in vec3 vDiffuseColour, in vec3 vBaseColour,
                                   out vec3 vOutColour)
{
    vec3 vN = FFPLighting_ViewNormal(mWorldViewIT, vNormal);
    float nDotL = max(dot(vN, FFPLighting_Normalize(vLightDirView)), 0.0);
    vOutColour = clamp(vBaseColour + vDiffuseColour * nDotL, 0.0, 1.0);
}

void FFP_Light_Directional_DiffuseSpecular(in mat4 mWorldView, in vec4 vPos, in mat4 mWorldViewIT,
                                           in vec3 vNormal, in vec3 vLightDirView,
                                           in vec3 vDiffuseColour, in vec3 vSpecularColour,
                                           in float fSpecularPower, in vec3 vBaseDiffuseColour,
                                           in vec3 vBaseSpecularColour, out vec3 vOutDiffuse,
                                           out vec3 vOutSpecular)
{
    vec3 vViewPos = FFPLighting_ViewPosition(mWorldView, vPos);
    vec3 vN = FFPLighting_ViewNormal(mWorldViewIT, vNormal);
    vec3 vL = FFPLighting_Normalize(vLightDirView);
    float nDotL = dot(vN, vL);
    vOutDiffuse = vBaseDiffuseColour;
    vOutSpecular = vBaseSpecularColour;
    if (nDotL > 0.0)
    {
        vOutDiffuse += vDiffuseColour * nDotL;
        vOutSpecular += vSpecularColour * FFPLighting_Highlight(vN, vL, vViewPos, fSpecularPower);
    }
    vOutDiffuse = clamp(vOutDiffuse, 0.0, 1.0);
    vOutSpecular = clamp(vOutSpecular, 0.0, 1.0);
}

void FFP_Light_Point_Diffuse(in mat4 mWorldView, in vec4 vPos, in mat4 mWorldViewIT,
                             in vec3 vNormal, in vec3 vLightPosView, in vec4 vAttParams,
                             in vec3 vDiffuseColour, in vec3 vBaseColour, out vec3 vOutColour)
{
    vec3 vViewPos = FFPLighting_ViewPosition(mWorldView, vPos);
    vec3 vToLight = vLightPosView - vViewPos;
    float fDistance = length(vToLight);
    vOutColour = vBaseColour;
    float fAtt = FFPLighting_Attenuation(vAttParams, fDistance);
    if (fAtt > 0.0 && fDistance > 0.0)
    {
        vec3 vN = FFPLighting_ViewNormal(mWorldViewIT, vNormal);
        float nDotL = max(dot(vN, vToLight / fDistance), 0.0);
        vOutColour += vDiffuseColour * (nDotL * fAtt);
    }
    vOutColour = clamp(vOutColour, 0.0, 1.0);
}

void FFP_Light_Point_DiffuseSpecular(in mat4 mWorldView, in vec4 vPos, in mat4 mWorldViewIT,
                                     in vec3 vNormal, in vec3 vLightPosView, in vec4 vAttParams,
                                     in vec3 vDiffuseColour, in vec3 vSpecularColour,
                                     in float fSpecularPower, in vec3 vBaseDiffuseColour,
                                     in vec3 vBaseSpecularColour, out vec3 vOutDiffuse,
                                     out vec3 vOutSpecular)
{
    vec3 vViewPos = FFPLighting_ViewPosition(mWorldView, vPos);
    vec3 vToLight = vLightPosView - vViewPos;
    float fDistance = length(vToLight);
    vOutDiffuse = vBaseDiffuseColour;
    vOutSpecular = vBaseSpecularColour;
    float fAtt = FFPLighting_Attenuation(vAttParams, fDistance);
    if (fAtt > 0.0 && fDistance > 0.0)
    {
        vec3 vN = FFPLighting_ViewNormal(mWorldViewIT, vNormal);
        vec3 vL = vToLight / fDistance;
        float nDotL = dot(vN, vL);
        if (nDotL > 0.0)
        {
            vOutDiffuse += vDiffuseColour * (nDotL * fAtt);
            vOutSpecular +=
                vSpecularColour * (FFPLighting_Highlight(vN, vL, vViewPos, fSpecularPower) * fAtt);
        }
    }
    vOutDiffuse = clamp(vOutDiffuse, 0.0, 1.0);
    vOutSpecular = clamp(vOutSpecular, 0.0, 1.0);
}

void FFP_Light_Spot_Diffuse(in mat4 mWorldView, in vec4 vPos, in mat4 mWorldViewIT,
                            in vec3 vNormal, in vec3 vLightPosView, in vec3 vNegLightDirView,
                            in vec4 vAttParams, in vec3 vSpotParams, in vec3 vDiffuseColour,
                            in vec3 vBaseColour, out vec3 vOutColour)
{
    vec3 vViewPos = FFPLighting_ViewPosition(mWorldView, vPos);
    vec3 vToLight = vLightPosView - vViewPos;
    float fDistance = length(vToLight);
    vOutColour = vBaseColour;
    float fAtt = FFPLighting_Attenuation(vAttParams, fDistance);
    if (fAtt > 0.0 && fDistance > 0.0)
    {
        vec3 vN = FFPLighting_ViewNormal(mWorldViewIT, vNormal);
        vec3 vL = vToLight / fDistance;
        float fSpot = FFPLighting_Spot(vSpotParams, vL, vNegLightDirView);
        float nDotL = max(dot(vN, vL), 0.0);
        vOutColour += vDiffuseColour * (nDotL * fAtt * fSpot);
    }
    vOutColour = clamp(vOutColour, 0.0, 1.0);
}

void FFP_Light_Spot_DiffuseSpecular(in mat4 mWorldView, in vec4 vPos, in mat4 mWorldViewIT,
                                    in vec3 vNormal, in vec3 vLightPosView,
                                    in vec3 vNegLightDirView, in vec4 vAttParams,
                                    in vec3 vSpotParams, in vec3 vDiffuseColour,
                                    in vec3 vSpecularColour, in float fSpecularPower,
                                    in vec3 vBaseDiffuseColour, in vec3 vBaseSpecularColour,
                                    out vec3 vOutDiffuse, out vec3 vOutSpecular)
{
    vec3 vViewPos = FFPLighting_ViewPosition(mWorldView, vPos);
    vec3 vToLight = vLightPosView - vViewPos;
    float fDistance = length(vToLight);
    vOutDiffuse = vBaseDiffuseColour;
    vOutSpecular = vBaseSpecularColour;
    float fAtt = FFPLighting_Attenuation(vAttParams, fDistance);
    if (fAtt > 0.0 && fDistance > 0.0)
    {
        vec3 vN = FFPLighting_ViewNormal(mWorldViewIT, vNormal);
        vec3 vL = vToLight / fDistance;
        float nDotL = dot(vN, vL);
        if (nDotL > 0.0)
        {
            float fScale = fAtt * FFPLighting_Spot(vSpotParams, vL, vNegLightDirView);
            vOutDiffuse += vDiffuseColour * (nDotL * fScale);
            vOutSpecular +=
                vSpecularColour * (FFPLighting_Highlight(vN, vL, vViewPos, fSpecularPower) * fScale);
        }
    }
    vOutDiffuse = clamp(vOutDiffuse, 0.0, 1.0);
    vOutSpecular = clamp(vOutSpecular, 0.0, 1.0);
}
