#version 120
// FFPLib_Common.glsl
// Common helpers of the fixed-function emulation: assignment, construction and arithmetic.
// GLSL 1.20 shader object; compiled on its own and attached to the generated programs that call it.

void FFP_Assign(in float vIn, out float vOut)
{
    vOut = vIn;
}

void FFP_Assign(in vec2 vIn, out vec2 vOut)
{
    vOut = vIn;
}

void FFP_Assign(in vec3 vIn, out vec3 vOut)
{
    vOut = vIn;
}

void FFP_Assign(in vec4 vIn, out vec4 vOut)
{
    vOut = vIn;
}
