#version 120
// FFPLib_Texturing.glsl
// Fixed-function texturing: coordinate generation, texture matrices and sampling.
// GLSL 1.20 shader object; compiled on its own and attached to the generated programs that call it.
//
// Coordinates as the reference path generates them: sphere maps as GL's sphere map in view space,
// reflection and normal maps as GL's reflection and normal maps turned back into world space (the
// fixed-function path multiplies them by the inverse view rotation), projected coordinates from
// the world-space position. The texture matrix, when the unit has one, applies to the generated
// coordinate (s, t, r, q) with the components GL does not generate taken as r = 0 and q = 1.
// Every function has an overload per coordinate width the texture type asks for: float for 1D,
// vec2 for 2D, vec3 for 3D and cube maps.

// GL's sphere map: r = u - 2 n (n.u) with u the unit vector from the eye to the vertex and n the
// unit normal, both in view space; s, t = r.xy / m + 0.5 with m = 2 sqrt(rx^2 + ry^2 + (rz + 1)^2).
vec2 FFPTexturing_SphereMapOf(in vec3 vU, in vec3 vN)
{
    vec3 vR = reflect(vU, vN);
    float m = 2.0 * sqrt(vR.x * vR.x + vR.y * vR.y + (vR.z + 1.0) * (vR.z + 1.0));
    if (m <= 0.0)
        return vec2(0.5);
    return vR.xy / m + 0.5;
}

// Without the vertex position (the operands the texturing stage passes), u is the view direction
// (0, 0, -1) of a vertex on the line of sight; away from it GL's coordinates differ.
vec2 FFPTexturing_SphereMap(in mat4 mWorldIT, in mat4 mView, in vec3 vNormal)
{
    vec3 vN = normalize(mat3(mView) * (mat3(mWorldIT) * vNormal));
    return FFPTexturing_SphereMapOf(vec3(0.0, 0.0, -1.0), vN);
}

// With the world matrix and the object-space position (the operands of the reflection map), u is
// the eye-to-vertex direction exactly as GL takes it.
vec2 FFPTexturing_SphereMapAt(in mat4 mWorld, in mat4 mWorldIT, in mat4 mView, in vec3 vNormal,
                              in vec4 vPos)
{
    vec3 vN = normalize(mat3(mView) * (mat3(mWorldIT) * vNormal));
    vec3 vU = normalize((mView * (mWorld * vPos)).xyz);
    return FFPTexturing_SphereMapOf(vU, vN);
}

// GL's reflection map, r = u - 2 n (n.u) in view space, rotated back into world space.
vec3 FFPTexturing_ReflectionMap(in mat4 mWorld, in mat4 mWorldIT, in mat4 mView, in vec3 vNormal,
                                in vec4 vPos)
{
    mat3 mViewRotation = mat3(mView);
    vec3 vN = normalize(mViewRotation * (mat3(mWorldIT) * vNormal));
    vec3 vU = normalize((mView * (mWorld * vPos)).xyz);
    return transpose(mViewRotation) * reflect(vU, vN);
}

// GL's normal map, the unit view-space normal, rotated back into world space.
vec3 FFPTexturing_NormalMap(in mat4 mWorldIT, in mat4 mView, in vec3 vNormal)
{
    mat3 mViewRotation = mat3(mView);
    vec3 vN = normalize(mViewRotation * (mat3(mWorldIT) * vNormal));
    return transpose(mViewRotation) * vN;
}

void FFP_TransformTexCoord(in mat4 m, in float v, out float vOut)
{
    vOut = (m * vec4(v, 0.0, 0.0, 1.0)).x;
}

void FFP_TransformTexCoord(in mat4 m, in vec2 v, out vec2 vOut)
{
    vOut = (m * vec4(v, 0.0, 1.0)).xy;
}

void FFP_TransformTexCoord(in mat4 m, in vec3 v, out vec3 vOut)
{
    vOut = (m * vec4(v, 1.0)).xyz;
}

// A texture matrix whose last row is not 0 0 0 1 gives each coordinate a q of its own, and GL
// divides by it at the lookup: (s, t, q) for 1D and 2D units, (s, t, r, q) for 3D and cube
// units, sampled with FFP_SampleTextureProj.
void FFP_TransformTexCoordProj(in mat4 m, in float v, out vec3 vOut)
{
    vec4 c = m * vec4(v, 0.0, 0.0, 1.0);
    vOut = vec3(c.x, c.y, c.w);
}

void FFP_TransformTexCoordProj(in mat4 m, in vec2 v, out vec3 vOut)
{
    vec4 c = m * vec4(v, 0.0, 1.0);
    vOut = vec3(c.x, c.y, c.w);
}

// A generated (s, t, r) of a 1D or 2D unit; the next overload for 3D and cube units.
void FFP_TransformTexCoordProj(in mat4 m, in vec3 v, out vec3 vOut)
{
    vec4 c = m * vec4(v, 1.0);
    vOut = vec3(c.x, c.y, c.w);
}

void FFP_TransformTexCoordProj(in mat4 m, in vec3 v, out vec4 vOut)
{
    vOut = m * vec4(v, 1.0);
}

void FFP_GenerateTexCoord_EnvMap_Sphere(in mat4 mWorldIT, in mat4 mView, in vec3 vNormal, out float vOut)
{
    vec2 c = FFPTexturing_SphereMap(mWorldIT, mView, vNormal);
    vOut = c.x;
}

void FFP_GenerateTexCoord_EnvMap_Sphere(in mat4 mWorldIT, in mat4 mView, in mat4 mTexture, in vec3 vNormal, out float vOut)
{
    vec2 c = FFPTexturing_SphereMap(mWorldIT, mView, vNormal);
    vOut = (mTexture * vec4(c, 0.0, 1.0)).x;
}

void FFP_GenerateTexCoord_EnvMap_Sphere(in mat4 mWorldIT, in mat4 mView, in vec3 vNormal, out vec2 vOut)
{
    vec2 c = FFPTexturing_SphereMap(mWorldIT, mView, vNormal);
    vOut = c;
}

void FFP_GenerateTexCoord_EnvMap_Sphere(in mat4 mWorldIT, in mat4 mView, in mat4 mTexture, in vec3 vNormal, out vec2 vOut)
{
    vec2 c = FFPTexturing_SphereMap(mWorldIT, mView, vNormal);
    vOut = (mTexture * vec4(c, 0.0, 1.0)).xy;
}

void FFP_GenerateTexCoord_EnvMap_Sphere(in mat4 mWorldIT, in mat4 mView, in vec3 vNormal, out vec3 vOut)
{
    vec2 c = FFPTexturing_SphereMap(mWorldIT, mView, vNormal);
    vOut = vec3(c, 0.0);
}

void FFP_GenerateTexCoord_EnvMap_Sphere(in mat4 mWorldIT, in mat4 mView, in mat4 mTexture, in vec3 vNormal, out vec3 vOut)
{
    vec2 c = FFPTexturing_SphereMap(mWorldIT, mView, vNormal);
    vOut = (mTexture * vec4(c, 0.0, 1.0)).xyz;
}

// The sphere map with the reflection map's operands: exact where GL's eye vector matters.
void FFP_GenerateTexCoord_EnvMap_Sphere(in mat4 mWorld, in mat4 mWorldIT, in mat4 mView, in vec3 vNormal, in vec4 vPos, out float vOut)
{
    vec2 c = FFPTexturing_SphereMapAt(mWorld, mWorldIT, mView, vNormal, vPos);
    vOut = c.x;
}

void FFP_GenerateTexCoord_EnvMap_Sphere(in mat4 mWorld, in mat4 mWorldIT, in mat4 mView, in mat4 mTexture, in vec3 vNormal, in vec4 vPos, out float vOut)
{
    vec2 c = FFPTexturing_SphereMapAt(mWorld, mWorldIT, mView, vNormal, vPos);
    vOut = (mTexture * vec4(c, 0.0, 1.0)).x;
}

void FFP_GenerateTexCoord_EnvMap_Sphere(in mat4 mWorld, in mat4 mWorldIT, in mat4 mView, in vec3 vNormal, in vec4 vPos, out vec2 vOut)
{
    vec2 c = FFPTexturing_SphereMapAt(mWorld, mWorldIT, mView, vNormal, vPos);
    vOut = c;
}

void FFP_GenerateTexCoord_EnvMap_Sphere(in mat4 mWorld, in mat4 mWorldIT, in mat4 mView, in mat4 mTexture, in vec3 vNormal, in vec4 vPos, out vec2 vOut)
{
    vec2 c = FFPTexturing_SphereMapAt(mWorld, mWorldIT, mView, vNormal, vPos);
    vOut = (mTexture * vec4(c, 0.0, 1.0)).xy;
}

void FFP_GenerateTexCoord_EnvMap_Sphere(in mat4 mWorld, in mat4 mWorldIT, in mat4 mView, in vec3 vNormal, in vec4 vPos, out vec3 vOut)
{
    vec2 c = FFPTexturing_SphereMapAt(mWorld, mWorldIT, mView, vNormal, vPos);
    vOut = vec3(c, 0.0);
}

void FFP_GenerateTexCoord_EnvMap_Sphere(in mat4 mWorld, in mat4 mWorldIT, in mat4 mView, in mat4 mTexture, in vec3 vNormal, in vec4 vPos, out vec3 vOut)
{
    vec2 c = FFPTexturing_SphereMapAt(mWorld, mWorldIT, mView, vNormal, vPos);
    vOut = (mTexture * vec4(c, 0.0, 1.0)).xyz;
}

void FFP_GenerateTexCoord_EnvMap_Reflect(in mat4 mWorld, in mat4 mWorldIT, in mat4 mView, in vec3 vNormal, in vec4 vPos, out float vOut)
{
    vec3 c = FFPTexturing_ReflectionMap(mWorld, mWorldIT, mView, vNormal, vPos);
    vOut = c.x;
}

void FFP_GenerateTexCoord_EnvMap_Reflect(in mat4 mWorld, in mat4 mWorldIT, in mat4 mView, in mat4 mTexture, in vec3 vNormal, in vec4 vPos, out float vOut)
{
    vec3 c = FFPTexturing_ReflectionMap(mWorld, mWorldIT, mView, vNormal, vPos);
    vOut = (mTexture * vec4(c, 1.0)).x;
}

void FFP_GenerateTexCoord_EnvMap_Reflect(in mat4 mWorld, in mat4 mWorldIT, in mat4 mView, in vec3 vNormal, in vec4 vPos, out vec2 vOut)
{
    vec3 c = FFPTexturing_ReflectionMap(mWorld, mWorldIT, mView, vNormal, vPos);
    vOut = c.xy;
}

void FFP_GenerateTexCoord_EnvMap_Reflect(in mat4 mWorld, in mat4 mWorldIT, in mat4 mView, in mat4 mTexture, in vec3 vNormal, in vec4 vPos, out vec2 vOut)
{
    vec3 c = FFPTexturing_ReflectionMap(mWorld, mWorldIT, mView, vNormal, vPos);
    vOut = (mTexture * vec4(c, 1.0)).xy;
}

void FFP_GenerateTexCoord_EnvMap_Reflect(in mat4 mWorld, in mat4 mWorldIT, in mat4 mView, in vec3 vNormal, in vec4 vPos, out vec3 vOut)
{
    vec3 c = FFPTexturing_ReflectionMap(mWorld, mWorldIT, mView, vNormal, vPos);
    vOut = c;
}

void FFP_GenerateTexCoord_EnvMap_Reflect(in mat4 mWorld, in mat4 mWorldIT, in mat4 mView, in mat4 mTexture, in vec3 vNormal, in vec4 vPos, out vec3 vOut)
{
    vec3 c = FFPTexturing_ReflectionMap(mWorld, mWorldIT, mView, vNormal, vPos);
    vOut = (mTexture * vec4(c, 1.0)).xyz;
}

void FFP_GenerateTexCoord_EnvMap_Normal(in mat4 mWorldIT, in mat4 mView, in vec3 vNormal, out float vOut)
{
    vec3 c = FFPTexturing_NormalMap(mWorldIT, mView, vNormal);
    vOut = c.x;
}

void FFP_GenerateTexCoord_EnvMap_Normal(in mat4 mWorldIT, in mat4 mView, in mat4 mTexture, in vec3 vNormal, out float vOut)
{
    vec3 c = FFPTexturing_NormalMap(mWorldIT, mView, vNormal);
    vOut = (mTexture * vec4(c, 1.0)).x;
}

void FFP_GenerateTexCoord_EnvMap_Normal(in mat4 mWorldIT, in mat4 mView, in vec3 vNormal, out vec2 vOut)
{
    vec3 c = FFPTexturing_NormalMap(mWorldIT, mView, vNormal);
    vOut = c.xy;
}

void FFP_GenerateTexCoord_EnvMap_Normal(in mat4 mWorldIT, in mat4 mView, in mat4 mTexture, in vec3 vNormal, out vec2 vOut)
{
    vec3 c = FFPTexturing_NormalMap(mWorldIT, mView, vNormal);
    vOut = (mTexture * vec4(c, 1.0)).xy;
}

void FFP_GenerateTexCoord_EnvMap_Normal(in mat4 mWorldIT, in mat4 mView, in vec3 vNormal, out vec3 vOut)
{
    vec3 c = FFPTexturing_NormalMap(mWorldIT, mView, vNormal);
    vOut = c;
}

void FFP_GenerateTexCoord_EnvMap_Normal(in mat4 mWorldIT, in mat4 mView, in mat4 mTexture, in vec3 vNormal, out vec3 vOut)
{
    vec3 c = FFPTexturing_NormalMap(mWorldIT, mView, vNormal);
    vOut = (mTexture * vec4(c, 1.0)).xyz;
}

// The projector's clip-to-image x projection x view matrix applied to the world-space position;
// (s, t, q) is kept for the division at the fragment (sampled with FFP_SampleTextureProj).
void FFP_GenerateTexCoord_Projection(in mat4 mWorld, in mat4 mTexViewProjImage, in vec4 vPos,
                                     out vec3 vOut)
{
    vec4 c = mTexViewProjImage * (mWorld * vPos);
    vOut = vec3(c.x, c.y, c.w);
}

void FFP_SampleTexture(in sampler1D s, in float f, out vec4 t)
{
    t = texture1D(s, f);
}

void FFP_SampleTexture(in sampler2D s, in vec2 f, out vec4 t)
{
    t = texture2D(s, f);
}

void FFP_SampleTexture(in sampler3D s, in vec3 f, out vec4 t)
{
    t = texture3D(s, f);
}

void FFP_SampleTexture(in samplerCube s, in vec3 f, out vec4 t)
{
    t = textureCube(s, f);
}

// Projected coordinates (s, t, q): the lookup divides by q. 1D units use s / q; 3D units look up
// (s / q, t / q, 0); cube maps take the direction as it is (the division does not change it).
void FFP_SampleTextureProj(in sampler1D s, in vec3 f, out vec4 t)
{
    t = texture1DProj(s, f.xz);
}

void FFP_SampleTextureProj(in sampler2D s, in vec3 f, out vec4 t)
{
    t = texture2DProj(s, f);
}

void FFP_SampleTextureProj(in sampler3D s, in vec3 f, out vec4 t)
{
    t = texture3DProj(s, vec4(f.x, f.y, 0.0, f.z));
}

// (s, t, r, q) of a 3D unit under a projective texture matrix.
void FFP_SampleTextureProj(in sampler3D s, in vec4 f, out vec4 t)
{
    t = texture3DProj(s, f);
}

void FFP_SampleTextureProj(in samplerCube s, in vec3 f, out vec4 t)
{
    t = textureCube(s, f);
}

// (s, t, r, q) of a cube map under a projective texture matrix: the division leaves the
// direction as it is, but the level of detail is taken from the divided coordinates, as GL's
// is.
void FFP_SampleTextureProj(in samplerCube s, in vec4 f, out vec4 t)
{
    t = textureCube(s, f.xyz / f.w);
}
