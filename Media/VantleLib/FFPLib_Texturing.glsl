#version 120
// FFPLib_Texturing.glsl
// Fixed-function texturing: coordinate generation, texture matrices and sampling.
// GLSL 1.20 shader object; compiled on its own and attached to the generated programs that call it.
