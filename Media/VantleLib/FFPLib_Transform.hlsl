// FFPLib_Transform.hlsl
// Fixed-function transform: vertex positions from object space into clip space.
// HLSL source; included by the generated programs that depend on it.

#ifndef FFPLIB_TRANSFORM_HLSL
#define FFPLIB_TRANSFORM_HLSL

void FFP_Transform(in float4x4 m, in float4 v, out float4 vOut)
{
    vOut = mul(m, v);
}

#endif
