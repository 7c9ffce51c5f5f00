// FFPLib_Transform.fxh
// Fixed-function transform: vertex positions from object space into clip space.
// The functions of FFPLib_Transform.cg and FFPLib_Transform.hlsl, in the words Cg and HLSL share:
// each of those files includes this one after the few macros that spell what its language says
// differently.


void FFP_Transform(in float4x4 m, in float4 v, out float4 vOut)
{
    vOut = mul(m, v);
}
