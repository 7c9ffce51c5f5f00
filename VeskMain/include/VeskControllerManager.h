#pragma once
// The engine clock: seconds of animation time. Texture animations and the time auto-constants
// read it. Nothing advances it on its own: the application (or a test, or the tool's scene
// "time" setting) sets or advances it, so a rendered frame is reproducible.

#include "VeskPrerequisites.h"
#include "VeskSingleton.h"

namespace Vesk
{
class ControllerManager : public Singleton<ControllerManager>
{
public:
    ControllerManager() = default;
    ~ControllerManager() = default;

    /// Animation time in seconds; starts at 0.
    Real getElapsedTime() const { return mElapsedTime; }
    void setElapsedTime(Real seconds) { mElapsedTime = seconds; }
    /// Adds a frame's duration to the clock.
    void advanceTime(Real seconds)
    {
        mElapsedTime += seconds;
        mLastFrameTime = seconds;
    }
    /// Duration given to the last advanceTime (0 before any).
    Real getFrameTime() const { return mLastFrameTime; }

    /// The clock of the running engine, or 0 when no ControllerManager exists.
    static Real currentTime()
    {
        return getSingletonPtr() ? getSingletonPtr()->getElapsedTime() : Real(0);
    }

private:
    Real mElapsedTime = 0;
    Real mLastFrameTime = 0;
};
} // namespace Vesk
