#version 120
// FFPLib_Fog.glsl
// Fixed-function fog: linear, exponential and squared exponential, per vertex or per pixel.
// GLSL 1.20 shader object; compiled on its own and attached to the generated programs that call it.
