// FFPLib_Texturing.hlsl
// Fixed-function texturing: coordinate generation, texture matrices and sampling.
// HLSL source; included by the generated programs that depend on it. The functions are in
// FFPLib_Texturing.fxh, shared with Cg; this file holds what HLSL spells differently.

#ifndef FFPLIB_TEXTURING_HLSL
#define FFPLIB_TEXTURING_HLSL

// Projected lookups of 1D and 2D units from (s, t, q): HLSL divides by the w of a float4.
#define FFP_Tex1DProj(s, f) tex1Dproj(s, float4((f).x, 0.0, 0.0, (f).z))
#define FFP_Tex2DProj(s, f) tex2Dproj(s, float4((f).x, (f).y, 0.0, (f).z))

#include "FFPLib_Texturing.fxh"

#endif
