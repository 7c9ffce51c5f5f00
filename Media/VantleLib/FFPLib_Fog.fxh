// FFPLib_Fog.fxh
// Fixed-function fog: linear, exponential and squared exponential, per vertex or per pixel.
// The functions of FFPLib_Fog.cg and FFPLib_Fog.hlsl, in the words Cg and HLSL share: each of those
// files includes this one after the few macros that spell what its language says differently.
//
// The fog depth is GL's eye-space depth |ze|, which is the clip-space w of a perspective projection
// taken as a magnitude: a vertex behind the eye (of a triangle the near plane clips) lies at a
// positive depth, as GL has it, and the interpolated depth follows GL's between the vertices.
// Fog parameters = (density, start, end, 1 / (end - start)), the last 0 when start equals end.
// The factors are GL's, clamped to 0..1; 1 means no fog. The final colour is
// lerp(fog colour, colour, factor) on the colour channels; GL leaves alpha alone. The colour is
// fogged as it stands, not clamped first: the fixed-function path fogs the unclamped sum of the
// textured colour and the specular colour and clamps only the colour it writes.

float FFPFog_Linear(in float fDepth, in float4 vFogParams)
{
    return clamp((vFogParams.z - fDepth) * vFogParams.w, 0.0, 1.0);
}

float FFPFog_Exp(in float fDepth, in float4 vFogParams)
{
    // Never above 1 for the depths given, which are never negative.
    return min(exp(-vFogParams.x * fDepth), 1.0);
}

float FFPFog_Exp2(in float fDepth, in float4 vFogParams)
{
    float x = vFogParams.x * fDepth;
    // exp of a value never above zero: 0..1 without a clamp.
    return exp(-x * x);
}

// The colour is fogged unclamped, as the per-vertex path and the fixed-function colour sum
// do; the framebuffer clamps the result.
float4 FFPFog_Apply(in float fFogFactor, in float4 vFogColour, in float4 vColour)
{
    return float4(lerp(vFogColour.rgb, vColour.rgb, fFogFactor), vColour.a);
}

void FFP_VertexFog_Linear(in float4x4 mWorldViewProj, in float4 vPos, in float4 vFogParams,
                          out float fFogFactor)
{
    fFogFactor = FFPFog_Linear(abs(mul(mWorldViewProj, vPos).w), vFogParams);
}

void FFP_VertexFog_Exp(in float4x4 mWorldViewProj, in float4 vPos, in float4 vFogParams,
                       out float fFogFactor)
{
    fFogFactor = FFPFog_Exp(abs(mul(mWorldViewProj, vPos).w), vFogParams);
}

void FFP_VertexFog_Exp2(in float4x4 mWorldViewProj, in float4 vPos, in float4 vFogParams,
                        out float fFogFactor)
{
    fFogFactor = FFPFog_Exp2(abs(mul(mWorldViewProj, vPos).w), vFogParams);
}

void FFP_PixelFog_Depth(in float4x4 mWorldViewProj, in float4 vPos, out float fDepth)
{
    fDepth = abs(mul(mWorldViewProj, vPos).w);
}

void FFP_PixelFog_Linear(in float fDepth, in float4 vFogParams, in float4 vFogColour, in float4 vColour,
                         out float4 vOutColour)
{
    vOutColour = FFPFog_Apply(FFPFog_Linear(fDepth, vFogParams), vFogColour, vColour);
}

void FFP_PixelFog_Exp(in float fDepth, in float4 vFogParams, in float4 vFogColour, in float4 vColour,
                      out float4 vOutColour)
{
    vOutColour = FFPFog_Apply(FFPFog_Exp(fDepth, vFogParams), vFogColour, vColour);
}

void FFP_PixelFog_Exp2(in float fDepth, in float4 vFogParams, in float4 vFogColour, in float4 vColour,
                       out float4 vOutColour)
{
    vOutColour = FFPFog_Apply(FFPFog_Exp2(fDepth, vFogParams), vFogColour, vColour);
}
