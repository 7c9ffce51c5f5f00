// FFPLib_Texturing.hlsl
// Fixed-function texturing: coordinate generation, texture matrices and sampling.
// HLSL source; included by the generated programs that depend on it.

#ifndef FFPLIB_TEXTURING_HLSL
#define FFPLIB_TEXTURING_HLSL

#endif
