#version 120
// SGXLib_PerPixelLighting.glsl
// Per-pixel lighting: normals and positions in view space, lighting in the fragment program.
// GLSL 1.20 shader object; compiled on its own and attached to the generated programs that call it.
//
// The lighting model of FFPLib_Lighting evaluated for every pixel: view space, local viewer,
// Blinn-Phong specular with the half vector and no highlight where N.L <= 0, attenuation
// 1 / (c + l d + q d^2) and zero beyond the range, the spot factor
// ((cos a - cos(outer / 2)) / (cos(inner / 2) - cos(outer / 2)))^falloff clamped to 0..1. The
// vertex program hands over the view-space normal (renormalised here, as interpolation shortens
// it) and the view-space position. Each light function adds one light to the sums it is given
// and writes them back clamped to 0..1; contributions are never negative, so this equals clamping
// the final sum.

vec3 SGXPerPixel_Normalize(in vec3 v)
{
    float len = length(v);
    return len > 0.0 ? v / len : vec3(0.0);
}

float SGXPerPixel_Attenuation(in vec4 vAttParams, in float fDistance)
{
    if (fDistance > vAttParams.x)
        return 0.0;
    return 1.0 / (vAttParams.y + vAttParams.z * fDistance + vAttParams.w * fDistance * fDistance);
}

float SGXPerPixel_Spot(in vec3 vSpotParams, in vec3 vToLight, in vec3 vNegSpotDirection)
{
    float cosAngle = dot(vToLight, SGXPerPixel_Normalize(vNegSpotDirection));
    float range = max(vSpotParams.x - vSpotParams.y, 1e-6);
    float x = clamp((cosAngle - vSpotParams.y) / range, 0.0, 1.0);
    if (x <= 0.0)
        return 0.0;
    return clamp(pow(x, vSpotParams.z), 0.0, 1.0);
}

float SGXPerPixel_Highlight(in vec3 vNormal, in vec3 vToLight, in vec3 vViewPos, in float fShininess)
{
    vec3 vHalf = SGXPerPixel_Normalize(vToLight + SGXPerPixel_Normalize(-vViewPos));
    float nDotH = dot(vNormal, vHalf);
    if (nDotH <= 0.0)
        return 0.0;
    return pow(nDotH, fShininess);
}

// The normal by the world-view inverse transpose, into view space.
void SGX_TransformNormal(in mat4 m, in vec3 vNormal, out vec3 vOut)
{
    vOut = mat3(m) * vNormal;
}

// The position by the world-view matrix, into view space.
void SGX_TransformPosition(in mat4 m, in vec4 vPos, out vec3 vOut)
{
    vOut = (m * vPos).xyz;
}

void SGX_Light_Directional_Diffuse(in vec3 vNormal, in vec3 vLightDirView, in vec3 vDiffuseColour,
                                   in vec3 vBaseColour, out vec3 vOutColour)
{
    vec3 vN = SGXPerPixel_Normalize(vNormal);
    float nDotL = max(dot(vN, SGXPerPixel_Normalize(vLightDirView)), 0.0);
    vOutColour = clamp(vBaseColour + vDiffuseColour * nDotL, 0.0, 1.0);
}

void SGX_Light_Directional_DiffuseSpecular(in vec3 vNormal, in vec3 vViewPos,
                                           in vec3 vLightDirView, in vec3 vDiffuseColour,
                                           in vec3 vSpecularColour, in float fSpecularPower,
                                           in vec3 vBaseDiffuseColour, in vec3 vBaseSpecularColour,
                                           out vec3 vOutDiffuse, out vec3 vOutSpecular)
{
    vec3 vN = SGXPerPixel_Normalize(vNormal);
    vec3 vL = SGXPerPixel_Normalize(vLightDirView);
    float nDotL = dot(vN, vL);
    vOutDiffuse = vBaseDiffuseColour;
    vOutSpecular = vBaseSpecularColour;
    if (nDotL > 0.0)
    {
        vOutDiffuse += vDiffuseColour * nDotL;
        vOutSpecular += vSpecularColour * SGXPerPixel_Highlight(vN, vL, vViewPos, fSpecularPower);
    }
    vOutDiffuse = clamp(vOutDiffuse, 0.0, 1.0);
    vOutSpecular = clamp(vOutSpecular, 0.0, 1.0);
}

void SGX_Light_Point_Diffuse(in vec3 vNormal, in vec3 vViewPos, in vec3 vLightPosView,
                             in vec4 vAttParams, in vec3 vDiffuseColour, in vec3 vBaseColour,
                             out vec3 vOutColour)
{
    vec3 vToLight = vLightPosView - vViewPos;
    float fDistance = length(vToLight);
    vOutColour = vBaseColour;
    float fAtt = SGXPerPixel_Attenuation(vAttParams, fDistance);
    if (fAtt > 0.0 && fDistance > 0.0)
    {
        vec3 vN = SGXPerPixel_Normalize(vNormal);
        float nDotL = max(dot(vN, vToLight / fDistance), 0.0);
        vOutColour += vDiffuseColour * (nDotL * fAtt);
    }
    vOutColour = clamp(vOutColour, 0.0, 1.0);
}

void SGX_Light_Point_DiffuseSpecular(in vec3 vNormal, in vec3 vViewPos, in vec3 vLightPosView,
                                     in vec4 vAttParams, in vec3 vDiffuseColour,
                                     in vec3 vSpecularColour, in float fSpecularPower,
                                     in vec3 vBaseDiffuseColour, in vec3 vBaseSpecularColour,
                                     out vec3 vOutDiffuse, out vec3 vOutSpecular)
{
    vec3 vToLight = vLightPosView - vViewPos;
    float fDistance = length(vToLight);
    vOutDiffuse = vBaseDiffuseColour;
    vOutSpecular = vBaseSpecularColour;
    float fAtt = SGXPerPixel_Attenuation(vAttParams, fDistance);
    if (fAtt > 0.0 && fDistance > 0.0)
    {
        vec3 vN = SGXPerPixel_Normalize(vNormal);
        vec3 vL = vToLight / fDistance;
        float nDotL = dot(vN, vL);
        if (nDotL > 0.0)
        {
            vOutDiffuse += vDiffuseColour * (nDotL * fAtt);
            vOutSpecular +=
                vSpecularColour * (SGXPerPixel_Highlight(vN, vL, vViewPos, fSpecularPower) * fAtt);
        }
    }
    vOutDiffuse = clamp(vOutDiffuse, 0.0, 1.0);
    vOutSpecular = clamp(vOutSpecular, 0.0, 1.0);
}

void SGX_Light_Spot_Diffuse(in vec3 vNormal, in vec3 vViewPos, in vec3 vLightPosView,
                            in vec3 vNegLightDirView, in vec4 vAttParams, in vec3 vSpotParams,
                            in vec3 vDiffuseColour, in vec3 vBaseColour, out vec3 vOutColour)
{
    vec3 vToLight = vLightPosView - vViewPos;
    float fDistance = length(vToLight);
    vOutColour = vBaseColour;
    float fAtt = SGXPerPixel_Attenuation(vAttParams, fDistance);
    if (fAtt > 0.0 && fDistance > 0.0)
    {
        vec3 vN = SGXPerPixel_Normalize(vNormal);
        vec3 vL = vToLight / fDistance;
        float nDotL = max(dot(vN, vL), 0.0);
        vOutColour += vDiffuseColour * (nDotL * fAtt * SGXPerPixel_Spot(vSpotParams, vL, vNegLightDirView));
    }
    vOutColour = clamp(vOutColour, 0.0, 1.0);
}

void SGX_Light_Spot_DiffuseSpecular(in vec3 vNormal, in vec3 vViewPos, in vec3 vLightPosView,
                                    in vec3 vNegLightDirView, in vec4 vAttParams,
                                    in vec3 vSpotParams, in vec3 vDiffuseColour,
                                    in vec3 vSpecularColour, in float fSpecularPower,
                                    in vec3 vBaseDiffuseColour, in vec3 vBaseSpecularColour,
                                    out vec3 vOutDiffuse, out vec3 vOutSpecular)
{
    vec3 vToLight = vLightPosView - vViewPos;
    float fDistance = length(vToLight);
    vOutDiffuse = vBaseDiffuseColour;
    vOutSpecular = vBaseSpecularColour;
    float fAtt = SGXPerPixel_Attenuation(vAttParams, fDistance);
    if (fAtt > 0.0 && fDistance > 0.0)
    {
        vec3 vN = SGXPerPixel_Normalize(vNormal);
        vec3 vL = vToLight / fDistance;
        float nDotL = dot(vN, vL);
        if (nDotL > 0.0)
        {
            float fScale = fAtt * SGXPerPixel_Spot(vSpotParams, vL, vNegLightDirView);
            vOutDiffuse += vDiffuseColour * (nDotL * fScale);
            vOutSpecular +=
                vSpecularColour * (SGXPerPixel_Highlight(vN, vL, vViewPos, fSpecularPower) * fScale);
        }
    }
    vOutDiffuse = clamp(vOutDiffuse, 0.0, 1.0);
    vOutSpecular = clamp(vOutSpecular, 0.0, 1.0);
}
