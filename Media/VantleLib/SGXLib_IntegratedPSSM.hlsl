// SGXLib_IntegratedPSSM.hlsl
// Integrated shadows from three parallel-split shadow maps.
// HLSL source; included by the generated programs that depend on it. The functions are in
// SGXLib_IntegratedPSSM.fxh, shared with Cg; this file holds what HLSL spells differently.

#ifndef SGXLIB_INTEGRATEDPSSM_HLSL
#define SGXLIB_INTEGRATEDPSSM_HLSL

// A compiler that defines VANTLE_HLSL_TEXTURE_OBJECTS reads texture objects through a sampler
// state (the renderer takes filtering and addressing from the texture unit); the map has one
// level, so it is read at level 0 wherever the split branches.
#ifdef VANTLE_HLSL_TEXTURE_OBJECTS
#ifndef sampler2D
#define sampler2D Texture2D
#endif
SamplerState SGXShadow_SamplerState;
#define SGX_ShadowSample(s, f) s.SampleLevel(SGXShadow_SamplerState, f, 0.0)
#else
#define SGX_ShadowSample(s, f) tex2D(s, f)
#endif

#include "SGXLib_IntegratedPSSM.fxh"

#endif
