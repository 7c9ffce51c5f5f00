#version 120
// SGXLib_IntegratedPSSM.glsl
// Integrated shadows from three parallel-split shadow maps.
// GLSL 1.20 shader object; compiled on its own and attached to the generated programs that call it.
//
// A shadow map holds the light camera's window depth (0 near .. 1 far) in its first channel.
// The light-space positions come from the texture view-projection of each map: x and y are
// texture coordinates, z is the light camera's clip-space depth (-1..1), w is 1.

// The depth bias is the casters' (slope-scaled and a share of a texel in world units, put
// on when the shadow maps are drawn): the receiver compares its own depth as it is, so how
// deep a light camera's range reaches does not move a shadow.

// 1 where the receiver is not behind the depth stored at a texel's centre, else 0.
float SGX_ShadowTexelLit(in sampler2D shadowMap, in vec2 texelCentre, in float receiverDepth)
{
    return receiverDepth <= texture2D(shadowMap, texelCentre).r ? 1.0 : 0.0;
}

// Percentage-closer filtering over the 2 x 2 texels around the position, weighted by the
// position's place between their centres: each test reads one texel's own depth (never a
// depth blended across a caster's silhouette), so the penumbra reaches at most one texel from
// where the caster's outline falls in the map.
float SGX_ShadowPCF2x2(in sampler2D shadowMap, in vec4 lightPosition, in vec4 invShadowMapSize)
{
    vec2 texels = lightPosition.xy / lightPosition.w / invShadowMapSize.xy - 0.5;
    vec2 first = floor(texels);
    vec2 weight = texels - first;
    vec2 centre = (first + 0.5) * invShadowMapSize.xy;
    // Beyond the light camera's far plane nothing was drawn: count as lit.
    float receiverDepth = min((lightPosition.z / lightPosition.w) * 0.5 + 0.5, 1.0);
    float lit00 = SGX_ShadowTexelLit(shadowMap, centre, receiverDepth);
    float lit10 = SGX_ShadowTexelLit(shadowMap, centre + vec2(invShadowMapSize.x, 0.0), receiverDepth);
    float lit01 = SGX_ShadowTexelLit(shadowMap, centre + vec2(0.0, invShadowMapSize.y), receiverDepth);
    float lit11 = SGX_ShadowTexelLit(shadowMap, centre + invShadowMapSize.xy, receiverDepth);
    return mix(mix(lit00, lit10, weight.x), mix(lit01, lit11, weight.x), weight.y);
}

// The split is chosen by the projected depth: up to vSplitPoints.x the first map, up to
// vSplitPoints.y the second, beyond the third. The light cameras of the splits are orthographic
// and share the light's orientation, so one position serves all three maps: lightPosition is in
// the first map's texture space (w is 1), and a split's space is a scale and an offset of it.
void SGX_ComputeShadowFactor_PSSM3(in float fDepth, in vec4 vSplitPoints, in vec3 lightPosition,
                                   in vec3 splitScale1, in vec3 splitOffset1,
                                   in vec3 splitScale2, in vec3 splitOffset2,
                                   in sampler2D shadowMap0, in sampler2D shadowMap1,
                                   in sampler2D shadowMap2, in vec4 invShadowMapSize0,
                                   in vec4 invShadowMapSize1, in vec4 invShadowMapSize2,
                                   out float oShadowFactor)
{
    if (fDepth <= vSplitPoints.x)
        oShadowFactor = SGX_ShadowPCF2x2(shadowMap0, vec4(lightPosition, 1.0), invShadowMapSize0);
    else if (fDepth <= vSplitPoints.y)
        oShadowFactor = SGX_ShadowPCF2x2(shadowMap1, vec4(lightPosition * splitScale1 + splitOffset1, 1.0),
                                         invShadowMapSize1);
    else
        oShadowFactor = SGX_ShadowPCF2x2(shadowMap2, vec4(lightPosition * splitScale2 + splitOffset2, 1.0),
                                         invShadowMapSize2);
}

// Shadow takes away the lights' share of the diffuse colour, down to the scene colour (ambient
// and emissive); alpha stays. A factor of 1 leaves the colour exactly as it was.
void SGX_ApplyShadowFactor_Diffuse(in vec4 ambient, in vec4 diffuse, in float fShadowFactor,
                                   out vec4 oDiffuse)
{
    oDiffuse = vec4(mix(ambient.rgb, diffuse.rgb, fShadowFactor), diffuse.a);
}

// The specular colour's alpha is never used: a program may carry another value in it.
void SGX_ModulateScalar(in float vIn0, in vec3 vIn1, out vec3 vOut)
{
    vOut = vIn0 * vIn1;
}
