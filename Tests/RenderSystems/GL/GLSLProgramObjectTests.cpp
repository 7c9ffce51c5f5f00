/*
 * Exercises shader objects and separable programs directly on a GL context, without the program
 * managers or passes. Sources are compiled into shader objects, one or more of which are linked
 * into a program for a single stage. That program yields the named constants that a parameter set
 * needs before values can be set by name, and upload() then sends the values. The last test joins
 * a vertex and a fragment program in a pipeline, draws a quad into a small target, and checks both
 * the pixel and the number of uploads.
 */
#include "GLTestContext.h"
#include "VeskGLPrerequisites.h"
#include "VeskGLRenderTexture.h"
#include "VeskGLSLProgramObject.h"
#include "VeskMatrix4.h"

#include <gtest/gtest.h>

using namespace Vesk;

namespace
{
// Has no main and can only be linked together with a shader that calls it.
const char* const kLibrary = "#version 120\n"
                             "void Lib_Scale(in vec4 value, in float factor, out vec4 result)\n"
                             "{\n"
                             "    result = value * factor;\n"
                             "}\n";

const char* const kVertex = "#version 120\n"
                            "uniform mat4 worldviewproj_matrix;\n"
                            "attribute vec4 vertex;\n"
                            "attribute vec4 colour;\n"
                            "varying vec4 oColor_0;\n"
                            "void main()\n"
                            "{\n"
                            "    gl_Position = worldviewproj_matrix * vertex;\n"
                            "    oColor_0 = colour;\n"
                            "}\n";

// Holds one uniform of each kind the tests care about: a single float, an array and a sampler.
// Only gTint[1] is read, so a wrong array offset changes the picture.
const char* const kFragment = "#version 120\n"
                              "void Lib_Scale(in vec4, in float, out vec4);\n"
                              "uniform float gScale;\n"
                              "uniform vec4 gTint[2];\n"
                              "uniform sampler2D gTextureSampler0;\n"
                              "varying vec4 oColor_0;\n"
                              "void main()\n"
                              "{\n"
                              "    Lib_Scale(oColor_0 * gTint[1], gScale, gl_FragColor);\n"
                              // An unbound sampler reads (0, 0, 0, 1): the alpha is 1.
                              "    gl_FragColor.a = texture2D(gTextureSampler0, vec2(0.0)).a;\n"
                              "}\n";
} // namespace

TEST(GLSLProgramObject, SyntaxErrorKeepsTheLogWithNumberedSource)
{
    VESK_REQUIRE_GL_CONTEXT(context);
    const GLSLShaderObject broken(
        GPT_FRAGMENT_PROGRAM, "Broken_FS",
        "#version 120\nvoid main()\n{\n    gl_FragColor = vec4(1.0)\n}\n");
    EXPECT_TRUE(broken.hasCompileError());
    EXPECT_NE(broken.getLog().find("compiling fragment program 'Broken_FS' failed"), String::npos)
        << broken.getLog();
    EXPECT_NE(broken.getLog().find("   4:     gl_FragColor = vec4(1.0)"), String::npos)
        << broken.getLog();

    // Calling a function no attached object defines fails at link time, with its log.
    const GLSLShaderObject caller(GPT_FRAGMENT_PROGRAM, "Caller_FS", kFragment);
    // The prototype is enough for compiling, so the failure must come from the link below, where
    // the library is left out.
    ASSERT_FALSE(caller.hasCompileError()) << caller.getLog();
    const GLSLSeparableProgram unlinked(GPT_FRAGMENT_PROGRAM, "Caller_FS", {&caller});
    EXPECT_TRUE(unlinked.hasLinkError());
    EXPECT_NE(unlinked.getLog().find("linking fragment program 'Caller_FS' failed"), String::npos);
}

TEST(GLSLProgramObject, IntrospectsUniformsIntoNamedConstants)
{
    VESK_REQUIRE_GL_CONTEXT(context);
    const GLSLShaderObject library(GPT_FRAGMENT_PROGRAM, "Lib_FS", kLibrary);
    const GLSLShaderObject fragment(GPT_FRAGMENT_PROGRAM, "Pair_FS", kFragment);
    // The caller and the library are both fragment shaders, linked into one program for that
    // stage.
    const GLSLSeparableProgram program(GPT_FRAGMENT_PROGRAM, "Pair_FS", {&fragment, &library});
    ASSERT_FALSE(program.hasLinkError()) << program.getLog();

    const auto& map = program.getNamedConstants()->map;
    ASSERT_EQ(map.size(), 3u);
    const GpuConstantDefinition& scale = map.at("gScale");
    const GpuConstantDefinition& tint = map.at("gTint");
    const GpuConstantDefinition& sampler = map.at("gTextureSampler0");
    EXPECT_EQ(scale.constType, GCT_FLOAT1);
    EXPECT_EQ(tint.constType, GCT_FLOAT4);
    EXPECT_EQ(tint.arraySize, 2u);
    EXPECT_EQ(sampler.constType, GCT_SAMPLER2D);
    // Floats packed in name order in the float buffer, the sampler in the int buffer.
    EXPECT_EQ(scale.physicalIndex, 0u);
    EXPECT_EQ(tint.physicalIndex, 1u);
    // gScale takes float 0 and gTint, 2 x 4 floats, starts at 1: 1 + 8 = 9.
    EXPECT_EQ(program.getNamedConstants()->floatBufferSize, 9u);
    // Index 0 again, without a clash with gScale, because samplers count in the separate int
    // buffer.
    EXPECT_EQ(sampler.physicalIndex, 0u);
    EXPECT_EQ(program.getNamedConstants()->intBufferSize, 1u);
}

TEST(GLSLProgramObject, PipelineCallsTheAttachedLibraryAndUploadsOnlyChanges)
{
    VESK_REQUIRE_GL_CONTEXT(context);
    const GLSLShaderObject vertexShader(GPT_VERTEX_PROGRAM, "Pair_VS", kVertex);
    const GLSLShaderObject library(GPT_FRAGMENT_PROGRAM, "Lib_FS", kLibrary);
    const GLSLShaderObject fragmentShader(GPT_FRAGMENT_PROGRAM, "Pair_FS", kFragment);
    GLSLSeparableProgram vertex(GPT_VERTEX_PROGRAM, "Pair_VS", {&vertexShader});
    GLSLSeparableProgram fragment(GPT_FRAGMENT_PROGRAM, "Pair_FS", {&fragmentShader, &library});
    ASSERT_FALSE(vertex.hasLinkError()) << vertex.getLog();
    ASSERT_FALSE(fragment.hasLinkError()) << fragment.getLog();

    GpuProgramParameters vertexParams;
    // The definitions have to be in place first; without them the set has no names to resolve in
    // the next call.
    vertexParams._setNamedConstants(vertex.getNamedConstants());
    vertexParams.setNamedConstant("worldviewproj_matrix", Matrix4::IDENTITY);
    GpuProgramParameters fragmentParams;
    fragmentParams._setNamedConstants(fragment.getNamedConstants());
    fragmentParams.setNamedConstant("gScale", Real(0.5));
    // Element 0 is all zero, so reading it in place of element 1 would give black.
    const float tint[8] = {0, 0, 0, 0, 1, 0.5f, 1, 1};
    fragmentParams.setNamedConstant("gTint", tint, 8);

    GLRenderTexture target(8, 8);
    target.bind();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GLuint pipeline = 0;
    glCreateProgramPipelines(1, &pipeline);
    // The stages were linked separately and meet only here, in the pipeline.
    glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vertex.getHandle());
    glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, fragment.getHandle());
    glBindProgramPipeline(pipeline);
    vertex.upload(vertexParams);
    fragment.upload(fragmentParams);
    // The array counts as one upload. The third is the sampler, sent the first time although the
    // test gives it no value.
    EXPECT_EQ(fragment.getLastUploadCount(), 3u);

    // Corners in clip space, since the matrix is the identity; the fan covers the whole target.
    // The pointers refer to client memory, so both arrays must outlive the draw call.
    const float positions[] = {-1, -1, 0, 1, 1, -1, 0, 1, 1, 1, 0, 1, -1, 1, 0, 1};
    const float colours[] = {1, 1, 0.4f, 1, 1, 1, 0.4f, 1, 1, 1, 0.4f, 1, 1, 1, 0.4f, 1};
    glEnableVertexAttribArray(GLSL_ATTRIBUTE_VERTEX);
    glVertexAttribPointer(GLSL_ATTRIBUTE_VERTEX, 4, GL_FLOAT, GL_FALSE, 0, positions);
    glEnableVertexAttribArray(GLSL_ATTRIBUTE_COLOUR);
    glVertexAttribPointer(GLSL_ATTRIBUTE_COLOUR, 4, GL_FLOAT, GL_FALSE, 0, colours);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glDisableVertexAttribArray(GLSL_ATTRIBUTE_VERTEX);
    glDisableVertexAttribArray(GLSL_ATTRIBUTE_COLOUR);
    glBindProgramPipeline(0);
    glDeleteProgramPipelines(1, &pipeline);

    // colour (1, 1, 0.4) x tint[1] (1, 0.5, 1) x 0.5 = (0.5, 0.25, 0.2)
    const Image::Pixel pixel = target.readPixels().getPixel(4, 4);
    // 0.5 x 255 = 127.5, 0.25 x 255 = 63.75 and 0.2 x 255 = 51; the margin of 1 allows for
    // rounding.
    EXPECT_NEAR(pixel[0], 128, 1);
    EXPECT_NEAR(pixel[1], 64, 1);
    EXPECT_NEAR(pixel[2], 51, 1);
    // The product alone would leave alpha at 1 x 1 x 0.5, so 255 shows that the value read through
    // the sampler replaced it.
    EXPECT_EQ(pixel[3], 255);

    fragment.upload(fragmentParams);
    // Uploaded values are remembered by the program, so an unchanged set costs no calls.
    EXPECT_EQ(fragment.getLastUploadCount(), 0u);
    fragmentParams.setNamedConstant("gScale", Real(0.25));
    fragment.upload(fragmentParams);
    // Only gScale differs from what was last sent; the tint array and the sampler are skipped.
    EXPECT_EQ(fragment.getLastUploadCount(), 1u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
