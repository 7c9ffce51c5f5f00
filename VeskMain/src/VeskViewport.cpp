/*
 * Pairs a camera with the rectangle it is drawn into, and accepts only a positive width and
 * height.
 */
#include "VeskViewport.h"

#include "VeskException.h"

namespace Vesk
{
Viewport::Viewport(Camera* camera, int left, int top, int width, int height) : mCamera(camera)
{
    setDimensions(left, top, width, height);
}

void Viewport::setDimensions(int left, int top, int width, int height)
{
    // Checked before any field changes, so a rejected call leaves the previous rectangle intact.
    if (width <= 0 || height <= 0)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Viewport size " + std::to_string(width) + "x" + std::to_string(height) +
                        " is not positive",
                    "Viewport::setDimensions");
    mLeft = left;
    mTop = top;
    mWidth = width;
    mHeight = height;
}
} // namespace Vesk
