#version 120
// FFPLib_AlphaTest.glsl
// The fixed-function alpha test, for the render systems that have none: the fragment is
// discarded unless its alpha passes the pass's compare with the reference, as glAlphaFunc(func,
// reference / 255) lets it through. The reference is the pass's 0..255 value; it is divided here
// so that the compare sees the float GL compares with. The test reads the final colour after fog,
// which leaves alpha alone, as GL tests it after fog. Fragment programs only (discard).
// GLSL 1.20 shader object; compiled on its own and attached to the generated programs that call it.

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
