#version 120
// SGXLib_NormalMapLighting.glsl
// Normal-map lighting: lighting with normals fetched from a normal map.
// GLSL 1.20 shader object; compiled on its own and attached to the generated programs that call it.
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

vec3 SGXNormalMap_Normalize(in vec3 v)
{
    float len = length(v);
    return len > 0.0 ? v / len : vec3(0.0);
}

float SGXNormalMap_Attenuation(in vec4 vAttParams, in float fDistance)
{
    if (fDistance > vAttParams.x)
        return 0.0;
    return 1.0 / (vAttParams.y + vAttParams.z * fDistance + vAttParams.w * fDistance * fDistance);
}

float SGXNormalMap_Spot(in vec3 vSpotParams, in vec3 vToLight, in vec3 vNegSpotDirection)
{
    float cosAngle = dot(vToLight, SGXNormalMap_Normalize(vNegSpotDirection));
    float range = max(vSpotParams.x - vSpotParams.y, 1e-6);
    float x = clamp((cosAngle - vSpotParams.y) / range, 0.0, 1.0);
    if (x <= 0.0)
        return 0.0;
    return clamp(pow(x, vSpotParams.z), 0.0, 1.0);
}

float SGXNormalMap_Highlight(in vec3 vNormal, in vec3 vToLight, in vec3 vToCamera, in float fShininess)
{
    vec3 vHalf = SGXNormalMap_Normalize(vToLight + SGXNormalMap_Normalize(vToCamera));
    float nDotH = dot(vNormal, vHalf);
    if (nDotH <= 0.0)
        return 0.0;
    return pow(nDotH, fShininess);
}

// The rows T, B = N x T and N: the matrix takes object-space vectors into tangent space.
void SGX_ConstructTBNMatrix(in vec3 vNormal, in vec3 vTangent, out mat3 mTBN)
{
    vec3 vBinormal = cross(vNormal, vTangent);
    mTBN = transpose(mat3(vTangent, vBinormal, vNormal));
}

// A vector by the tangent-space matrix.
void SGX_TransformNormal(in mat3 m, in vec3 vIn, out vec3 vOut)
{
    vOut = m * vIn;
}

// A vector by the rotation part of the matrix (the inverse world rotation).
void SGX_TransformNormal(in mat4 m, in vec3 vIn, out vec3 vOut)
{
    vOut = mat3(m) * vIn;
}

// The position by the world matrix.
void SGX_TransformPosition(in mat4 m, in vec4 vPos, out vec3 vOut)
{
    vOut = (m * vPos).xyz;
}

void SGX_FetchNormal(in sampler2D s, in vec2 vTexCoord, out vec3 vNormal)
{
    vNormal = texture2D(s, vTexCoord).xyz * 2.0 - 1.0;
}

void SGX_Light_Directional_Diffuse(in vec3 vNormal, in vec3 vLightDir, in vec3 vDiffuseColour,
                                   in vec3 vBaseColour, out vec3 vOutColour)
{
    vec3 vN = SGXNormalMap_Normalize(vNormal);
    float nDotL = max(dot(vN, SGXNormalMap_Normalize(vLightDir)), 0.0);
    vOutColour = clamp(vBaseColour + vDiffuseColour * nDotL, 0.0, 1.0);
}

void SGX_Light_Directional_DiffuseSpecular(in vec3 vNormal, in vec3 vToCamera, in vec3 vLightDir,
                                           in vec3 vDiffuseColour, in vec3 vSpecularColour,
                                           in float fSpecularPower, in vec3 vBaseDiffuseColour,
                                           in vec3 vBaseSpecularColour, out vec3 vOutDiffuse,
                                           out vec3 vOutSpecular)
{
    vec3 vN = SGXNormalMap_Normalize(vNormal);
    vec3 vL = SGXNormalMap_Normalize(vLightDir);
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

void SGX_Light_Point_Diffuse(in vec3 vNormal, in vec3 vToLight, in vec4 vAttParams,
                             in vec3 vDiffuseColour, in vec3 vBaseColour, out vec3 vOutColour)
{
    float fDistance = length(vToLight);
    vOutColour = vBaseColour;
    float fAtt = SGXNormalMap_Attenuation(vAttParams, fDistance);
    if (fAtt > 0.0 && fDistance > 0.0)
    {
        vec3 vN = SGXNormalMap_Normalize(vNormal);
        float nDotL = max(dot(vN, vToLight / fDistance), 0.0);
        vOutColour += vDiffuseColour * (nDotL * fAtt);
    }
    vOutColour = clamp(vOutColour, 0.0, 1.0);
}

void SGX_Light_Point_DiffuseSpecular(in vec3 vNormal, in vec3 vToCamera, in vec3 vToLight,
                                     in vec4 vAttParams, in vec3 vDiffuseColour,
                                     in vec3 vSpecularColour, in float fSpecularPower,
                                     in vec3 vBaseDiffuseColour, in vec3 vBaseSpecularColour,
                                     out vec3 vOutDiffuse, out vec3 vOutSpecular)
{
    float fDistance = length(vToLight);
    vOutDiffuse = vBaseDiffuseColour;
    vOutSpecular = vBaseSpecularColour;
    float fAtt = SGXNormalMap_Attenuation(vAttParams, fDistance);
    if (fAtt > 0.0 && fDistance > 0.0)
    {
        vec3 vN = SGXNormalMap_Normalize(vNormal);
        vec3 vL = vToLight / fDistance;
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

void SGX_Light_Spot_Diffuse(in vec3 vNormal, in vec3 vToLight, in vec3 vNegLightDir,
                            in vec4 vAttParams, in vec3 vSpotParams, in vec3 vDiffuseColour,
                            in vec3 vBaseColour, out vec3 vOutColour)
{
    float fDistance = length(vToLight);
    vOutColour = vBaseColour;
    float fAtt = SGXNormalMap_Attenuation(vAttParams, fDistance);
    if (fAtt > 0.0 && fDistance > 0.0)
    {
        vec3 vN = SGXNormalMap_Normalize(vNormal);
        vec3 vL = vToLight / fDistance;
        float nDotL = max(dot(vN, vL), 0.0);
        vOutColour += vDiffuseColour * (nDotL * fAtt * SGXNormalMap_Spot(vSpotParams, vL, vNegLightDir));
    }
    vOutColour = clamp(vOutColour, 0.0, 1.0);
}

void SGX_Light_Spot_DiffuseSpecular(in vec3 vNormal, in vec3 vToCamera, in vec3 vToLight,
                                    in vec3 vNegLightDir, in vec4 vAttParams, in vec3 vSpotParams,
                                    in vec3 vDiffuseColour, in vec3 vSpecularColour,
                                    in float fSpecularPower, in vec3 vBaseDiffuseColour,
                                    in vec3 vBaseSpecularColour, out vec3 vOutDiffuse,
                                    out vec3 vOutSpecular)
{
    float fDistance = length(vToLight);
    vOutDiffuse = vBaseDiffuseColour;
    vOutSpecular = vBaseSpecularColour;
    float fAtt = SGXNormalMap_Attenuation(vAttParams, fDistance);
    if (fAtt > 0.0 && fDistance > 0.0)
    {
        vec3 vN = SGXNormalMap_Normalize(vNormal);
        vec3 vL = vToLight / fDistance;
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
