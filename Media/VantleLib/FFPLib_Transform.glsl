#version 120
// FFPLib_Transform.glsl
// Fixed-function transform: vertex positions from object space into clip space.
// GLSL 1.20 shader object; compiled on its own and attached to the generated programs that call it.

void FFP_Transform(in mat4 m, in vec4 v, out vec4 vOut)
{
    vOut = m * v;
}
