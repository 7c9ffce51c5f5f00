// FFPLib_Transform.hlsl
// Fixed-function transform: vertex positions from object space into clip space.
// HLSL source; included by the generated programs that depend on it. The functions are in
// FFPLib_Transform.fxh, shared with Cg; this file holds what HLSL spells differently.

#ifndef FFPLIB_TRANSFORM_HLSL
#define FFPLIB_TRANSFORM_HLSL

#include "FFPLib_Transform.fxh"

#endif
