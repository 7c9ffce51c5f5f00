// FFPLib_Common.fxh
// Common helpers of the fixed-function emulation: assignment, construction and arithmetic.
// The functions of FFPLib_Common.cg and FFPLib_Common.hlsl, in the words Cg and HLSL share: each of
// those files includes this one after the few macros that spell what its language says differently.
//
// Every operation has an overload per operand width (float to float4): the stages call them on
// whole colours, on the colour channels (xyz) and on the alpha channel (w) alone.
//
// Where GL clamps: the texture combiner clamps each unit's result to 0..1 and lit colours are
// clamped too, so the operations that can leave 0..1 with inputs inside it (add, add signed,
// add smooth, modulate x2 and x4, dot product) clamp their result. Modulate and lerp stay inside
// 0..1 on their own and must not clamp: the lighting stage modulates light colours brighter
// than 1 before they are scaled down. Subtract clamps like GL. Add on float3 does not clamp: it is
// the colour sum of the colour channels, which the fixed-function path fogs before it clamps.

void FFP_Assign(in float vIn, out float vOut)
{
    vOut = vIn;
}

void FFP_Assign(in float2 vIn, out float2 vOut)
{
    vOut = vIn;
}

void FFP_Assign(in float3 vIn, out float3 vOut)
{
    vOut = vIn;
}

void FFP_Assign(in float4 vIn, out float4 vOut)
{
    vOut = vIn;
}

// Devices with shader model 4 vertex programs hand the vertex colour over as one packed
// 32-bit value (alpha in the top byte, then red, green and blue); unpacked to 0..1 floats.
void FFP_Assign(in FFP_PackedColour vIn, out float4 vOut)
{
    vOut = float4((vIn >> 16) & 0xFF, (vIn >> 8) & 0xFF, vIn & 0xFF, (vIn >> 24) & 0xFF) / 255.0;
}

// Construction from scalars (constants of the colour stage and manual blend sources).
void FFP_Construct(in float x, in float y, out float2 vOut)
{
    vOut = float2(x, y);
}

void FFP_Construct(in float x, in float y, in float z, out float3 vOut)
{
    vOut = float3(x, y, z);
}

void FFP_Construct(in float x, in float y, in float z, in float w, out float4 vOut)
{
    vOut = float4(x, y, z, w);
}

// A manual alpha argument: one value, read through the alpha channel.
void FFP_Construct(in float value, out float4 vOut)
{
    vOut = (float4)value;
}

// vIn0 * vIn1
void FFP_Modulate(in float vIn0, in float vIn1, out float vOut)
{
    vOut = vIn0 * vIn1;
}

void FFP_Modulate(in float2 vIn0, in float2 vIn1, out float2 vOut)
{
    vOut = vIn0 * vIn1;
}

void FFP_Modulate(in float3 vIn0, in float3 vIn1, out float3 vOut)
{
    vOut = vIn0 * vIn1;
}

void FFP_Modulate(in float4 vIn0, in float4 vIn1, out float4 vOut)
{
    vOut = vIn0 * vIn1;
}

// vIn0 * vIn1 * 2, clamped
void FFP_ModulateX2(in float vIn0, in float vIn1, out float vOut)
{
    vOut = clamp(vIn0 * vIn1 * 2.0, 0.0, 1.0);
}

void FFP_ModulateX2(in float2 vIn0, in float2 vIn1, out float2 vOut)
{
    vOut = clamp(vIn0 * vIn1 * 2.0, 0.0, 1.0);
}

void FFP_ModulateX2(in float3 vIn0, in float3 vIn1, out float3 vOut)
{
    vOut = clamp(vIn0 * vIn1 * 2.0, 0.0, 1.0);
}

void FFP_ModulateX2(in float4 vIn0, in float4 vIn1, out float4 vOut)
{
    vOut = clamp(vIn0 * vIn1 * 2.0, 0.0, 1.0);
}

// vIn0 * vIn1 * 4, clamped
void FFP_ModulateX4(in float vIn0, in float vIn1, out float vOut)
{
    vOut = clamp(vIn0 * vIn1 * 4.0, 0.0, 1.0);
}

void FFP_ModulateX4(in float2 vIn0, in float2 vIn1, out float2 vOut)
{
    vOut = clamp(vIn0 * vIn1 * 4.0, 0.0, 1.0);
}

void FFP_ModulateX4(in float3 vIn0, in float3 vIn1, out float3 vOut)
{
    vOut = clamp(vIn0 * vIn1 * 4.0, 0.0, 1.0);
}

void FFP_ModulateX4(in float4 vIn0, in float4 vIn1, out float4 vOut)
{
    vOut = clamp(vIn0 * vIn1 * 4.0, 0.0, 1.0);
}

// vIn0 + vIn1, clamped
void FFP_Add(in float vIn0, in float vIn1, out float vOut)
{
    vOut = clamp(vIn0 + vIn1, 0.0, 1.0);
}

void FFP_Add(in float2 vIn0, in float2 vIn1, out float2 vOut)
{
    vOut = clamp(vIn0 + vIn1, 0.0, 1.0);
}

// v clamped to 0..1: a texture unit's result after an unclamped colour add or a subtract (plain
// arithmetic), as the fixed-function combiner clamps every unit's result before the next unit
// reads it.
void FFP_Saturate(in float v, out float vOut)
{
    vOut = clamp(v, 0.0, 1.0);
}

void FFP_Saturate(in float2 v, out float2 vOut)
{
    vOut = clamp(v, 0.0, 1.0);
}

void FFP_Saturate(in float3 v, out float3 vOut)
{
    vOut = clamp(v, 0.0, 1.0);
}

void FFP_Saturate(in float4 v, out float4 vOut)
{
    vOut = clamp(v, 0.0, 1.0);
}

// The colour sum (lit or texture colour plus the specular colour) is not clamped here: the
// fixed-function path fogs the unclamped sum and clamps only the final colour.
void FFP_Add(in float3 vIn0, in float3 vIn1, out float3 vOut)
{
    vOut = vIn0 + vIn1;
}

void FFP_Add(in float4 vIn0, in float4 vIn1, out float4 vOut)
{
    vOut = clamp(vIn0 + vIn1, 0.0, 1.0);
}

// vIn0 + vIn1 - 0.5, clamped
void FFP_AddSigned(in float vIn0, in float vIn1, out float vOut)
{
    vOut = clamp(vIn0 + vIn1 - 0.5, 0.0, 1.0);
}

void FFP_AddSigned(in float2 vIn0, in float2 vIn1, out float2 vOut)
{
    vOut = clamp(vIn0 + vIn1 - 0.5, 0.0, 1.0);
}

void FFP_AddSigned(in float3 vIn0, in float3 vIn1, out float3 vOut)
{
    vOut = clamp(vIn0 + vIn1 - 0.5, 0.0, 1.0);
}

void FFP_AddSigned(in float4 vIn0, in float4 vIn1, out float4 vOut)
{
    vOut = clamp(vIn0 + vIn1 - 0.5, 0.0, 1.0);
}

// vIn0 + vIn1 - vIn0 * vIn1, clamped
void FFP_AddSmooth(in float vIn0, in float vIn1, out float vOut)
{
    vOut = clamp(vIn0 + vIn1 - vIn0 * vIn1, 0.0, 1.0);
}

void FFP_AddSmooth(in float2 vIn0, in float2 vIn1, out float2 vOut)
{
    vOut = clamp(vIn0 + vIn1 - vIn0 * vIn1, 0.0, 1.0);
}

void FFP_AddSmooth(in float3 vIn0, in float3 vIn1, out float3 vOut)
{
    vOut = clamp(vIn0 + vIn1 - vIn0 * vIn1, 0.0, 1.0);
}

void FFP_AddSmooth(in float4 vIn0, in float4 vIn1, out float4 vOut)
{
    vOut = clamp(vIn0 + vIn1 - vIn0 * vIn1, 0.0, 1.0);
}

// vIn0 - vIn1, plain arithmetic: positions and directions are subtracted with it too. A texture
// unit's subtract stops at black through FFP_Saturate, which the texturing stage calls after it.
void FFP_Subtract(in float vIn0, in float vIn1, out float vOut)
{
    vOut = vIn0 - vIn1;
}

void FFP_Subtract(in float2 vIn0, in float2 vIn1, out float2 vOut)
{
    vOut = vIn0 - vIn1;
}

void FFP_Subtract(in float3 vIn0, in float3 vIn1, out float3 vOut)
{
    vOut = vIn0 - vIn1;
}

void FFP_Subtract(in float4 vIn0, in float4 vIn1, out float4 vOut)
{
    vOut = vIn0 - vIn1;
}

// GL's dot3 combine: 4 * ((r0 - 0.5)(r1 - 0.5) + (g0 - 0.5)(g1 - 0.5) + (b0 - 0.5)(b1 - 0.5)),
// clamped, in every selected channel (GL_DOT3_RGBA for whole colours, GL_DOT3_RGB for the colour
// channels). GL has no dot product for the alpha channel alone; a one-component dot product is
// the product of the two values, as in the reference path.
void FFP_DotProduct(in float vIn0, in float vIn1, out float vOut)
{
    vOut = clamp(vIn0 * vIn1, 0.0, 1.0);
}

void FFP_DotProduct(in float2 vIn0, in float2 vIn1, out float2 vOut)
{
    vOut = (float2)(clamp(4.0 * dot(vIn0 - 0.5, vIn1 - 0.5), 0.0, 1.0));
}

void FFP_DotProduct(in float3 vIn0, in float3 vIn1, out float3 vOut)
{
    vOut = (float3)(clamp(4.0 * dot(vIn0 - 0.5, vIn1 - 0.5), 0.0, 1.0));
}

void FFP_DotProduct(in float4 vIn0, in float4 vIn1, out float4 vOut)
{
    vOut = (float4)(clamp(4.0 * dot(vIn0.rgb - 0.5, vIn1.rgb - 0.5), 0.0, 1.0));
}

// lerp(vIn0, vIn1, t): vIn1 where t is 1. The texture blends pass source 2 first and source 1
// second (GL's interpolate gives source 1 * t + source 2 * (1 - t)); fog passes the fog colour
// first and the colour second (the factor is 1 where there is no fog). The factor is a scalar
// (an alpha channel or a manual factor), a vector of the same width, or a whole colour whose
// matching channels blend (blend by diffuse colour): xyz for the colour channels, w for alpha.
void FFP_Lerp(in float vIn0, in float vIn1, in float t, out float vOut)
{
    vOut = lerp(vIn0, vIn1, t);
}

void FFP_Lerp(in float2 vIn0, in float2 vIn1, in float t, out float2 vOut)
{
    vOut = lerp(vIn0, vIn1, t);
}

void FFP_Lerp(in float2 vIn0, in float2 vIn1, in float2 t, out float2 vOut)
{
    vOut = lerp(vIn0, vIn1, t);
}

void FFP_Lerp(in float3 vIn0, in float3 vIn1, in float t, out float3 vOut)
{
    vOut = lerp(vIn0, vIn1, t);
}

void FFP_Lerp(in float3 vIn0, in float3 vIn1, in float3 t, out float3 vOut)
{
    vOut = lerp(vIn0, vIn1, t);
}

void FFP_Lerp(in float4 vIn0, in float4 vIn1, in float t, out float4 vOut)
{
    vOut = lerp(vIn0, vIn1, t);
}

void FFP_Lerp(in float4 vIn0, in float4 vIn1, in float4 t, out float4 vOut)
{
    vOut = lerp(vIn0, vIn1, t);
}

void FFP_Lerp(in float vIn0, in float vIn1, in float4 t, out float vOut)
{
    vOut = lerp(vIn0, vIn1, t.w);
}

void FFP_Lerp(in float3 vIn0, in float3 vIn1, in float4 t, out float3 vOut)
{
    vOut = lerp(vIn0, vIn1, t.xyz);
}
