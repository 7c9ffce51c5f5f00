// FFPLib_Texturing.fxh
// Fixed-function texturing: coordinate generation, texture matrices and sampling.
// The functions of FFPLib_Texturing.cg and FFPLib_Texturing.hlsl, in the words Cg and HLSL share:
// each of those files includes this one after the few macros that spell what its language says
// differently.
//
// Coordinates as the reference path generates them: sphere maps as GL's sphere map in view space,
// reflection and normal maps as GL's reflection and normal maps turned back into world space (the
// fixed-function path multiplies them by the inverse view rotation), projected coordinates from
// the world-space position. The texture matrix, when the unit has one, applies to the generated
// coordinate (s, t, r, q) with the components GL does not generate taken as r = 0 and q = 1.
// Every function has an overload per coordinate width the texture type asks for: float for 1D,
// float2 for 2D, float3 for 3D and cube maps.

// GL's sphere map: r = u - 2 n (n.u) with u the unit vector from the eye to the vertex and n the
// unit normal, both in view space; s, t = r.xy / m + 0.5 with m = 2 sqrt(rx^2 + ry^2 + (rz + 1)^2).
float2 FFPTexturing_SphereMapOf(in float3 vU, in float3 vN)
{
    float3 vR = reflect(vU, vN);
    float m = 2.0 * sqrt(vR.x * vR.x + vR.y * vR.y + (vR.z + 1.0) * (vR.z + 1.0));
    if (m <= 0.0)
        return (float2)0.5;
    return vR.xy / m + 0.5;
}

// Without the vertex position (the operands the texturing stage passes), u is the view direction
// (0, 0, -1) of a vertex on the line of sight; away from it GL's coordinates differ.
float2 FFPTexturing_SphereMap(in float4x4 mWorldIT, in float4x4 mView, in float3 vNormal)
{
    float3 vN = normalize(mul((float3x3)mView, mul((float3x3)mWorldIT, vNormal)));
    return FFPTexturing_SphereMapOf(float3(0.0, 0.0, -1.0), vN);
}

// With the world matrix and the object-space position (the operands of the reflection map), u is
// the eye-to-vertex direction exactly as GL takes it.
float2 FFPTexturing_SphereMapAt(in float4x4 mWorld, in float4x4 mWorldIT, in float4x4 mView, in float3 vNormal,
                              in float4 vPos)
{
    float3 vN = normalize(mul((float3x3)mView, mul((float3x3)mWorldIT, vNormal)));
    float3 vU = normalize((mul(mView, mul(mWorld, vPos))).xyz);
    return FFPTexturing_SphereMapOf(vU, vN);
}

// GL's reflection map, r = u - 2 n (n.u) in view space, rotated back into world space.
float3 FFPTexturing_ReflectionMap(in float4x4 mWorld, in float4x4 mWorldIT, in float4x4 mView, in float3 vNormal,
                                in float4 vPos)
{
    float3x3 mViewRotation = (float3x3)mView;
    float3 vN = normalize(mul(mViewRotation, mul((float3x3)mWorldIT, vNormal)));
    float3 vU = normalize((mul(mView, mul(mWorld, vPos))).xyz);
    return mul(transpose(mViewRotation), reflect(vU, vN));
}

// GL's normal map, the unit view-space normal, rotated back into world space.
float3 FFPTexturing_NormalMap(in float4x4 mWorldIT, in float4x4 mView, in float3 vNormal)
{
    float3x3 mViewRotation = (float3x3)mView;
    float3 vN = normalize(mul(mViewRotation, mul((float3x3)mWorldIT, vNormal)));
    return mul(transpose(mViewRotation), vN);
}

void FFP_TransformTexCoord(in float4x4 m, in float v, out float vOut)
{
    vOut = (mul(m, float4(v, 0.0, 0.0, 1.0))).x;
}

void FFP_TransformTexCoord(in float4x4 m, in float2 v, out float2 vOut)
{
    vOut = (mul(m, float4(v, 0.0, 1.0))).xy;
}

void FFP_TransformTexCoord(in float4x4 m, in float3 v, out float3 vOut)
{
    vOut = (mul(m, float4(v, 1.0))).xyz;
}

// A texture matrix whose last row is not 0 0 0 1 gives each coordinate a q of its own, and GL
// divides by it at the lookup: (s, t, q) for 1D and 2D units, (s, t, r, q) for 3D and cube
// units, sampled with FFP_SampleTextureProj.
void FFP_TransformTexCoordProj(in float4x4 m, in float v, out float3 vOut)
{
    float4 c = mul(m, float4(v, 0.0, 0.0, 1.0));
    vOut = float3(c.x, c.y, c.w);
}

void FFP_TransformTexCoordProj(in float4x4 m, in float2 v, out float3 vOut)
{
    float4 c = mul(m, float4(v, 0.0, 1.0));
    vOut = float3(c.x, c.y, c.w);
}

// A generated (s, t, r) of a 1D or 2D unit; the next overload for 3D and cube units.
void FFP_TransformTexCoordProj(in float4x4 m, in float3 v, out float3 vOut)
{
    float4 c = mul(m, float4(v, 1.0));
    vOut = float3(c.x, c.y, c.w);
}

void FFP_TransformTexCoordProj(in float4x4 m, in float3 v, out float4 vOut)
{
    vOut = mul(m, float4(v, 1.0));
}

void FFP_GenerateTexCoord_EnvMap_Sphere(in float4x4 mWorldIT, in float4x4 mView, in float3 vNormal, out float vOut)
{
    float2 c = FFPTexturing_SphereMap(mWorldIT, mView, vNormal);
    vOut = c.x;
}

void FFP_GenerateTexCoord_EnvMap_Sphere(in float4x4 mWorldIT, in float4x4 mView, in float4x4 mTexture, in float3 vNormal, out float vOut)
{
    float2 c = FFPTexturing_SphereMap(mWorldIT, mView, vNormal);
    vOut = (mul(mTexture, float4(c, 0.0, 1.0))).x;
}

void FFP_GenerateTexCoord_EnvMap_Sphere(in float4x4 mWorldIT, in float4x4 mView, in float3 vNormal, out float2 vOut)
{
    float2 c = FFPTexturing_SphereMap(mWorldIT, mView, vNormal);
    vOut = c;
}

void FFP_GenerateTexCoord_EnvMap_Sphere(in float4x4 mWorldIT, in float4x4 mView, in float4x4 mTexture, in float3 vNormal, out float2 vOut)
{
    float2 c = FFPTexturing_SphereMap(mWorldIT, mView, vNormal);
    vOut = (mul(mTexture, float4(c, 0.0, 1.0))).xy;
}

void FFP_GenerateTexCoord_EnvMap_Sphere(in float4x4 mWorldIT, in float4x4 mView, in float3 vNormal, out float3 vOut)
{
    float2 c = FFPTexturing_SphereMap(mWorldIT, mView, vNormal);
    vOut = float3(c, 0.0);
}

void FFP_GenerateTexCoord_EnvMap_Sphere(in float4x4 mWorldIT, in float4x4 mView, in float4x4 mTexture, in float3 vNormal, out float3 vOut)
{
    float2 c = FFPTexturing_SphereMap(mWorldIT, mView, vNormal);
    vOut = (mul(mTexture, float4(c, 0.0, 1.0))).xyz;
}

// The sphere map with the reflection map's operands: exact where GL's eye vector matters.
void FFP_GenerateTexCoord_EnvMap_Sphere(in float4x4 mWorld, in float4x4 mWorldIT, in float4x4 mView, in float3 vNormal, in float4 vPos, out float vOut)
{
    float2 c = FFPTexturing_SphereMapAt(mWorld, mWorldIT, mView, vNormal, vPos);
    vOut = c.x;
}

void FFP_GenerateTexCoord_EnvMap_Sphere(in float4x4 mWorld, in float4x4 mWorldIT, in float4x4 mView, in float4x4 mTexture, in float3 vNormal, in float4 vPos, out float vOut)
{
    float2 c = FFPTexturing_SphereMapAt(mWorld, mWorldIT, mView, vNormal, vPos);
    vOut = (mul(mTexture, float4(c, 0.0, 1.0))).x;
}

void FFP_GenerateTexCoord_EnvMap_Sphere(in float4x4 mWorld, in float4x4 mWorldIT, in float4x4 mView, in float3 vNormal, in float4 vPos, out float2 vOut)
{
    float2 c = FFPTexturing_SphereMapAt(mWorld, mWorldIT, mView, vNormal, vPos);
    vOut = c;
}

void FFP_GenerateTexCoord_EnvMap_Sphere(in float4x4 mWorld, in float4x4 mWorldIT, in float4x4 mView, in float4x4 mTexture, in float3 vNormal, in float4 vPos, out float2 vOut)
{
    float2 c = FFPTexturing_SphereMapAt(mWorld, mWorldIT, mView, vNormal, vPos);
    vOut = (mul(mTexture, float4(c, 0.0, 1.0))).xy;
}

void FFP_GenerateTexCoord_EnvMap_Sphere(in float4x4 mWorld, in float4x4 mWorldIT, in float4x4 mView, in float3 vNormal, in float4 vPos, out float3 vOut)
{
    float2 c = FFPTexturing_SphereMapAt(mWorld, mWorldIT, mView, vNormal, vPos);
    vOut = float3(c, 0.0);
}

void FFP_GenerateTexCoord_EnvMap_Sphere(in float4x4 mWorld, in float4x4 mWorldIT, in float4x4 mView, in float4x4 mTexture, in float3 vNormal, in float4 vPos, out float3 vOut)
{
    float2 c = FFPTexturing_SphereMapAt(mWorld, mWorldIT, mView, vNormal, vPos);
    vOut = (mul(mTexture, float4(c, 0.0, 1.0))).xyz;
}

void FFP_GenerateTexCoord_EnvMap_Reflect(in float4x4 mWorld, in float4x4 mWorldIT, in float4x4 mView, in float3 vNormal, in float4 vPos, out float vOut)
{
    float3 c = FFPTexturing_ReflectionMap(mWorld, mWorldIT, mView, vNormal, vPos);
    vOut = c.x;
}

void FFP_GenerateTexCoord_EnvMap_Reflect(in float4x4 mWorld, in float4x4 mWorldIT, in float4x4 mView, in float4x4 mTexture, in float3 vNormal, in float4 vPos, out float vOut)
{
    float3 c = FFPTexturing_ReflectionMap(mWorld, mWorldIT, mView, vNormal, vPos);
    vOut = (mul(mTexture, float4(c, 1.0))).x;
}

void FFP_GenerateTexCoord_EnvMap_Reflect(in float4x4 mWorld, in float4x4 mWorldIT, in float4x4 mView, in float3 vNormal, in float4 vPos, out float2 vOut)
{
    float3 c = FFPTexturing_ReflectionMap(mWorld, mWorldIT, mView, vNormal, vPos);
    vOut = c.xy;
}

void FFP_GenerateTexCoord_EnvMap_Reflect(in float4x4 mWorld, in float4x4 mWorldIT, in float4x4 mView, in float4x4 mTexture, in float3 vNormal, in float4 vPos, out float2 vOut)
{
    float3 c = FFPTexturing_ReflectionMap(mWorld, mWorldIT, mView, vNormal, vPos);
    vOut = (mul(mTexture, float4(c, 1.0))).xy;
}

void FFP_GenerateTexCoord_EnvMap_Reflect(in float4x4 mWorld, in float4x4 mWorldIT, in float4x4 mView, in float3 vNormal, in float4 vPos, out float3 vOut)
{
    float3 c = FFPTexturing_ReflectionMap(mWorld, mWorldIT, mView, vNormal, vPos);
    vOut = c;
}

void FFP_GenerateTexCoord_EnvMap_Reflect(in float4x4 mWorld, in float4x4 mWorldIT, in float4x4 mView, in float4x4 mTexture, in float3 vNormal, in float4 vPos, out float3 vOut)
{
    float3 c = FFPTexturing_ReflectionMap(mWorld, mWorldIT, mView, vNormal, vPos);
    vOut = (mul(mTexture, float4(c, 1.0))).xyz;
}

void FFP_GenerateTexCoord_EnvMap_Normal(in float4x4 mWorldIT, in float4x4 mView, in float3 vNormal, out float vOut)
{
    float3 c = FFPTexturing_NormalMap(mWorldIT, mView, vNormal);
    vOut = c.x;
}

void FFP_GenerateTexCoord_EnvMap_Normal(in float4x4 mWorldIT, in float4x4 mView, in float4x4 mTexture, in float3 vNormal, out float vOut)
{
    float3 c = FFPTexturing_NormalMap(mWorldIT, mView, vNormal);
    vOut = (mul(mTexture, float4(c, 1.0))).x;
}

void FFP_GenerateTexCoord_EnvMap_Normal(in float4x4 mWorldIT, in float4x4 mView, in float3 vNormal, out float2 vOut)
{
    float3 c = FFPTexturing_NormalMap(mWorldIT, mView, vNormal);
    vOut = c.xy;
}

void FFP_GenerateTexCoord_EnvMap_Normal(in float4x4 mWorldIT, in float4x4 mView, in float4x4 mTexture, in float3 vNormal, out float2 vOut)
{
    float3 c = FFPTexturing_NormalMap(mWorldIT, mView, vNormal);
    vOut = (mul(mTexture, float4(c, 1.0))).xy;
}

void FFP_GenerateTexCoord_EnvMap_Normal(in float4x4 mWorldIT, in float4x4 mView, in float3 vNormal, out float3 vOut)
{
    float3 c = FFPTexturing_NormalMap(mWorldIT, mView, vNormal);
    vOut = c;
}

void FFP_GenerateTexCoord_EnvMap_Normal(in float4x4 mWorldIT, in float4x4 mView, in float4x4 mTexture, in float3 vNormal, out float3 vOut)
{
    float3 c = FFPTexturing_NormalMap(mWorldIT, mView, vNormal);
    vOut = (mul(mTexture, float4(c, 1.0))).xyz;
}

// The projector's clip-to-image x projection x view matrix applied to the world-space position;
// (s, t, q) is kept for the division at the fragment (sampled with FFP_SampleTextureProj).
void FFP_GenerateTexCoord_Projection(in float4x4 mWorld, in float4x4 mTexViewProjImage, in float4 vPos,
                                     out float3 vOut)
{
    float4 c = mul(mTexViewProjImage, mul(mWorld, vPos));
    vOut = float3(c.x, c.y, c.w);
}

void FFP_SampleTexture(in sampler1D s, in float f, out float4 t)
{
    t = tex1D(s, f);
}

void FFP_SampleTexture(in sampler2D s, in float2 f, out float4 t)
{
    t = tex2D(s, f);
}

void FFP_SampleTexture(in sampler3D s, in float3 f, out float4 t)
{
    t = tex3D(s, f);
}

void FFP_SampleTexture(in samplerCUBE s, in float3 f, out float4 t)
{
    t = texCUBE(s, f);
}

// Projected coordinates (s, t, q): the lookup divides by q. 1D units use s / q; 3D units look up
// (s / q, t / q, 0); cube maps take the direction as it is (the division does not change it).
void FFP_SampleTextureProj(in sampler1D s, in float3 f, out float4 t)
{
    t = FFP_Tex1DProj(s, f);
}

void FFP_SampleTextureProj(in sampler2D s, in float3 f, out float4 t)
{
    t = FFP_Tex2DProj(s, f);
}

void FFP_SampleTextureProj(in sampler3D s, in float3 f, out float4 t)
{
    t = tex3Dproj(s, float4(f.x, f.y, 0.0, f.z));
}

// (s, t, r, q) of a 3D unit under a projective texture matrix.
void FFP_SampleTextureProj(in sampler3D s, in float4 f, out float4 t)
{
    t = tex3Dproj(s, f);
}

void FFP_SampleTextureProj(in samplerCUBE s, in float3 f, out float4 t)
{
    t = texCUBE(s, f);
}

// (s, t, r, q) of a cube map under a projective texture matrix: the division leaves the
// direction as it is, but the level of detail is taken from the divided coordinates, as GL's
// is.
void FFP_SampleTextureProj(in samplerCUBE s, in float4 f, out float4 t)
{
    t = texCUBE(s, f.xyz / f.w);
}
