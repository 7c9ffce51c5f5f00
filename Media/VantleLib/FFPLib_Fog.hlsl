// FFPLib_Fog.hlsl
// Fixed-function fog: linear, exponential and squared exponential, per vertex or per pixel.
// HLSL source; included by the generated programs that depend on it.

#ifndef FFPLIB_FOG_HLSL
#define FFPLIB_FOG_HLSL

#endif
