// Textures: PNG files through the resource groups, cube maps from six faces, mipmaps,
// procedural names, coordinate generation and texture matrices, and an upload GL refuses.
#include "GLRenderFixture.h"

#include "VeskFrustum.h"
#include "VeskGLPrerequisites.h"
#include "VeskGLTexture.h"
#include "VeskTextureUnitState.h"

#include <fstream>

#include <sys/stat.h>

using namespace Vesk;
using VeskTest::expectPixel;

namespace
{
// One colour per cube face, in the order px, nx, py, ny, pz, nz.
const Image::Pixel kFaceColours[6] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                      {255, 255, 0, 255}, {255, 0, 255, 255}, {0, 255, 255, 255}};

ColourValue toColour(const Image::Pixel& p)
{
    return ColourValue(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
}

class GLTextures : public VeskTest::GLRenderFixture
{
protected:
    void SetUp() override
    {
        GLRenderFixture::SetUp();
        if (IsSkipped())
            return;
        mFolder = scratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        mResources->addResourceLocation(mFolder.string(), "FileSystem");
    }

    void writeCubeFaces(const String& name, uint32 size = 4)
    {
        const std::array<String, 6> faces = GLTexture::getCubeFaceNames(name);
        for (std::size_t i = 0; i < faces.size(); ++i)
            Image(size, size, kFaceColours[i]).savePNG((mFolder / faces[i]).string());
    }

    std::filesystem::path mFolder;
};

/// A texture of an image the application made itself: the limits checked while a file is
/// decoded never see it, so only GL can refuse it.
class ApplicationImageTexture : public GLTexture
{
public:
    ApplicationImageTexture(ResourceManager* creator, const String& name, Image image)
        : GLTexture(creator, name, 0, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, true),
          mImage(std::move(image))
    {
    }

protected:
    void loadImpl() override { upload({mImage}); }

private:
    Image mImage;
};
} // namespace

TEST_F(GLTextures, PngFileThroughTheResourceGroupsWithMipmaps)
{
    Image picture(8, 4, {0, 0, 255, 255});
    picture.setPixel(0, 0, {255, 0, 0, 255});
    picture.savePNG((mFolder / "picture.png").string());
    TexturePtr texture =
        mTextures->load("picture.png", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    ASSERT_TRUE(texture->isLoaded());
    EXPECT_EQ(texture->getWidth(), 8u);
    EXPECT_EQ(texture->getHeight(), 4u);
    EXPECT_EQ(texture->getNumMipmaps(), 3); // 8x4, 4x2, 2x1, 1x1
    EXPECT_FALSE(texture->hasAlpha());

    TexturePtr limited = mTextures->load(
        "checker:64", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, TEX_TYPE_2D, 2);
    EXPECT_EQ(limited->getNumMipmaps(), 2);
    TexturePtr line = mTextures->load(
        "gradient:16", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, TEX_TYPE_1D);
    EXPECT_EQ(line->getWidth(), 16u);
    EXPECT_EQ(line->getHeight(), 1u);
    EXPECT_EQ(dynamic_cast<GLTexture*>(line.get())->getGLTarget(), unsigned(GL_TEXTURE_1D));
}

TEST_F(GLTextures, BadTextureFilesGiveClearErrors)
{
    EXPECT_THROW(mTextures->load("absent.png", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME),
                 FileNotFoundException);
    std::ofstream(mFolder / "broken.png") << "not a png";
    try
    {
        mTextures->load("broken.png", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
        FAIL() << "a broken PNG loaded";
    }
    catch (const InvalidParametersException& e)
    {
        EXPECT_NE(e.getDescription().find("broken.png"), String::npos) << e.getDescription();
    }
    // A cube map with one face missing names that face.
    writeCubeFaces("sky.png");
    std::filesystem::remove(mFolder / "sky_ny.png");
    try
    {
        mTextures->load("sky.png", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME,
                        TEX_TYPE_CUBE_MAP);
        FAIL() << "a cube map without its -Y face loaded";
    }
    catch (const FileNotFoundException& e)
    {
        EXPECT_NE(e.getDescription().find("sky_ny.png"), String::npos) << e.getDescription();
    }
    // A pipe is refused without waiting for a writer; a link out of the folder is not followed.
    ASSERT_EQ(::mkfifo((mFolder / "pipe.png").c_str(), 0600), 0);
    const std::filesystem::path outside = mFolder.string() + "-outside.png";
    Image(2, 2, {0, 0, 0, 255}).savePNG(outside.string());
    std::filesystem::create_symlink(outside, mFolder / "escape.png");
    for (const char* name : {"pipe.png", "escape.png"})
    {
        try
        {
            mTextures->load(name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
            ADD_FAILURE() << name << " loaded";
        }
        catch (const IOException& e)
        {
            EXPECT_NE(e.getDescription().find((mFolder / name).string()), String::npos)
                << e.getDescription();
        }
    }
    std::filesystem::remove(outside);
}

TEST_F(GLTextures, CubeFaceNamesKeepTheExtension)
{
    const std::array<String, 6> faces = GLTexture::getCubeFaceNames("sky.png");
    EXPECT_EQ(faces[0], "sky_px.png");
    EXPECT_EQ(faces[1], "sky_nx.png");
    EXPECT_EQ(faces[5], "sky_nz.png");
    EXPECT_EQ(GLTexture::getCubeFaceNames("sky")[2], "sky_py");
}

TEST_F(GLTextures, NormalAndReflectionMapsLookUpWorldSpaceVectors)
{
    // The plane's normal is +Z in object space; turned to face +X it must pick the +X face
    // even though in view space (camera looking at it) the normal is always +Z. Seen head-on
    // the reflection of the view ray is the normal too.
    writeCubeFaces("room.png");
    struct Case
    {
        Matrix3 orientation;
        Vector3 cameraPosition;
        int face;
    } cases[] = {
        {Matrix3(1, 0, 0, 0, 1, 0, 0, 0, 1), Vector3(0, 0, 2.4142f), 4},
        {Matrix3(0, 0, 1, 0, 1, 0, -1, 0, 0), Vector3(2.4142f, 0, 0), 0},
        {Matrix3(-1, 0, 0, 0, 1, 0, 0, 0, -1), Vector3(0, 0, -2.4142f), 5},
    };
    for (TextureUnitState::EnvMapType type :
         {TextureUnitState::ENV_NORMAL, TextureUnitState::ENV_REFLECTION})
        for (const Case& c : cases)
        {
            Pass& pass = createPass();
            pass.setLightingEnabled(false);
            TextureUnitState* unit = pass.createTextureUnitState();
            unit->setTextureName("room.png", TEX_TYPE_CUBE_MAP);
            unit->setEnvironmentMap(true, type);
            mCamera->setPosition(c.cameraPosition);
            mCamera->lookAt(0, 0, 0);
            const Image image = render({{&pass, mPlane.get(), Matrix4(c.orientation)}});
            SCOPED_TRACE(testing::Message() << "map " << type << " face " << c.face);
            expectPixel(image, 32, 32, toColour(kFaceColours[c.face]));
        }
}

TEST_F(GLTextures, ScrollAnimationMovesTheTextureWithTheClock)
{
    // checker:2 scrolled by half a texture: at t = 0 the top left is white, at t = 1 black.
    Pass& pass = createPass();
    pass.setLightingEnabled(false);
    TextureUnitState* unit = pass.createTextureUnitState("checker:2");
    unit->setTextureFiltering(TFO_NONE);
    unit->setScrollAnimation(0.5f, 0);
    mClock->setElapsedTime(0);
    expectPixel(renderPlane(pass), 16, 16, ColourValue(1, 1, 1));
    mClock->setElapsedTime(1);
    expectPixel(renderPlane(pass), 16, 16, ColourValue(0, 0, 0));
}

TEST_F(GLTextures, ProjectiveTextureFollowsTheProjector)
{
    // A projector at the camera's place with the camera's frustum maps the texture onto the
    // plane exactly as the view shows it: image top left at the view's top left.
    Frustum projector("projector");
    projector.setFOVy(Radian(Degree(45)));
    projector.setAspectRatio(1);
    projector.setNearClipDistance(0.1f);
    projector.setFarClipDistance(100);
    projector.setPosition(mCamera->getPosition());
    Pass& pass = createPass();
    pass.setLightingEnabled(false);
    TextureUnitState* unit = pass.createTextureUnitState("checker:2");
    unit->setTextureFiltering(TFO_NONE);
    unit->setTextureAddressingMode(TextureUnitState::TAM_CLAMP);
    unit->setProjectiveTexturing(true, &projector);
    const Image image = renderPlane(pass);
    expectPixel(image, 16, 16, ColourValue(1, 1, 1));
    expectPixel(image, 48, 16, ColourValue(0, 0, 0));
    expectPixel(image, 48, 48, ColourValue(1, 1, 1));
}

TEST_F(GLTextures, AddressingAndBorderColourApplyPerUnit)
{
    // Coordinate set 1 runs 0..2; pixel (40, 56) samples (1.27, 1.77) of gradient:2, whose texel
    // (x, y) is (255 x, 255 y, 128).
    const ColourValue border(0.25f, 0.5f, 0.75f, 1);
    const float blue = 128.0f / 255;
    struct Case
    {
        TextureUnitState::TextureAddressingMode mode;
        ColourValue expected;
    } cases[] = {
        {TextureUnitState::TAM_WRAP, ColourValue(0, 1, blue)},   // (0.27, 0.77): texel (0, 1)
        {TextureUnitState::TAM_CLAMP, ColourValue(1, 1, blue)},  // edge texel (1, 1)
        {TextureUnitState::TAM_MIRROR, ColourValue(1, 0, blue)}, // (0.73, 0.23): texel (1, 0)
        {TextureUnitState::TAM_BORDER, border},
    };
    for (const Case& c : cases)
    {
        Pass& pass = createPass();
        pass.setLightingEnabled(false);
        TextureUnitState* unit = pass.createTextureUnitState("gradient:2", 1);
        unit->setTextureFiltering(TFO_NONE);
        unit->setTextureAddressingMode(c.mode);
        unit->setTextureBorderColour(border);
        SCOPED_TRACE(testing::Message() << "addressing " << c.mode);
        expectPixel(renderPlane(pass), 40, 56, c.expected);
    }
}

TEST_F(GLTextures, MipmapBiasSelectsSmallerLevels)
{
    // checker:64 fills the 64 x 64 view one texel per pixel; a bias of 10 reaches the 1 x 1
    // level, the average grey, while point filtering without mipmaps keeps the cells.
    struct Case
    {
        TextureFilterOptions filtering;
        float bias;
        bool averaged;
    } cases[] = {{TFO_TRILINEAR, 0, false}, {TFO_TRILINEAR, 10, true}, {TFO_NONE, 10, false}};
    for (const Case& c : cases)
    {
        Pass& pass = createPass();
        pass.setLightingEnabled(false);
        TextureUnitState* unit = pass.createTextureUnitState("checker:64");
        unit->setTextureFiltering(c.filtering);
        unit->setTextureMipmapBias(c.bias);
        const Image image = renderPlane(pass);
        SCOPED_TRACE(testing::Message() << "filtering " << c.filtering << " bias " << c.bias);
        if (c.averaged)
            expectPixel(image, 4, 4, ColourValue(0.5f, 0.5f, 0.5f), 3);
        else
            expectPixel(image, 4, 4, ColourValue(1, 1, 1), 3);
    }
}

TEST_F(GLTextures, AnUploadGLRefusesIsReportedAndTheRendererDrawsOn)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    ASSERT_GT(maxSize, 0);
    const uint32 width = uint32(maxSize) + 1;
    ApplicationImageTexture tooWide(mTextures.get(), "too_wide", Image(width, 1));
    try
    {
        tooWide.load();
        FAIL() << "a texture " << width << " texels wide was uploaded";
    }
    catch (const RenderingAPIException& e)
    {
        // GL_INVALID_VALUE from the storage call; the calls after it may add their own errors.
        EXPECT_EQ(e.getSource(), "GLTexture::upload");
        EXPECT_TRUE(e.getDescription().starts_with("uploading texture 'too_wide' (" +
                                                   std::to_string(width) +
                                                   "x1) failed: GL_INVALID_VALUE"))
            << e.getDescription();
    }
    EXPECT_FALSE(tooWide.isLoaded());
    EXPECT_EQ(tooWide.getGLHandle(), 0u) << "a texture object GL holds no image for was kept";

    // Every error was read with the report: the next upload and draw check clean.
    Pass& pass = createPass();
    pass.setLightingEnabled(false);
    pass.createTextureUnitState("checker:2")->setTextureFiltering(TFO_NONE);
    const Image image = renderPlane(pass);
    expectPixel(image, 16, 16, ColourValue(1, 1, 1));
    expectPixel(image, 48, 16, ColourValue(0, 0, 0));
}
