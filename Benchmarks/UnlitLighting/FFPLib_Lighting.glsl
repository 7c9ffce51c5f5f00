#version 120
// FFPLib_Lighting.glsl without lighting: a yardstick for the frame matrix, not a library the
// generator ships. VANTLE_BENCH_UNLIT=1 puts this folder ahead of the media's VantleLib, so the
// generated programs link this file in place of the shipped one.
//
// The light functions of the shipped library with their signatures, each handing the colours it
// is given back unchanged: the compiler then drops the lighting and its uniforms, and the
// generated frame costs what the same programs cost without lights. Set against the
// fixed-function frame, that is the floor under the ratio of a cell: how much of the frame the
// lighting takes, and how much cheaper it would have to be to move the ratio by a given amount.
// The images differ wherever light falls (psnr_db tells how much).

void FFP_Light_Directional_Diffuse(in mat4 mWorldViewIT, in vec3 vNormal, in vec3 vLightDirView,
                                   in vec3 vDiffuseColour, in vec3 vBaseColour,
                                   out vec3 vOutColour)
{
    vOutColour = vBaseColour;
}

void FFP_Light_Directional_DiffuseSpecular(in mat4 mWorldView, in vec4 vPos, in mat4 mWorldViewIT,
                                           in vec3 vNormal, in vec3 vLightDirView,
                                           in vec3 vDiffuseColour, in vec3 vSpecularColour,
                                           in float fSpecularPower, in vec3 vBaseDiffuseColour,
                                           in vec3 vBaseSpecularColour, out vec3 vOutDiffuse,
                                           out vec3 vOutSpecular)
{
    vOutDiffuse = vBaseDiffuseColour;
    vOutSpecular = vBaseSpecularColour;
}

void FFP_Light_Point_Diffuse(in mat4 mWorldView, in vec4 vPos, in mat4 mWorldViewIT,
                             in vec3 vNormal, in vec3 vLightPosView, in vec4 vAttParams,
                             in vec3 vDiffuseColour, in vec3 vBaseColour, out vec3 vOutColour)
{
    vOutColour = vBaseColour;
}

void FFP_Light_Point_DiffuseSpecular(in mat4 mWorldView, in vec4 vPos, in mat4 mWorldViewIT,
                                     in vec3 vNormal, in vec3 vLightPosView, in vec4 vAttParams,
                                     in vec3 vDiffuseColour, in vec3 vSpecularColour,
                                     in float fSpecularPower, in vec3 vBaseDiffuseColour,
                                     in vec3 vBaseSpecularColour, out vec3 vOutDiffuse,
                                     out vec3 vOutSpecular)
{
    vOutDiffuse = vBaseDiffuseColour;
    vOutSpecular = vBaseSpecularColour;
}

void FFP_Light_Spot_Diffuse(in mat4 mWorldView, in vec4 vPos, in mat4 mWorldViewIT,
                            in vec3 vNormal, in vec3 vLightPosView, in vec3 vNegLightDirView,
                            in vec4 vAttParams, in vec3 vSpotParams, in vec3 vDiffuseColour,
                            in vec3 vBaseColour, out vec3 vOutColour)
{
    vOutColour = vBaseColour;
}

void FFP_Light_Spot_DiffuseSpecular(in mat4 mWorldView, in vec4 vPos, in mat4 mWorldViewIT,
                                    in vec3 vNormal, in vec3 vLightPosView,
                                    in vec3 vNegLightDirView, in vec4 vAttParams,
                                    in vec3 vSpotParams, in vec3 vDiffuseColour,
                                    in vec3 vSpecularColour, in float fSpecularPower,
                                    in vec3 vBaseDiffuseColour, in vec3 vBaseSpecularColour,
                                    out vec3 vOutDiffuse, out vec3 vOutSpecular)
{
    vOutDiffuse = vBaseDiffuseColour;
    vOutSpecular = vBaseSpecularColour;
}
