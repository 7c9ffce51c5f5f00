#pragma once
// A GL render system with the engine managers it needs, and a helper that draws one mesh with
// one pass into a small target and reads it back. Draws go straight through the render system
// interface, so each test states every matrix, light and fog value it expects to see.

#include "VeskCamera.h"
#include "VeskControllerManager.h"
#include "VeskException.h"
#include "VeskGLRenderSystem.h"
#include "VeskGpuProgramManager.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskImage.h"
#include "VeskLight.h"
#include "VeskLogManager.h"
#include "VeskMesh.h"
#include "VeskPass.h"
#include "VeskResourceGroupManager.h"
#include "VeskTextureManager.h"
#include "VeskViewport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace VeskTest
{
class GLRenderFixture : public ::testing::Test
{
protected:
    static constexpr Vesk::uint32 kSize = 64;

    void SetUp() override
    {
        mLog = std::make_unique<Vesk::LogManager>();
        mResources = std::make_unique<Vesk::ResourceGroupManager>();
        mClock = std::make_unique<Vesk::ControllerManager>();
        mPrograms = std::make_unique<Vesk::GpuProgramManager>();
        mHighLevel = std::make_unique<Vesk::HighLevelGpuProgramManager>();
        mTextures = std::make_unique<Vesk::TextureManager>();
        try
        {
            mRenderSystem = std::make_unique<Vesk::GLRenderSystem>(mContextKind);
        }
        catch (const Vesk::RenderingAPIException& e)
        {
            GTEST_SKIP() << "EGL cannot start here: " << e.getDescription();
        }
        mRenderSystem->_initialise();
        mTextures->setTextureFactory(mRenderSystem->_getTextureFactory());
        mRenderSystem->setRenderTargetSize(kSize, kSize);
        // Camera on +Z looking down -Z; at this distance a 2 x 2 plane at z = 0 fills the view.
        mCamera = std::make_unique<Vesk::Camera>("camera");
        mCamera->setFOVy(Vesk::Radian(Vesk::Degree(45)));
        mCamera->setAspectRatio(1);
        mCamera->setNearClipDistance(0.1f);
        mCamera->setFarClipDistance(100);
        mCamera->setPosition(0, 0, 1.0f / std::tan(Vesk::Math::PI / 8));
        mPlane = Vesk::Mesh::createProcedural("plane");
    }

    void TearDown() override
    {
        mPasses.clear();
        mTextures.reset();
        mHighLevel.reset();
        if (mRenderSystem)
            mRenderSystem->_shutdown();
        mRenderSystem.reset();
        mPrograms.reset();
        mClock.reset();
        mResources.reset();
        mLog.reset();
    }

    Vesk::Pass& createPass()
    {
        mPasses.push_back(std::make_unique<Vesk::Pass>(nullptr, Vesk::ushort(mPasses.size())));
        return *mPasses.back();
    }

    struct Draw
    {
        const Vesk::Pass* pass = nullptr;
        const Vesk::Mesh* mesh = nullptr;
        Vesk::Matrix4 world = Vesk::Matrix4::IDENTITY;
        /// This draw's own lights and fog instead of the frame's.
        const Vesk::LightList* lights = nullptr;
        const Vesk::FogState* fog = nullptr;
    };

    /// Clears to the background and draws each item with the same lights, ambient and fog
    /// (unless the item brings its own).
    Vesk::Image render(const std::vector<Draw>& draws, const Vesk::LightList& lights = {},
                       const Vesk::ColourValue& ambient = Vesk::ColourValue::Black,
                       const Vesk::FogState& fog = Vesk::FogState(),
                       const Vesk::ColourValue& background = Vesk::ColourValue::Black)
    {
        Vesk::Viewport viewport(mCamera.get(), 0, 0, int(kSize), int(kSize));
        viewport.setBackgroundColour(background);
        mRenderSystem->_beginViewport(&viewport);
        for (const Draw& draw : draws)
        {
            Vesk::PassDrawState state;
            state.pass = draw.pass;
            state.lights = draw.lights ? draw.lights : &lights;
            state.ambientLight = ambient;
            state.fog = draw.fog ? *draw.fog : fog;
            state.worldMatrix = draw.world;
            state.viewMatrix = mCamera->getViewMatrix();
            state.projectionMatrix = mCamera->getProjectionMatrix();
            mRenderSystem->_setPass(state);
            mRenderSystem->_render(*draw.mesh);
        }
        mRenderSystem->_endViewport(&viewport);
        return mRenderSystem->readPixels();
    }

    Vesk::Image renderPlane(const Vesk::Pass& pass, const Vesk::LightList& lights = {},
                            const Vesk::ColourValue& ambient = Vesk::ColourValue::Black)
    {
        return render({{&pass, mPlane.get(), Vesk::Matrix4::IDENTITY}}, lights, ambient);
    }

    Vesk::Matrix4 worldViewProjection(const Vesk::Matrix4& world = Vesk::Matrix4::IDENTITY) const
    {
        return mCamera->getProjectionMatrix() * mCamera->getViewMatrix() * world;
    }

    /// A fresh folder for files a test writes, of this process alone: test processes run side
    /// by side (and several checkouts may test at once), and one must not empty another's.
    static std::filesystem::path scratchFolder(const std::string& name)
    {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() /
            ("vantle-gl-tests-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        return folder;
    }

    /// The kind of context the render system is made for (a derived fixture sets it first).
    Vesk::GLContextKind mContextKind = Vesk::GLContextKind::Compatibility;
    std::unique_ptr<Vesk::LogManager> mLog;
    std::unique_ptr<Vesk::ResourceGroupManager> mResources;
    std::unique_ptr<Vesk::ControllerManager> mClock;
    std::unique_ptr<Vesk::GpuProgramManager> mPrograms;
    std::unique_ptr<Vesk::HighLevelGpuProgramManager> mHighLevel;
    std::unique_ptr<Vesk::TextureManager> mTextures;
    std::unique_ptr<Vesk::GLRenderSystem> mRenderSystem;
    std::unique_ptr<Vesk::Camera> mCamera;
    Vesk::MeshPtr mPlane;
    std::vector<std::unique_ptr<Vesk::Pass>> mPasses;
};

/// Expects a pixel within `tolerance` of the expected 0..1 colour, channel by channel.
inline void expectPixel(const Vesk::Image& image, Vesk::uint32 x, Vesk::uint32 y,
                        const Vesk::ColourValue& expected, int tolerance = 2)
{
    const Vesk::Image::Pixel p = image.getPixel(x, y);
    const float want[4] = {expected.r, expected.g, expected.b, expected.a};
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(int(p[c]), int(std::lround(std::clamp(want[c], 0.0f, 1.0f) * 255)), tolerance)
            << "channel "
            << "rgba"[c] << " of pixel (" << x << ", " << y << ")";
}
} // namespace VeskTest
