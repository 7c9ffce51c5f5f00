#version 120
// SGXLib_IntegratedPSSM.glsl
// Integrated shadows from three parallel-split shadow maps.
// GLSL 1.20 shader object; compiled on its own and attached to the generated programs that call it.
