// SGXLib_NormalMapLighting.fxh
// Normal-map lighting: lighting with normals fetched from a normal map.
// The functions of SGXLib_NormalMapLighting.cg and SGXLib_NormalMapLighting.hlsl, in the words Cg
// and HLSL share: each of those files includes this one after the few macros that spell what its
// language says differently.
//
// The lighting model of FFPLib_Lighting evaluated for every pixel in the normal map's space
// (tangent or object space): local viewer, Blinn-Phong specular with the half vector between the
// to-light and to-camera vectors and no highlight where N.L <= 0, attenuation
// 1 / (c + l d + q d^2) and zero beyond the range, the spot factor
// ((cos a - cos(outer / 2)) / (cos(inner / 2) - cos(outer / 2)))^falloff clamped to 0..1. The
// vertex program hands over unnormalised to-light vectors (their length is the distance, exact
// under interpolation across a flat triangle), the to-light direction of directional lights, the
// negated spot direction and the to-camera vector. Texels hold normals as n * 0.5 + 0.5; a
// tangent-space texel is (n.T, n.B, n.N) with B = N x T. Each light function adds one light to
// the sums it is given and writes them back clamped to 0..1.

float3 SGXNormalMap_Normalize(in float3 v)
{
    float len = length(v);
    return len > 0.0 ? v / len : (float3)0.0;
}

float SGXNormalMap_Attenuation(in float4 vAttParams, in float fDistance)
{
    if (fDistance > vAttParams.x)
        return 0.0;
    return 1.0 / (vAttParams.y + vAttParams.z * fDistance + vAttParams.w * fDistance * fDistance);
}

float SGXNormalMap_Spot(in float3 vSpotParams, in float3 vToLight, in float3 vNegSpotDirection)
{
    float cosAngle = dot(vToLight, SGXNormalMap_Normalize(vNegSpotDirection));
    float range = max(vSpotParams.x - vSpotParams.y, 1e-6);
    float x = clamp((cosAngle - vSpotParams.y) / range, 0.0, 1.0);
    if (x <= 0.0)
        return 0.0;
    return clamp(pow(x, vSpotParams.z), 0.0, 1.0);
}

float SGXNormalMap_Highlight(in float3 vNormal, in float3 vToLight, in float3 vToCamera, in float fShininess)
{
    float3 vHalf = SGXNormalMap_Normalize(vToLight + SGXNormalMap_Normalize(vToCamera));
    float nDotH = dot(vNormal, vHalf);
    if (nDotH <= 0.0)
        return 0.0;
    return pow(nDotH, fShininess);
}

// The rows T, B = N x T and N: the matrix takes object-space vectors into tangent space.
void SGX_ConstructTBNMatrix(in float3 vNormal, in float3 vTangent, out float3x3 mTBN)
{
    float3 vBinormal = cross(vNormal, vTangent);
    mTBN = float3x3(vTangent, vBinormal, vNormal);
}

// A vector by the tangent-space matrix.
void SGX_TransformNormal(in float3x3 m, in float3 vIn, out float3 vOut)
{
    vOut = mul(m, vIn);
}

// A vector by the rotation part of the matrix (the inverse world rotation).
void SGX_TransformNormal(in float4x4 m, in float3 vIn, out float3 vOut)
{
    vOut = mul((float3x3)m, vIn);
}

// The position by the world matrix.
void SGX_TransformPosition(in float4x4 m, in float4 vPos, out float3 vOut)
{
    vOut = mul(m, vPos).xyz;
}

void SGX_FetchNormal(in sampler2D s, in float2 vTexCoord, out float3 vNormal)
{
    vNormal = SGXNormalMap_Sample(s, vTexCoord).xyz * 2.0 - 1.0;
}

void SGX_Light_Directional_Diffuse(in float3 vNormal, in float3 vLightDir, in float3 vDiffuseColour,
                                   in float3 vBaseColour, out float3 vOutColour)
{
    float3 vN = SGXNormalMap_Normalize(vNormal);
    float nDotL = max(dot(vN, SGXNormalMap_Normalize(vLightDir)), 0.0);
    vOutColour = clamp(vBaseColour + vDiffuseColour * nDotL, 0.0, 1.0);
}

void SGX_Light_Directional_DiffuseSpecular(in float3 vNormal, in float3 vToCamera, in float3 vLightDir,
                                           in float3 vDiffuseColour, in float3 vSpecularColour,
                                           in float fSpecularPower, in float3 vBaseDiffuseColour,
                                           in float3 vBaseSpecularColour, out float3 vOutDiffuse,
                                           out float3 vOutSpecular)
{
    float3 vN = SGXNormalMap_Normalize(vNormal);
    float3 vL = SGXNormalMap_Normalize(vLightDir);
    float nDotL = dot(vN, vL);
    vOutDiffuse = vBaseDiffuseColour;
    vOutSpecular = vBaseSpecularColour;
    if (nDotL > 0.0)
    {
        vOutDiffuse += vDiffuseColour * nDotL;
        vOutSpecular += vSpecularColour * SGXNormalMap_Highlight(vN, vL, vToCamera, fSpecularPower);
    }
    vOutDiffuse = clamp(vOutDiffuse, 0.0, 1.0);
    vOutSpecular = clamp(vOutSpecular, 0.0, 1.0);
}

void SGX_Light_Point_Diffuse(in float3 vNormal, in float3 vToLight, in float4 vAttParams,
                             in float3 vDiffuseColour, in float3 vBaseColour, out float3 vOutColour)
{
    float fDistance = length(vToLight);
    vOutColour = vBaseColour;
    float fAtt = SGXNormalMap_Attenuation(vAttParams, fDistance);
    if (fAtt > 0.0 && fDistance > 0.0)
    {
        float3 vN = SGXNormalMap_Normalize(vNormal);
        float nDotL = max(dot(vN, vToLight / fDistance), 0.0);
        vOutColour += vDiffuseColour * (nDotL * fAtt);
    }
    vOutColour = clamp(vOutColour, 0.0, 1.0);
}

void SGX_Light_Point_DiffuseSpecular(in float3 vNormal, in float3 vToCamera, in float3 vToLight,
                                     in float4 vAttParams, in float3 vDiffuseColour,
                                     in float3 vSpecularColour, in float fSpecularPower,
                                     in float3 vBaseDiffuseColour, in float3 vBaseSpecularColour,
                                     out float3 vOutDiffuse, out float3 vOutSpecular)
{
    float fDistance = length(vToLight);
    vOutDiffuse = vBaseDiffuseColour;
    vOutSpecular = vBaseSpecularColour;
    float fAtt = SGXNormalMap_Attenuation(vAttParams, fDistance);
    if (fAtt > 0.0 && fDistance > 0.0)
    {
        float3 vN = SGXNormalMap_Normalize(vNormal);
        float3 vL = vToLight / fDistance;
        float nDotL = dot(vN, vL);
        if (nDotL > 0.0)
        {
            vOutDiffuse += vDiffuseColour * (nDotL * fAtt);
            vOutSpecular +=
                vSpecularColour * (SGXNormalMap_Highlight(vN, vL, vToCamera, fSpecularPower) * fAtt);
        }
    }
    vOutDiffuse = clamp(vOutDiffuse, 0.0, 1.0);
    vOutSpecular = clamp(vOutSpecular, 0.0, 1.0);
}

void SGX_Light_Spot_Diffuse(in float3 vNormal, in float3 vToLight, in float3 vNegLightDir,
                            in float4 vAttParams, in float3 vSpotParams, in float3 vDiffuseColour,
                            in float3 vBaseColour, out float3 vOutColour)
{
    float fDistance = length(vToLight);
    vOutColour = vBaseColour;
    float fAtt = SGXNormalMap_Attenuation(vAttParams, fDistance);
    if (fAtt > 0.0 && fDistance > 0.0)
    {
        float3 vN = SGXNormalMap_Normalize(vNormal);
        float3 vL = vToLight / fDistance;
        float nDotL = max(dot(vN, vL), 0.0);
        vOutColour += vDiffuseColour * (nDotL * fAtt * SGXNormalMap_Spot(vSpotParams, vL, vNegLightDir));
    }
    vOutColour = clamp(vOutColour, 0.0, 1.0);
}

void SGX_Light_Spot_DiffuseSpecular(in float3 vNormal, in float3 vToCamera, in float3 vToLight,
                                    in float3 vNegLightDir, in float4 vAttParams, in float3 vSpotParams,
                                    in float3 vDiffuseColour, in float3 vSpecularColour,
                                    in float fSpecularPower, in float3 vBaseDiffuseColour,
                                    in float3 vBaseSpecularColour, out float3 vOutDiffuse,
                                    out float3 vOutSpecular)
{
    float fDistance = length(vToLight);
    vOutDiffuse = vBaseDiffuseColour;
    vOutSpecular = vBaseSpecularColour;
    float fAtt = SGXNormalMap_Attenuation(vAttParams, fDistance);
    if (fAtt > 0.0 && fDistance > 0.0)
    {
        float3 vN = SGXNormalMap_Normalize(vNormal);
        float3 vL = vToLight / fDistance;
        float nDotL = dot(vN, vL);
        if (nDotL > 0.0)
        {
            float fScale = fAtt * SGXNormalMap_Spot(vSpotParams, vL, vNegLightDir);
            vOutDiffuse += vDiffuseColour * (nDotL * fScale);
            vOutSpecular +=
                vSpecularColour * (SGXNormalMap_Highlight(vN, vL, vToCamera, fSpecularPower) * fScale);
        }
    }
    vOutDiffuse = clamp(vOutDiffuse, 0.0, 1.0);
    vOutSpecular = clamp(vOutSpecular, 0.0, 1.0);
}
