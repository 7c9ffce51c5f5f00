// SGXLib_IntegratedPSSM.hlsl
// Integrated shadows from three parallel-split shadow maps.
// HLSL source; included by the generated programs that depend on it.
//
// A shadow map holds the light camera's window depth (0 near .. 1 far) in its first channel.
// The light-space positions come from the texture view-projection of each map: x and y are
// texture coordinates, z is the light camera's clip-space depth (-1..1), w is 1.

#ifndef SGXLIB_INTEGRATEDPSSM_HLSL
#define SGXLIB_INTEGRATEDPSSM_HLSL

// Keeps a lit surface from testing as behind its own stored depth where the casters' slope
// bias leaves rounding; small enough that a shadow stays attached to its caster.
static const float SGX_SHADOW_DEPTH_BIAS = 0.0005;

// Share of the 3 x 3 texels around the position whose stored depth the receiver is not behind.
float SGX_ShadowPCF3x3(in sampler2D shadowMap, in float4 lightPosition, in float4 invShadowMapSize)
{
    float2 uv = lightPosition.xy / lightPosition.w;
    // Beyond the light camera's far plane nothing was drawn: count as lit.
    float receiverDepth = min((lightPosition.z / lightPosition.w) * 0.5 + 0.5, 1.0) -
                          SGX_SHADOW_DEPTH_BIAS;
    float lit = 0.0;
    for (int y = -1; y <= 1; ++y)
    {
        for (int x = -1; x <= 1; ++x)
        {
            float2 offset = float2(x, y) * invShadowMapSize.xy;
            lit += receiverDepth <= tex2D(shadowMap, uv + offset).r ? 1.0 : 0.0;
        }
    }
    return lit / 9.0;
}

// The split is chosen by the projected depth: up to vSplitPoints.x the first map, up to
// vSplitPoints.y the second, beyond the third.
void SGX_ComputeShadowFactor_PSSM3(in float fDepth, in float4 vSplitPoints,
                                   in float4 lightPosition0, in float4 lightPosition1,
                                   in float4 lightPosition2, in sampler2D shadowMap0,
                                   in sampler2D shadowMap1, in sampler2D shadowMap2,
                                   in float4 invShadowMapSize0, in float4 invShadowMapSize1,
                                   in float4 invShadowMapSize2, out float oShadowFactor)
{
    if (fDepth <= vSplitPoints.x)
        oShadowFactor = SGX_ShadowPCF3x3(shadowMap0, lightPosition0, invShadowMapSize0);
    else if (fDepth <= vSplitPoints.y)
        oShadowFactor = SGX_ShadowPCF3x3(shadowMap1, lightPosition1, invShadowMapSize1);
    else
        oShadowFactor = SGX_ShadowPCF3x3(shadowMap2, lightPosition2, invShadowMapSize2);
}

// Shadow takes away the lights' share of the diffuse colour, down to the scene colour (ambient
// and emissive); alpha stays. A factor of 1 leaves the colour exactly as it was.
void SGX_ApplyShadowFactor_Diffuse(in float4 ambient, in float4 diffuse, in float fShadowFactor,
                                   out float4 oDiffuse)
{
    oDiffuse = float4(lerp(ambient.rgb, diffuse.rgb, fShadowFactor), diffuse.a);
}

void SGX_ModulateScalar(in float vIn0, in float4 vIn1, out float4 vOut)
{
    vOut = vIn0 * vIn1;
}

#endif
