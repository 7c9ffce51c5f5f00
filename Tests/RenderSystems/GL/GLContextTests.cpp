/*
 * Checks the GL context, the texture render target and the render system built on them. Each test
 * asks for a context before it touches GL. The picture tests fill areas with plain colours, read
 * the image back and probe single pixels chosen to expose a flipped row order or a shared target.
 */
#include "GLTestContext.h"
#include "VeskException.h"
#include "VeskGLContext.h"
#include "VeskGLPrerequisites.h"
#include "VeskGLRenderSystem.h"
#include "VeskGLRenderTexture.h"
#include "VeskViewport.h"

#include <gtest/gtest.h>

using namespace Vesk;

TEST(GLContext, GivesA45CompatibilityProfileWithoutASurface)
{
    VESK_REQUIRE_GL_CONTEXT(context);
    const GLContext::Info& info = context.getInfo();
    EXPECT_TRUE(info.compatibilityProfile);
    // Version 4.5 becomes 45 and 4.6 becomes 46, so one comparison covers both parts.
    EXPECT_GE(info.major * 10 + info.minor, 45) << info.glVersion;
    EXPECT_FALSE(info.glRenderer.empty());
}

TEST(GLContext, ContextsCanFollowEachOther)
{
    {
        VESK_REQUIRE_GL_CONTEXT(first);
    }
    // Requested after the inner block has closed, so the scopes of the two do not overlap.
    VESK_REQUIRE_GL_CONTEXT(second);
    EXPECT_GE(second.getInfo().major, 4);
}

TEST(GLRenderTexture, ReadsBackTopRowFirstAtAnOddSize)
{
    VESK_REQUIRE_GL_CONTEXT(context);
    GLRenderTexture target(37, 19);
    target.bind();
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Red over the upper half of clip space (y > 0 is the top of the picture).
    glMatrixMode(GL_PROJECTION);
    // With both matrices at identity the vertices below are clip coordinates.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(1, 0, 0, 1);
    glBegin(GL_QUADS);
    glVertex2f(-1, 0);
    glVertex2f(1, 0);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    const Image image = target.readPixels();
    ASSERT_EQ(image.getWidth(), 37u);
    ASSERT_EQ(image.getHeight(), 19u);
    // The middle row, 9, has its centre on the quad's edge at y = 0, so the outermost rows are
    // probed instead.
    EXPECT_EQ(image.getPixel(5, 0), (Image::Pixel{255, 0, 0, 255}));
    EXPECT_EQ(image.getPixel(5, 18), (Image::Pixel{0, 0, 255, 255}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(GLRenderTexture, RefusesAnEmptySize)
{
    VESK_REQUIRE_GL_CONTEXT(context);
    EXPECT_THROW(GLRenderTexture(0, 16), InvalidParametersException);
}

TEST(GLRenderSystem, ViewportsCountFromTheTopLeftAndRenderSystemsKeepTheirTargets)
{
    VESK_REQUIRE_GL_CONTEXT(probe);
    GLRenderSystem first;
    GLRenderSystem second;
    Viewport red(nullptr, 0, 0, 8, 8);
    red.setBackgroundColour(ColourValue(1, 0, 0));
    Viewport greenCorner(nullptr, 4, 0, 4, 2);
    greenCorner.setBackgroundColour(ColourValue(0, 1, 0));
    Viewport blue(nullptr, 0, 0, 6, 6);
    blue.setBackgroundColour(ColourValue(0, 0, 1));
    // The draws interleave on purpose: on a shared target the 6 x 6 blue would overwrite the red
    // at (5, 2) and (1, 0).
    first._beginViewport(&red);
    first._endViewport(&red);
    second._beginViewport(&blue);
    second._endViewport(&blue);
    first._beginViewport(&greenCorner);
    first._endViewport(&greenCorner);

    // The first target sized itself to its first viewport (8 x 8); the green viewport covers
    // the two top rows of its right half only.
    const Image firstImage = first.readPixels();
    ASSERT_EQ(firstImage.getWidth(), 8u);
    // Counted from the bottom, green would fill rows 6 and 7 and leave this pixel red.
    EXPECT_EQ(firstImage.getPixel(5, 0), (Image::Pixel{0, 255, 0, 255}));
    EXPECT_EQ(firstImage.getPixel(5, 2), (Image::Pixel{255, 0, 0, 255}));
    EXPECT_EQ(firstImage.getPixel(1, 0), (Image::Pixel{255, 0, 0, 255}));
    const Image secondImage = second.readPixels();
    ASSERT_EQ(secondImage.getWidth(), 6u);
    EXPECT_EQ(secondImage.getPixel(3, 3), (Image::Pixel{0, 0, 255, 255}));
}
