#version 120
// SGXLib_PerPixelLighting.glsl
// Per-pixel lighting: normals and positions in view space, lighting in the fragment program.
// GLSL 1.20 shader object; compiled on its own and attached to the generated programs that call it.
