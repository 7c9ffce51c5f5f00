#version 120
// FFPLib_Lighting.glsl
// Fixed-function per-vertex lighting: directional, point and spot lights.
// GLSL 1.20 shader object; compiled on its own and attached to the generated programs that call it.
