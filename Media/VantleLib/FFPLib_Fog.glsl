#version 120
// FFPLib_Fog.glsl
// Fixed-function fog: linear, exponential and squared exponential, per vertex or per pixel.
// GLSL 1.20 shader object; compiled on its own and attached to the generated programs that call it.
//
// The fog depth is GL's eye-space depth |ze|, which is the clip-space w of a perspective projection
// taken as a magnitude: a vertex behind the eye (of a triangle the near plane clips) lies at a
// positive depth, as GL has it, and the interpolated depth follows GL's between the vertices.
// Fog parameters = (density, start, end, 1 / (end - start)), the last 0 when start equals end.
// The factors are GL's, clamped to 0..1; 1 means no fog. The final colour is
// mix(fog colour, colour, factor) on the colour channels; GL leaves alpha alone. The colour is
// fogged as it stands, not clamped first: the fixed-function path fogs the unclamped sum of the
// textured colour and the specular colour and clamps only the colour it writes.

float FFPFog_Linear(in float fDepth, in vec4 vFogParams)
{
    return clamp((vFogParams.z - fDepth) * vFogParams.w, 0.0, 1.0);
}

float FFPFog_Exp(in float fDepth, in vec4 vFogParams)
{
    // Never above 1 for the depths given, which are never negative.
    return min(exp(-vFogParams.x * fDepth), 1.0);
}

float FFPFog_Exp2(in float fDepth, in vec4 vFogParams)
{
    float x = vFogParams.x * fDepth;
    // exp of a value never above zero: 0..1 without a clamp.
    return exp(-x * x);
}

// The colour is fogged unclamped, as the per-vertex path and the fixed-function colour sum
// do; the framebuffer clamps the result.
vec4 FFPFog_Apply(in float fFogFactor, in vec4 vFogColour, in vec4 vColour)
{
    return vec4(mix(vFogColour.rgb, vColour.rgb, fFogFactor), vColour.a);
}

void FFP_VertexFog_Linear(in mat4 mWorldViewProj, in vec4 vPos, in vec4 vFogParams,
                          out float fFogFactor)
{
    fFogFactor = FFPFog_Linear(abs((mWorldViewProj * vPos).w), vFogParams);
}

void FFP_VertexFog_Exp(in mat4 mWorldViewProj, in vec4 vPos, in vec4 vFogParams,
                       out float fFogFactor)
{
    fFogFactor = FFPFog_Exp(abs((mWorldViewProj * vPos).w), vFogParams);
}

void FFP_VertexFog_Exp2(in mat4 mWorldViewProj, in vec4 vPos, in vec4 vFogParams,
                        out float fFogFactor)
{
    fFogFactor = FFPFog_Exp2(abs((mWorldViewProj * vPos).w), vFogParams);
}

void FFP_PixelFog_Depth(in mat4 mWorldViewProj, in vec4 vPos, out float fDepth)
{
    fDepth = abs((mWorldViewProj * vPos).w);
}

void FFP_PixelFog_Linear(in float fDepth, in vec4 vFogParams, in vec4 vFogColour, in vec4 vColour,
                         out vec4 vOutColour)
{
    vOutColour = FFPFog_Apply(FFPFog_Linear(fDepth, vFogParams), vFogColour, vColour);
}

void FFP_PixelFog_Exp(in float fDepth, in vec4 vFogParams, in vec4 vFogColour, in vec4 vColour,
                      out vec4 vOutColour)
{
    vOutColour = FFPFog_Apply(FFPFog_Exp(fDepth, vFogParams), vFogColour, vColour);
}

void FFP_PixelFog_Exp2(in float fDepth, in vec4 vFogParams, in vec4 vFogColour, in vec4 vColour,
                       out vec4 vOutColour)
{
    vOutColour = FFPFog_Apply(FFPFog_Exp2(fDepth, vFogParams), vFogColour, vColour);
}
