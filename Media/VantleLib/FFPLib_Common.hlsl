// FFPLib_Common.hlsl
// Common helpers of the fixed-function emulation: assignment, construction and arithmetic.
// HLSL source; included by the generated programs that depend on it.

#ifndef FFPLIB_COMMON_HLSL
#define FFPLIB_COMMON_HLSL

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
void FFP_Assign(in uint vIn, out float4 vOut)
{
    vOut = float4((vIn >> 16) & 0xFF, (vIn >> 8) & 0xFF, vIn & 0xFF, (vIn >> 24) & 0xFF) / 255.0;
}

#endif
