// SGXLib_PerPixelLighting.hlsl
// Per-pixel lighting: normals and positions in view space, lighting in the fragment program.
// HLSL source; included by the generated programs that depend on it.
//
// The lighting model of FFPLib_Lighting evaluated for every pixel: view space, local viewer,
// Blinn-Phong specular with the half vector and no highlight where N.L <= 0, attenuation
// 1 / (c + l d + q d^2) and zero beyond the range, the spot factor
// ((cos a - cos(outer / 2)) / (cos(inner / 2) - cos(outer / 2)))^falloff clamped to 0..1. The
// vertex program hands over the view-space normal (renormalised here, as interpolation shortens
// it) and the view-space position. Each light function adds one light to the sums it is given
// and writes them back clamped to 0..1; contributions are never negative, so this equals clamping
// the final sum.

#ifndef SGXLIB_PERPIXELLIGHTING_HLSL
#define SGXLIB_PERPIXELLIGHTING_HLSL

float3 SGXPerPixel_Normalize(in float3 v)
{
    float len = length(v);
    return len > 0.0 ? v / len : (float3)0.0;
}

float SGXPerPixel_Attenuation(in float4 vAttParams, in float fDistance)
{
    if (fDistance > vAttParams.x)
        return 0.0;
    return 1.0 / (vAttParams.y + vAttParams.z * fDistance + vAttParams.w * fDistance * fDistance);
}

float SGXPerPixel_Spot(in float3 vSpotParams, in float3 vToLight, in float3 vNegSpotDirection)
{
    float cosAngle = dot(vToLight, SGXPerPixel_Normalize(vNegSpotDirection));
    float range = max(vSpotParams.x - vSpotParams.y, 1e-6);
    float x = clamp((cosAngle - vSpotParams.y) / range, 0.0, 1.0);
    if (x <= 0.0)
        return 0.0;
    return clamp(pow(x, vSpotParams.z), 0.0, 1.0);
}

float SGXPerPixel_Highlight(in float3 vNormal, in float3 vToLight, in float3 vViewPos, in float fShininess)
{
    float3 vHalf = SGXPerPixel_Normalize(vToLight + SGXPerPixel_Normalize(-vViewPos));
    float nDotH = dot(vNormal, vHalf);
    if (nDotH <= 0.0)
        return 0.0;
    return pow(nDotH, fShininess);
}

// The normal by the world-view inverse transpose, into view space.
void SGX_TransformNormal(in float4x4 m, in float3 vNormal, out float3 vOut)
{
    vOut = mul((float3x3)m, vNormal);
}

// The position by the world-view matrix, into view space.
void SGX_TransformPosition(in float4x4 m, in float4 vPos, out float3 vOut)
{
    vOut = mul(m, vPos).xyz;
}

void SGX_Light_Directional_Diffuse(in float3 vNormal, in float3 vLightDirView, in float3 vDiffuseColour,
                                   in float3 vBaseColour, out float3 vOutColour)
{
    float3 vN = SGXPerPixel_Normalize(vNormal);
    float nDotL = max(dot(vN, SGXPerPixel_Normalize(vLightDirView)), 0.0);
    vOutColour = clamp(vBaseColour + vDiffuseColour * nDotL, 0.0, 1.0);
}

void SGX_Light_Directional_DiffuseSpecular(in float3 vNormal, in float3 vViewPos,
                                           in float3 vLightDirView, in float3 vDiffuseColour,
                                           in float3 vSpecularColour, in float fSpecularPower,
                                           in float3 vBaseDiffuseColour, in float3 vBaseSpecularColour,
                                           out float3 vOutDiffuse, out float3 vOutSpecular)
{
    float3 vN = SGXPerPixel_Normalize(vNormal);
    float3 vL = SGXPerPixel_Normalize(vLightDirView);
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

void SGX_Light_Point_Diffuse(in float3 vNormal, in float3 vViewPos, in float3 vLightPosView,
                             in float4 vAttParams, in float3 vDiffuseColour, in float3 vBaseColour,
                             out float3 vOutColour)
{
    float3 vToLight = vLightPosView - vViewPos;
    float fDistance = length(vToLight);
    vOutColour = vBaseColour;
    float fAtt = SGXPerPixel_Attenuation(vAttParams, fDistance);
    if (fAtt > 0.0 && fDistance > 0.0)
    {
        float3 vN = SGXPerPixel_Normalize(vNormal);
        float nDotL = max(dot(vN, vToLight / fDistance), 0.0);
        vOutColour += vDiffuseColour * (nDotL * fAtt);
    }
    vOutColour = clamp(vOutColour, 0.0, 1.0);
}

void SGX_Light_Point_DiffuseSpecular(in float3 vNormal, in float3 vViewPos, in float3 vLightPosView,
                                     in float4 vAttParams, in float3 vDiffuseColour,
                                     in float3 vSpecularColour, in float fSpecularPower,
                                     in float3 vBaseDiffuseColour, in float3 vBaseSpecularColour,
                                     out float3 vOutDiffuse, out float3 vOutSpecular)
{
    float3 vToLight = vLightPosView - vViewPos;
    float fDistance = length(vToLight);
    vOutDiffuse = vBaseDiffuseColour;
    vOutSpecular = vBaseSpecularColour;
    float fAtt = SGXPerPixel_Attenuation(vAttParams, fDistance);
    if (fAtt > 0.0 && fDistance > 0.0)
    {
        float3 vN = SGXPerPixel_Normalize(vNormal);
        float3 vL = vToLight / fDistance;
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

void SGX_Light_Spot_Diffuse(in float3 vNormal, in float3 vViewPos, in float3 vLightPosView,
                            in float3 vNegLightDirView, in float4 vAttParams, in float3 vSpotParams,
                            in float3 vDiffuseColour, in float3 vBaseColour, out float3 vOutColour)
{
    float3 vToLight = vLightPosView - vViewPos;
    float fDistance = length(vToLight);
    vOutColour = vBaseColour;
    float fAtt = SGXPerPixel_Attenuation(vAttParams, fDistance);
    if (fAtt > 0.0 && fDistance > 0.0)
    {
        float3 vN = SGXPerPixel_Normalize(vNormal);
        float3 vL = vToLight / fDistance;
        float nDotL = max(dot(vN, vL), 0.0);
        vOutColour += vDiffuseColour * (nDotL * fAtt * SGXPerPixel_Spot(vSpotParams, vL, vNegLightDirView));
    }
    vOutColour = clamp(vOutColour, 0.0, 1.0);
}

void SGX_Light_Spot_DiffuseSpecular(in float3 vNormal, in float3 vViewPos, in float3 vLightPosView,
                                    in float3 vNegLightDirView, in float4 vAttParams,
                                    in float3 vSpotParams, in float3 vDiffuseColour,
                                    in float3 vSpecularColour, in float fSpecularPower,
                                    in float3 vBaseDiffuseColour, in float3 vBaseSpecularColour,
                                    out float3 vOutDiffuse, out float3 vOutSpecular)
{
    float3 vToLight = vLightPosView - vViewPos;
    float fDistance = length(vToLight);
    vOutDiffuse = vBaseDiffuseColour;
    vOutSpecular = vBaseSpecularColour;
    float fAtt = SGXPerPixel_Attenuation(vAttParams, fDistance);
    if (fAtt > 0.0 && fDistance > 0.0)
    {
        float3 vN = SGXPerPixel_Normalize(vNormal);
        float3 vL = vToLight / fDistance;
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

#endif
