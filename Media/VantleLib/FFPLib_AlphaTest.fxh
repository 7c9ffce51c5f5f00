// FFPLib_AlphaTest.fxh
// The fixed-function alpha test, for the render systems that have none.
// The functions of FFPLib_AlphaTest.cg and FFPLib_AlphaTest.hlsl, in the words Cg and HLSL share:
// each of those files includes this one.
//
// The fragment is discarded unless its alpha passes the pass's compare with the reference, as
// glAlphaFunc(func, reference / 255) lets it through. The reference is the pass's 0..255 value; it is divided here
// so that the compare sees the float GL compares with. The test reads the final colour after fog,
// which leaves alpha alone, as GL tests it after fog. Fragment programs only (discard).

void FFP_AlphaTest_Never(in float fReference, in float fAlpha)
{
    discard;
}

void FFP_AlphaTest_Less(in float fReference, in float fAlpha)
{
    if (!(fAlpha < fReference / 255.0))
        discard;
}

void FFP_AlphaTest_LessEqual(in float fReference, in float fAlpha)
{
    if (!(fAlpha <= fReference / 255.0))
        discard;
}

void FFP_AlphaTest_Equal(in float fReference, in float fAlpha)
{
    if (!(fAlpha == fReference / 255.0))
        discard;
}

void FFP_AlphaTest_NotEqual(in float fReference, in float fAlpha)
{
    if (!(fAlpha != fReference / 255.0))
        discard;
}

void FFP_AlphaTest_GreaterEqual(in float fReference, in float fAlpha)
{
    if (!(fAlpha >= fReference / 255.0))
        discard;
}

void FFP_AlphaTest_Greater(in float fReference, in float fAlpha)
{
    if (!(fAlpha > fReference / 255.0))
        discard;
}
