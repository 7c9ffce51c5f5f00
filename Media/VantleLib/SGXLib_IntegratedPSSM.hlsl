// SGXLib_IntegratedPSSM.hlsl
// Integrated shadows from three parallel-split shadow maps.
// HLSL source; included by the generated programs that depend on it.

#ifndef SGXLIB_INTEGRATEDPSSM_HLSL
#define SGXLIB_INTEGRATEDPSSM_HLSL

#endif
