// FFPLib_Common.hlsl
// Common helpers of the fixed-function emulation: assignment, construction and arithmetic.
// HLSL source; included by the generated programs that depend on it. The functions are in
// FFPLib_Common.fxh, shared with Cg; this file holds what HLSL spells differently.

#ifndef FFPLIB_COMMON_HLSL
#define FFPLIB_COMMON_HLSL

// The packed vertex colour of shader model 4 devices, one 32-bit word (glslang's HLSL
// reserves "unsigned").
#define FFP_PackedColour uint

#include "FFPLib_Common.fxh"

#endif
