// SGXLib_PerPixelLighting.fxh
// Per-pixel lighting: normals and positions in view space, lighting in the fragment program.
// The functions of SGXLib_PerPixelLighting.cg and SGXLib_PerPixelLighting.hlsl, in the words Cg and
// HLSL share: each of those files includes this one after the few macros that spell what its
// language says differently.
//
// The lighting model of FFPLib_Lighting evaluated for every pixel: view space, local viewer,
// Blinn-Phong specular with the half vector and no highlight where N.L <= 0, attenuation
// 1 / (c + l d + q d^2) and zero beyond the range, the spot factor
// ((cos a - cos(outer / 2)) / (cos(inner / 2) - cos(outer / 2)))^falloff clamped to 0..1. The
// vertex program hands over the view-space normal (renormalised here, as interpolation shortens
// it) and the view-space position. Each light function adds one light to the sums it is given
// and writes them back clamped to 0..1; contributions are never negative, so this equals clamping
// the final sum.
//
// As in FFPLib_Lighting the bodies have no data-dependent branches: every test selects between
// two values that are both computed. A fragment program with several lights then renormalises the
// normal and makes the eye vector once: after the library is linked in and the calls inlined,
// those are identical expressions the compiler merges, which it cannot do across the arms of an
// if. The directional and spot directions arrive as unit vectors (a light keeps its direction
// normalised, the view only turns it, and the stage normalises the spot direction), so the
// pixels need not normalise them again.

// Unit vector, or zero for a zero vector (a degenerate normal, a pixel at the eye, the half
// vector of a light exactly opposite the eye): a NaN would survive even the black colours of an
// unused slot. The floor under the squared length (a normal float) keeps the inverse square root
// finite, so a zero vector scales to zero without a select.
float3 SGXPerPixel_Normalize(in float3 v)
{
    return v * rsqrt(max(dot(v, v), 1e-37));
}

// The unit vector from the pixel to a light and the distance between them, from one inverse
// square root (zero and zero when the light sits on the pixel).
float3 SGXPerPixel_ToLight(in float3 vLightPosView, in float3 vViewPos, out float fDistance)
{
    float3 v = vLightPosView - vViewPos;
    float lengthSquared = dot(v, v);
    float inverseLength = rsqrt(max(lengthSquared, 1e-37));
    fDistance = lengthSquared * inverseLength;
    return v * inverseLength;
}

// The share of a point or spot light that reaches the pixel: 1 / (c + l d + q d^2), or nothing
// beyond the range or when the light sits on the pixel (where the direction to it has no value).
float SGXPerPixel_Reach(in float4 vAttParams, in float fDistance)
{
    float fAtt =
        1.0 / (vAttParams.y + vAttParams.z * fDistance + vAttParams.w * fDistance * fDistance);
    return fDistance > vAttParams.x || !(fAtt > 0.0 && fDistance > 0.0) ? 0.0 : fAtt;
}

// Nothing is lit on or outside the outer cone, whatever the falloff (pow(0, 0) has no value).
float SGXPerPixel_Spot(in float3 vSpotParams, in float3 vToLight, in float3 vNegSpotDirection)
{
    float cosAngle = dot(vToLight, vNegSpotDirection);
    float range = max(vSpotParams.x - vSpotParams.y, 1e-6);
    float x = clamp((cosAngle - vSpotParams.y) / range, 0.0, 1.0);
    // A power of 0 < x <= 1 is positive: only a negative falloff can take it above 1.
    float fSpot = min(pow(x, vSpotParams.z), 1.0);
    return x > 0.0 ? fSpot : 0.0;
}

// (N.H)^shininess with H between the light and the eye; nothing where the light is behind the
// surface (N.L <= 0) or the half vector faces away from the normal.
float SGXPerPixel_Highlight(in float3 vNormal, in float3 vToLight, in float nDotL, in float3 vViewPos,
                            in float fShininess)
{
    float3 vHalf = SGXPerPixel_Normalize(vToLight + SGXPerPixel_Normalize(-vViewPos));
    float nDotH = dot(vNormal, vHalf);
    float fHighlight = pow(max(nDotH, 0.0), fShininess);
    return nDotL > 0.0 && nDotH > 0.0 ? fHighlight : 0.0;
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
    float nDotL = max(dot(vN, vLightDirView), 0.0);
    vOutColour = clamp(vBaseColour + vDiffuseColour * nDotL, 0.0, 1.0);
}

void SGX_Light_Directional_DiffuseSpecular(in float3 vNormal, in float3 vViewPos,
                                           in float3 vLightDirView, in float3 vDiffuseColour,
                                           in float3 vSpecularColour, in float fSpecularPower,
                                           in float3 vBaseDiffuseColour, in float3 vBaseSpecularColour,
                                           out float3 vOutDiffuse, out float3 vOutSpecular)
{
    float3 vN = SGXPerPixel_Normalize(vNormal);
    float3 vL = vLightDirView;
    float nDotL = dot(vN, vL);
    float fHighlight = SGXPerPixel_Highlight(vN, vL, nDotL, vViewPos, fSpecularPower);
    vOutDiffuse = clamp(vBaseDiffuseColour + vDiffuseColour * max(nDotL, 0.0), 0.0, 1.0);
    vOutSpecular = clamp(vBaseSpecularColour + vSpecularColour * fHighlight, 0.0, 1.0);
}

void SGX_Light_Point_Diffuse(in float3 vNormal, in float3 vViewPos, in float3 vLightPosView,
                             in float4 vAttParams, in float3 vDiffuseColour, in float3 vBaseColour,
                             out float3 vOutColour)
{
    float fDistance;
    float3 vL = SGXPerPixel_ToLight(vLightPosView, vViewPos, fDistance);
    float fReach = SGXPerPixel_Reach(vAttParams, fDistance);
    float nDotL = max(dot(SGXPerPixel_Normalize(vNormal), vL), 0.0);
    vOutColour = clamp(vBaseColour + vDiffuseColour * (nDotL * fReach), 0.0, 1.0);
}

void SGX_Light_Point_DiffuseSpecular(in float3 vNormal, in float3 vViewPos, in float3 vLightPosView,
                                     in float4 vAttParams, in float3 vDiffuseColour,
                                     in float3 vSpecularColour, in float fSpecularPower,
                                     in float3 vBaseDiffuseColour, in float3 vBaseSpecularColour,
                                     out float3 vOutDiffuse, out float3 vOutSpecular)
{
    float fDistance;
    float3 vL = SGXPerPixel_ToLight(vLightPosView, vViewPos, fDistance);
    float fReach = SGXPerPixel_Reach(vAttParams, fDistance);
    float3 vN = SGXPerPixel_Normalize(vNormal);
    float nDotL = dot(vN, vL);
    float fHighlight = SGXPerPixel_Highlight(vN, vL, nDotL, vViewPos, fSpecularPower);
    vOutDiffuse = clamp(vBaseDiffuseColour + vDiffuseColour * (max(nDotL, 0.0) * fReach), 0.0, 1.0);
    vOutSpecular = clamp(vBaseSpecularColour + vSpecularColour * (fHighlight * fReach), 0.0, 1.0);
}

void SGX_Light_Spot_Diffuse(in float3 vNormal, in float3 vViewPos, in float3 vLightPosView,
                            in float3 vNegLightDirView, in float4 vAttParams, in float3 vSpotParams,
                            in float3 vDiffuseColour, in float3 vBaseColour, out float3 vOutColour)
{
    float fDistance;
    float3 vL = SGXPerPixel_ToLight(vLightPosView, vViewPos, fDistance);
    float fScale = SGXPerPixel_Reach(vAttParams, fDistance) *
                   SGXPerPixel_Spot(vSpotParams, vL, vNegLightDirView);
    float nDotL = max(dot(SGXPerPixel_Normalize(vNormal), vL), 0.0);
    vOutColour = clamp(vBaseColour + vDiffuseColour * (nDotL * fScale), 0.0, 1.0);
}

void SGX_Light_Spot_DiffuseSpecular(in float3 vNormal, in float3 vViewPos, in float3 vLightPosView,
                                    in float3 vNegLightDirView, in float4 vAttParams,
                                    in float3 vSpotParams, in float3 vDiffuseColour,
                                    in float3 vSpecularColour, in float fSpecularPower,
                                    in float3 vBaseDiffuseColour, in float3 vBaseSpecularColour,
                                    out float3 vOutDiffuse, out float3 vOutSpecular)
{
    float fDistance;
    float3 vL = SGXPerPixel_ToLight(vLightPosView, vViewPos, fDistance);
    float fScale = SGXPerPixel_Reach(vAttParams, fDistance) *
                   SGXPerPixel_Spot(vSpotParams, vL, vNegLightDirView);
    float3 vN = SGXPerPixel_Normalize(vNormal);
    float nDotL = dot(vN, vL);
    float fHighlight = SGXPerPixel_Highlight(vN, vL, nDotL, vViewPos, fSpecularPower);
    vOutDiffuse = clamp(vBaseDiffuseColour + vDiffuseColour * (max(nDotL, 0.0) * fScale), 0.0, 1.0);
    vOutSpecular = clamp(vBaseSpecularColour + vSpecularColour * (fHighlight * fScale), 0.0, 1.0);
}

// The slot variants, for programs with fixed light slots: each takes the slot's index among the
// slots of its light type and the active count of that type (the slots of the type that hold a
// light), calls the light function above when the index is below the count and otherwise
// passes the sums through. The test reads uniforms alone, so every pixel of a draw takes the
// same side: where the driver skips a branch no pixel takes, an empty slot costs the test
// instead of its light (llvmpipe runs both sides, so the stage calls these only
// when asked).
void SGX_Light_Directional_Diffuse_Slot(in float fSlot, in float fActive, in float3 vNormal,
                                        in float3 vLightDirView, in float3 vDiffuseColour,
                                        in float3 vBaseColour, out float3 vOutColour)
{
    vOutColour = vBaseColour;
    if (fSlot < fActive)
        SGX_Light_Directional_Diffuse(vNormal, vLightDirView, vDiffuseColour, vBaseColour,
                                      vOutColour);
}

void SGX_Light_Directional_DiffuseSpecular_Slot(
    in float fSlot, in float fActive, in float3 vNormal, in float3 vViewPos, in float3 vLightDirView,
    in float3 vDiffuseColour, in float3 vSpecularColour, in float fSpecularPower,
    in float3 vBaseDiffuseColour, in float3 vBaseSpecularColour, out float3 vOutDiffuse,
    out float3 vOutSpecular)
{
    vOutDiffuse = vBaseDiffuseColour;
    vOutSpecular = vBaseSpecularColour;
    if (fSlot < fActive)
        SGX_Light_Directional_DiffuseSpecular(vNormal, vViewPos, vLightDirView, vDiffuseColour,
                                              vSpecularColour, fSpecularPower, vBaseDiffuseColour,
                                              vBaseSpecularColour, vOutDiffuse, vOutSpecular);
}

void SGX_Light_Point_Diffuse_Slot(in float fSlot, in float fActive, in float3 vNormal,
                                  in float3 vViewPos, in float3 vLightPosView, in float4 vAttParams,
                                  in float3 vDiffuseColour, in float3 vBaseColour,
                                  out float3 vOutColour)
{
    vOutColour = vBaseColour;
    if (fSlot < fActive)
        SGX_Light_Point_Diffuse(vNormal, vViewPos, vLightPosView, vAttParams, vDiffuseColour,
                                vBaseColour, vOutColour);
}

void SGX_Light_Point_DiffuseSpecular_Slot(
    in float fSlot, in float fActive, in float3 vNormal, in float3 vViewPos, in float3 vLightPosView,
    in float4 vAttParams, in float3 vDiffuseColour, in float3 vSpecularColour, in float fSpecularPower,
    in float3 vBaseDiffuseColour, in float3 vBaseSpecularColour, out float3 vOutDiffuse,
    out float3 vOutSpecular)
{
    vOutDiffuse = vBaseDiffuseColour;
    vOutSpecular = vBaseSpecularColour;
    if (fSlot < fActive)
        SGX_Light_Point_DiffuseSpecular(vNormal, vViewPos, vLightPosView, vAttParams,
                                        vDiffuseColour, vSpecularColour, fSpecularPower,
                                        vBaseDiffuseColour, vBaseSpecularColour, vOutDiffuse,
                                        vOutSpecular);
}

void SGX_Light_Spot_Diffuse_Slot(in float fSlot, in float fActive, in float3 vNormal,
                                 in float3 vViewPos, in float3 vLightPosView,
                                 in float3 vNegLightDirView, in float4 vAttParams,
                                 in float3 vSpotParams, in float3 vDiffuseColour, in float3 vBaseColour,
                                 out float3 vOutColour)
{
    vOutColour = vBaseColour;
    if (fSlot < fActive)
        SGX_Light_Spot_Diffuse(vNormal, vViewPos, vLightPosView, vNegLightDirView, vAttParams,
                               vSpotParams, vDiffuseColour, vBaseColour, vOutColour);
}

void SGX_Light_Spot_DiffuseSpecular_Slot(
    in float fSlot, in float fActive, in float3 vNormal, in float3 vViewPos, in float3 vLightPosView,
    in float3 vNegLightDirView, in float4 vAttParams, in float3 vSpotParams, in float3 vDiffuseColour,
    in float3 vSpecularColour, in float fSpecularPower, in float3 vBaseDiffuseColour,
    in float3 vBaseSpecularColour, out float3 vOutDiffuse, out float3 vOutSpecular)
{
    vOutDiffuse = vBaseDiffuseColour;
    vOutSpecular = vBaseSpecularColour;
    if (fSlot < fActive)
        SGX_Light_Spot_DiffuseSpecular(vNormal, vViewPos, vLightPosView, vNegLightDirView,
                                       vAttParams, vSpotParams, vDiffuseColour, vSpecularColour,
                                       fSpecularPower, vBaseDiffuseColour, vBaseSpecularColour,
                                       vOutDiffuse, vOutSpecular);
}
