#pragma once
// A rectangle of the render system's target that a camera renders into.
//
// Engine values: background black, cleared before every render, material scheme "Default".
// Sizes are in pixels; (left, top) is the top-left corner of the target.

#include "VeskColourValue.h"
#include "VeskMemoryAllocatorConfig.h"

namespace Vesk
{
class Viewport : public AllocatedObject<MEMCATEGORY_SCENE_CONTROL>
{
public:
    Viewport(Camera* camera, int left, int top, int width, int height);

    void setCamera(Camera* camera) { mCamera = camera; }
    Camera* getCamera() const { return mCamera; }

    void setDimensions(int left, int top, int width, int height);
    int getActualLeft() const { return mLeft; }
    int getActualTop() const { return mTop; }
    int getActualWidth() const { return mWidth; }
    int getActualHeight() const { return mHeight; }

    void setBackgroundColour(const ColourValue& colour) { mBackground = colour; }
    const ColourValue& getBackgroundColour() const { return mBackground; }
    void setClearEveryFrame(bool clear) { mClearEveryFrame = clear; }
    bool getClearEveryFrame() const { return mClearEveryFrame; }

    /// The scheme the material techniques of this viewport are chosen by.
    void setMaterialScheme(const String& schemeName) { mMaterialScheme = schemeName; }
    const String& getMaterialScheme() const { return mMaterialScheme; }

private:
    Camera* mCamera;
    int mLeft, mTop, mWidth, mHeight;
    ColourValue mBackground = ColourValue::Black;
    bool mClearEveryFrame = true;
    String mMaterialScheme = "Default";
};
} // namespace Vesk
