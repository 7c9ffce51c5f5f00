#version 120
// SGXLib_NormalMapLighting.glsl
// Normal-map lighting: lighting with normals fetched from a normal map.
// GLSL 1.20 shader object; compiled on its own and attached to the generated programs that call it.
