#version 120
// FFPLib_Lighting.glsl, written the plain way: a yardstick for the frame matrix, not a library
// the generator ships. VANTLE_BENCH_PLAIN_LIGHTING=1 puts this folder ahead of the media's
// VantleLib, so the generated programs link this file in place of the shipped one.
//
// The same light functions and signatures with the fixed-function equations written as a
// programmer would write them by hand: the built-in normalize and length, a division for the
// direction, attenuation without the range cut-off, the spot factor as GL's cosine power
// without the cone's penumbra, no guard for zero vectors, and no clamps. It does less than the
// shipped library, and its images differ where those guards and clamps change a value (psnr_db
// tells how much); what it shows is whether a vertex program of the same lights can be made
// cheaper by writing it plainly.

vec3 FFPLighting_ViewNormal(in mat4 mWorldViewIT, in vec3 vNormal)
{
    return normalize(mat3(mWorldViewIT) * vNormal);
}

vec3 FFPLighting_ViewPosition(in mat4 mWorldView, in vec4 vPos)
{
    return (mWorldView * vPos).xyz;
}

vec3 FFPLighting_ToLight(in vec3 vLightPosView, in vec3 vViewPos, out float fDistance)
{
    vec3 v = vLightPosView - vViewPos;
    fDistance = length(v);
    return v / fDistance;
}

float FFPLighting_Attenuation(in vec4 vAttParams, in float fDistance)
{
    return 1.0 / (vAttParams.y + vAttParams.z * fDistance + vAttParams.w * fDistance * fDistance);
}

float FFPLighting_Reach(in float fAtt, in float fDistance)
{
    return fAtt;
}

float FFPLighting_Spot(in vec3 vSpotParams, in vec3 vToLight, in vec3 vNegSpotDirection)
{
    return pow(max(dot(vToLight, vNegSpotDirection), 0.0), vSpotParams.z);
}

float FFPLighting_Highlight(in vec3 vNormal, in vec3 vToLight, in float nDotL, in vec3 vViewPos,
                            in float fShininess)
{
    vec3 vHalf = normalize(vToLight + normalize(-vViewPos));
    return nDotL > 0.0 ? pow(max(dot(vNormal, vHalf), 0.0), fShininess) : 0.0;
}

void FFP_Light_Directional_Diffuse(in mat4 mWorldViewIT, in vec3 vNormal, in vec3 vLightDirView,
                                   in vec3 vDiffuseColour, in vec3 vBaseColour,
                                   out vec3 vOutColour)
{
    vec3 vN = FFPLighting_ViewNormal(mWorldViewIT, vNormal);
    float nDotL = max(dot(vN, vLightDirView), 0.0);
    vOutColour = (vBaseColour + vDiffuseColour * nDotL);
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
    vec3 vL = vLightDirView;
    float nDotL = dot(vN, vL);
    float fHighlight = FFPLighting_Highlight(vN, vL, nDotL, vViewPos, fSpecularPower);
    vOutDiffuse = (vBaseDiffuseColour + vDiffuseColour * max(nDotL, 0.0));
    vOutSpecular = (vBaseSpecularColour + vSpecularColour * fHighlight);
}

void FFP_Light_Point_Diffuse(in mat4 mWorldView, in vec4 vPos, in mat4 mWorldViewIT,
                             in vec3 vNormal, in vec3 vLightPosView, in vec4 vAttParams,
                             in vec3 vDiffuseColour, in vec3 vBaseColour, out vec3 vOutColour)
{
    vec3 vViewPos = FFPLighting_ViewPosition(mWorldView, vPos);
    float fDistance;
    vec3 vL = FFPLighting_ToLight(vLightPosView, vViewPos, fDistance);
    float fReach = FFPLighting_Reach(FFPLighting_Attenuation(vAttParams, fDistance), fDistance);
    vec3 vN = FFPLighting_ViewNormal(mWorldViewIT, vNormal);
    float nDotL = max(dot(vN, vL), 0.0);
    vOutColour = (vBaseColour + vDiffuseColour * (nDotL * fReach));
}

void FFP_Light_Point_DiffuseSpecular(in mat4 mWorldView, in vec4 vPos, in mat4 mWorldViewIT,
                                     in vec3 vNormal, in vec3 vLightPosView, in vec4 vAttParams,
                                     in vec3 vDiffuseColour, in vec3 vSpecularColour,
                                     in float fSpecularPower, in vec3 vBaseDiffuseColour,
                                     in vec3 vBaseSpecularColour, out vec3 vOutDiffuse,
                                     out vec3 vOutSpecular)
{
    vec3 vViewPos = FFPLighting_ViewPosition(mWorldView, vPos);
    float fDistance;
    vec3 vL = FFPLighting_ToLight(vLightPosView, vViewPos, fDistance);
    float fReach = FFPLighting_Reach(FFPLighting_Attenuation(vAttParams, fDistance), fDistance);
    vec3 vN = FFPLighting_ViewNormal(mWorldViewIT, vNormal);
    float nDotL = dot(vN, vL);
    float fHighlight = FFPLighting_Highlight(vN, vL, nDotL, vViewPos, fSpecularPower);
    vOutDiffuse = (vBaseDiffuseColour + vDiffuseColour * (max(nDotL, 0.0) * fReach));
    vOutSpecular = (vBaseSpecularColour + vSpecularColour * (fHighlight * fReach));
}

void FFP_Light_Spot_Diffuse(in mat4 mWorldView, in vec4 vPos, in mat4 mWorldViewIT,
                            in vec3 vNormal, in vec3 vLightPosView, in vec3 vNegLightDirView,
                            in vec4 vAttParams, in vec3 vSpotParams, in vec3 vDiffuseColour,
                            in vec3 vBaseColour, out vec3 vOutColour)
{
    vec3 vViewPos = FFPLighting_ViewPosition(mWorldView, vPos);
    float fDistance;
    vec3 vL = FFPLighting_ToLight(vLightPosView, vViewPos, fDistance);
    float fReach = FFPLighting_Reach(FFPLighting_Attenuation(vAttParams, fDistance), fDistance);
    vec3 vN = FFPLighting_ViewNormal(mWorldViewIT, vNormal);
    float fScale = fReach * FFPLighting_Spot(vSpotParams, vL, vNegLightDirView);
    float nDotL = max(dot(vN, vL), 0.0);
    vOutColour = (vBaseColour + vDiffuseColour * (nDotL * fScale));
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
    float fDistance;
    vec3 vL = FFPLighting_ToLight(vLightPosView, vViewPos, fDistance);
    float fReach = FFPLighting_Reach(FFPLighting_Attenuation(vAttParams, fDistance), fDistance);
    vec3 vN = FFPLighting_ViewNormal(mWorldViewIT, vNormal);
    float fScale = fReach * FFPLighting_Spot(vSpotParams, vL, vNegLightDirView);
    float nDotL = dot(vN, vL);
    float fHighlight = FFPLighting_Highlight(vN, vL, nDotL, vViewPos, fSpecularPower);
    vOutDiffuse = (vBaseDiffuseColour + vDiffuseColour * (max(nDotL, 0.0) * fScale));
    vOutSpecular = (vBaseSpecularColour + vSpecularColour * (fHighlight * fScale));
}
