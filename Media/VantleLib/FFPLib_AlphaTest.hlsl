// FFPLib_AlphaTest.hlsl
// The fixed-function alpha test, for the render systems that have none; fragment programs only.
// HLSL source; included by the generated programs that depend on it. The functions are in
// FFPLib_AlphaTest.fxh, shared with Cg; HLSL spells nothing of them differently.

#ifndef FFPLIB_ALPHATEST_HLSL
#define FFPLIB_ALPHATEST_HLSL

#include "FFPLib_AlphaTest.fxh"

#endif
