// FFPLib_Lighting.fxh
// Fixed-function per-vertex lighting: directional, point and spot lights.
// The functions of FFPLib_Lighting.cg and FFPLib_Lighting.hlsl, in the words Cg and HLSL share:
// each of those files includes this one after the few macros that spell what its language says
// differently.
//
// The fixed-function lighting model of the reference path: view space, local viewer, Blinn-Phong
// specular with the half vector and no highlight where N.L <= 0. Each light function adds one
// light to the diffuse and specular sums it is given and writes them back clamped to 0..1, as GL
// clamps lit colours; the contributions are never negative, so clamping after every light equals
// clamping the final sum.
//
// The bodies have no data-dependent branches: every test selects between two values that are
// both computed. A vertex program with several lights then computes what all of them share (the
// view-space position and normal, the eye vector) once: after the library is linked in and the
// calls inlined, those are identical expressions the compiler merges, which it cannot do across
// the arms of an if.
//
// Uniforms as the lighting stage writes them: the light direction holds the view-space unit
// vector towards a directional light ((-direction, 0) transformed: a light keeps its direction
// normalised and the view only turns it, so the vertices need not normalise it again; a light
// without a direction gives zero, which lights nothing), the spot direction holds the negated
// view-space spot direction as a unit vector (the stage normalises it),
// attenuation = (range, constant, linear, quadratic) and spot parameters = (cos(inner / 2),
// cos(outer / 2), falloff).

// Unit vector, or zero for a zero vector (a degenerate normal, a vertex at the eye, the half
// vector of a light exactly opposite the eye): a NaN would survive even the black colours of an
// unused slot. The floor under the squared length (a normal float) keeps the inverse square root
// finite, so a zero vector scales to zero without a select.
float3 FFPLighting_Normalize(in float3 v)
{
    return v * rsqrt(max(dot(v, v), 1e-37));
}

// The unit vector from the vertex to a light and the distance between them, from one inverse
// square root (zero and zero when the light sits on the vertex).
float3 FFPLighting_ToLight(in float3 vLightPosView, in float3 vViewPos, out float fDistance)
{
    float3 v = vLightPosView - vViewPos;
    float lengthSquared = dot(v, v);
    float inverseLength = rsqrt(max(lengthSquared, 1e-37));
    fDistance = lengthSquared * inverseLength;
    return v * inverseLength;
}

float3 FFPLighting_ViewNormal(in float4x4 mWorldViewIT, in float3 vNormal)
{
    return FFPLighting_Normalize(mul((float3x3)mWorldViewIT, vNormal));
}

float3 FFPLighting_ViewPosition(in float4x4 mWorldView, in float4 vPos)
{
    return (mul(mWorldView, vPos)).xyz;
}

// 1 / (c + l d + q d^2), zero beyond the range.
float FFPLighting_Attenuation(in float4 vAttParams, in float fDistance)
{
    float fAtt =
        1.0 / (vAttParams.y + vAttParams.z * fDistance + vAttParams.w * fDistance * fDistance);
    return fDistance > vAttParams.x ? 0.0 : fAtt;
}

// The share of a point or spot light that reaches the vertex: the attenuation, or nothing when
// the light is out of range or sits on the vertex (where the direction to it has no value).
float FFPLighting_Reach(in float fAtt, in float fDistance)
{
    return fAtt > 0.0 && fDistance > 0.0 ? fAtt : 0.0;
}

// ((cos a - cos(outer / 2)) / (cos(inner / 2) - cos(outer / 2)))^falloff, clamped to 0..1, where
// a is the angle between the spot direction and the ray from the light to the vertex. Nothing is
// lit on or outside the outer cone, whatever the falloff (pow(0, 0) has no value).
float FFPLighting_Spot(in float3 vSpotParams, in float3 vToLight, in float3 vNegSpotDirection)
{
    float cosAngle = dot(vToLight, vNegSpotDirection);
    float range = max(vSpotParams.x - vSpotParams.y, 1e-6);
    float x = clamp((cosAngle - vSpotParams.y) / range, 0.0, 1.0);
    // A power of 0 < x <= 1 is positive: only a negative falloff can take it above 1.
    float fSpot = min(pow(x, vSpotParams.z), 1.0);
    return x > 0.0 ? fSpot : 0.0;
}

// The Blinn-Phong highlight: (N.H)^shininess with H between the light and the eye (local
// viewer: the eye vector points from the vertex to the origin of view space); nothing where the
// light is behind the surface (N.L <= 0) or the half vector faces away from the normal.
float FFPLighting_Highlight(in float3 vNormal, in float3 vToLight, in float nDotL, in float3 vViewPos,
                            in float fShininess)
{
    float3 vHalf = FFPLighting_Normalize(vToLight + FFPLighting_Normalize(-vViewPos));
    float nDotH = dot(vNormal, vHalf);
    float fHighlight = pow(max(nDotH, 0.0), fShininess);
    return nDotL > 0.0 && nDotH > 0.0 ? fHighlight : 0.0;
}

void FFP_Light_Directional_Diffuse(in float4x4 mWorldViewIT, in float3 vNormal, in float3 vLightDirView,
                                   in float3 vDiffuseColour, in float3 vBaseColour,
                                   out float3 vOutColour)
{
    float3 vN = FFPLighting_ViewNormal(mWorldViewIT, vNormal);
    float nDotL = max(dot(vN, vLightDirView), 0.0);
    vOutColour = clamp(vBaseColour + vDiffuseColour * nDotL, 0.0, 1.0);
}

void FFP_Light_Directional_DiffuseSpecular(in float4x4 mWorldView, in float4 vPos, in float4x4 mWorldViewIT,
                                           in float3 vNormal, in float3 vLightDirView,
                                           in float3 vDiffuseColour, in float3 vSpecularColour,
                                           in float fSpecularPower, in float3 vBaseDiffuseColour,
                                           in float3 vBaseSpecularColour, out float3 vOutDiffuse,
                                           out float3 vOutSpecular)
{
    float3 vViewPos = FFPLighting_ViewPosition(mWorldView, vPos);
    float3 vN = FFPLighting_ViewNormal(mWorldViewIT, vNormal);
    float3 vL = vLightDirView;
    float nDotL = dot(vN, vL);
    float fHighlight = FFPLighting_Highlight(vN, vL, nDotL, vViewPos, fSpecularPower);
    vOutDiffuse = clamp(vBaseDiffuseColour + vDiffuseColour * max(nDotL, 0.0), 0.0, 1.0);
    vOutSpecular = clamp(vBaseSpecularColour + vSpecularColour * fHighlight, 0.0, 1.0);
}

void FFP_Light_Point_Diffuse(in float4x4 mWorldView, in float4 vPos, in float4x4 mWorldViewIT,
                             in float3 vNormal, in float3 vLightPosView, in float4 vAttParams,
                             in float3 vDiffuseColour, in float3 vBaseColour, out float3 vOutColour)
{
    float3 vViewPos = FFPLighting_ViewPosition(mWorldView, vPos);
    float fDistance;
    float3 vL = FFPLighting_ToLight(vLightPosView, vViewPos, fDistance);
    float fReach = FFPLighting_Reach(FFPLighting_Attenuation(vAttParams, fDistance), fDistance);
    float3 vN = FFPLighting_ViewNormal(mWorldViewIT, vNormal);
    float nDotL = max(dot(vN, vL), 0.0);
    vOutColour = clamp(vBaseColour + vDiffuseColour * (nDotL * fReach), 0.0, 1.0);
}

void FFP_Light_Point_DiffuseSpecular(in float4x4 mWorldView, in float4 vPos, in float4x4 mWorldViewIT,
                                     in float3 vNormal, in float3 vLightPosView, in float4 vAttParams,
                                     in float3 vDiffuseColour, in float3 vSpecularColour,
                                     in float fSpecularPower, in float3 vBaseDiffuseColour,
                                     in float3 vBaseSpecularColour, out float3 vOutDiffuse,
                                     out float3 vOutSpecular)
{
    float3 vViewPos = FFPLighting_ViewPosition(mWorldView, vPos);
    float fDistance;
    float3 vL = FFPLighting_ToLight(vLightPosView, vViewPos, fDistance);
    float fReach = FFPLighting_Reach(FFPLighting_Attenuation(vAttParams, fDistance), fDistance);
    float3 vN = FFPLighting_ViewNormal(mWorldViewIT, vNormal);
    float nDotL = dot(vN, vL);
    float fHighlight = FFPLighting_Highlight(vN, vL, nDotL, vViewPos, fSpecularPower);
    vOutDiffuse = clamp(vBaseDiffuseColour + vDiffuseColour * (max(nDotL, 0.0) * fReach), 0.0, 1.0);
    vOutSpecular = clamp(vBaseSpecularColour + vSpecularColour * (fHighlight * fReach), 0.0, 1.0);
}

void FFP_Light_Spot_Diffuse(in float4x4 mWorldView, in float4 vPos, in float4x4 mWorldViewIT,
                            in float3 vNormal, in float3 vLightPosView, in float3 vNegLightDirView,
                            in float4 vAttParams, in float3 vSpotParams, in float3 vDiffuseColour,
                            in float3 vBaseColour, out float3 vOutColour)
{
    float3 vViewPos = FFPLighting_ViewPosition(mWorldView, vPos);
    float fDistance;
    float3 vL = FFPLighting_ToLight(vLightPosView, vViewPos, fDistance);
    float fReach = FFPLighting_Reach(FFPLighting_Attenuation(vAttParams, fDistance), fDistance);
    float3 vN = FFPLighting_ViewNormal(mWorldViewIT, vNormal);
    float fScale = fReach * FFPLighting_Spot(vSpotParams, vL, vNegLightDirView);
    float nDotL = max(dot(vN, vL), 0.0);
    vOutColour = clamp(vBaseColour + vDiffuseColour * (nDotL * fScale), 0.0, 1.0);
}

void FFP_Light_Spot_DiffuseSpecular(in float4x4 mWorldView, in float4 vPos, in float4x4 mWorldViewIT,
                                    in float3 vNormal, in float3 vLightPosView,
                                    in float3 vNegLightDirView, in float4 vAttParams,
                                    in float3 vSpotParams, in float3 vDiffuseColour,
                                    in float3 vSpecularColour, in float fSpecularPower,
                                    in float3 vBaseDiffuseColour, in float3 vBaseSpecularColour,
                                    out float3 vOutDiffuse, out float3 vOutSpecular)
{
    float3 vViewPos = FFPLighting_ViewPosition(mWorldView, vPos);
    float fDistance;
    float3 vL = FFPLighting_ToLight(vLightPosView, vViewPos, fDistance);
    float fReach = FFPLighting_Reach(FFPLighting_Attenuation(vAttParams, fDistance), fDistance);
    float3 vN = FFPLighting_ViewNormal(mWorldViewIT, vNormal);
    float fScale = fReach * FFPLighting_Spot(vSpotParams, vL, vNegLightDirView);
    float nDotL = dot(vN, vL);
    float fHighlight = FFPLighting_Highlight(vN, vL, nDotL, vViewPos, fSpecularPower);
    vOutDiffuse = clamp(vBaseDiffuseColour + vDiffuseColour * (max(nDotL, 0.0) * fScale), 0.0, 1.0);
    vOutSpecular = clamp(vBaseSpecularColour + vSpecularColour * (fHighlight * fScale), 0.0, 1.0);
}

// The slot variants, for programs with fixed light slots: each takes the slot's index among the
// slots of its light type and the active count of that type (the slots of the type that hold a
// light), calls the light function above when the index is below the count and otherwise
// passes the sums through. The test reads uniforms alone, so every vertex of a draw takes the
// same side: where the driver skips a branch no vertex takes, an empty slot costs the test
// instead of its light (llvmpipe runs both sides, and the arms are not merged across slots,
// so the stage calls these only when asked).
void FFP_Light_Directional_Diffuse_Slot(in float fSlot, in float fActive, in float4x4 mWorldViewIT,
                                        in float3 vNormal, in float3 vLightDirView,
                                        in float3 vDiffuseColour, in float3 vBaseColour,
                                        out float3 vOutColour)
{
    vOutColour = vBaseColour;
    if (fSlot < fActive)
        FFP_Light_Directional_Diffuse(mWorldViewIT, vNormal, vLightDirView, vDiffuseColour,
                                      vBaseColour, vOutColour);
}

void FFP_Light_Directional_DiffuseSpecular_Slot(
    in float fSlot, in float fActive, in float4x4 mWorldView, in float4 vPos, in float4x4 mWorldViewIT,
    in float3 vNormal, in float3 vLightDirView, in float3 vDiffuseColour, in float3 vSpecularColour,
    in float fSpecularPower, in float3 vBaseDiffuseColour, in float3 vBaseSpecularColour,
    out float3 vOutDiffuse, out float3 vOutSpecular)
{
    vOutDiffuse = vBaseDiffuseColour;
    vOutSpecular = vBaseSpecularColour;
    if (fSlot < fActive)
        FFP_Light_Directional_DiffuseSpecular(mWorldView, vPos, mWorldViewIT, vNormal,
                                              vLightDirView, vDiffuseColour, vSpecularColour,
                                              fSpecularPower, vBaseDiffuseColour,
                                              vBaseSpecularColour, vOutDiffuse, vOutSpecular);
}

void FFP_Light_Point_Diffuse_Slot(in float fSlot, in float fActive, in float4x4 mWorldView,
                                  in float4 vPos, in float4x4 mWorldViewIT, in float3 vNormal,
                                  in float3 vLightPosView, in float4 vAttParams,
                                  in float3 vDiffuseColour, in float3 vBaseColour,
                                  out float3 vOutColour)
{
    vOutColour = vBaseColour;
    if (fSlot < fActive)
        FFP_Light_Point_Diffuse(mWorldView, vPos, mWorldViewIT, vNormal, vLightPosView,
                                vAttParams, vDiffuseColour, vBaseColour, vOutColour);
}

void FFP_Light_Point_DiffuseSpecular_Slot(
    in float fSlot, in float fActive, in float4x4 mWorldView, in float4 vPos, in float4x4 mWorldViewIT,
    in float3 vNormal, in float3 vLightPosView, in float4 vAttParams, in float3 vDiffuseColour,
    in float3 vSpecularColour, in float fSpecularPower, in float3 vBaseDiffuseColour,
    in float3 vBaseSpecularColour, out float3 vOutDiffuse, out float3 vOutSpecular)
{
    vOutDiffuse = vBaseDiffuseColour;
    vOutSpecular = vBaseSpecularColour;
    if (fSlot < fActive)
        FFP_Light_Point_DiffuseSpecular(mWorldView, vPos, mWorldViewIT, vNormal, vLightPosView,
                                        vAttParams, vDiffuseColour, vSpecularColour,
                                        fSpecularPower, vBaseDiffuseColour, vBaseSpecularColour,
                                        vOutDiffuse, vOutSpecular);
}

void FFP_Light_Spot_Diffuse_Slot(in float fSlot, in float fActive, in float4x4 mWorldView,
                                 in float4 vPos, in float4x4 mWorldViewIT, in float3 vNormal,
                                 in float3 vLightPosView, in float3 vNegLightDirView,
                                 in float4 vAttParams, in float3 vSpotParams, in float3 vDiffuseColour,
                                 in float3 vBaseColour, out float3 vOutColour)
{
    vOutColour = vBaseColour;
    if (fSlot < fActive)
        FFP_Light_Spot_Diffuse(mWorldView, vPos, mWorldViewIT, vNormal, vLightPosView,
                               vNegLightDirView, vAttParams, vSpotParams, vDiffuseColour,
                               vBaseColour, vOutColour);
}

void FFP_Light_Spot_DiffuseSpecular_Slot(
    in float fSlot, in float fActive, in float4x4 mWorldView, in float4 vPos, in float4x4 mWorldViewIT,
    in float3 vNormal, in float3 vLightPosView, in float3 vNegLightDirView, in float4 vAttParams,
    in float3 vSpotParams, in float3 vDiffuseColour, in float3 vSpecularColour,
    in float fSpecularPower, in float3 vBaseDiffuseColour, in float3 vBaseSpecularColour,
    out float3 vOutDiffuse, out float3 vOutSpecular)
{
    vOutDiffuse = vBaseDiffuseColour;
    vOutSpecular = vBaseSpecularColour;
    if (fSlot < fActive)
        FFP_Light_Spot_DiffuseSpecular(mWorldView, vPos, mWorldViewIT, vNormal, vLightPosView,
                                       vNegLightDirView, vAttParams, vSpotParams, vDiffuseColour,
                                       vSpecularColour, fSpecularPower, vBaseDiffuseColour,
                                       vBaseSpecularColour, vOutDiffuse, vOutSpecular);
}
