#pragma once
// Small engine enumerations shared by passes, scene managers and render systems.

#include "VeskPrerequisites.h"

namespace Vesk
{
/// Fog modes; the values are those passes, scene managers and the generator's fog stage agree on.
enum FogMode
{
    FOG_NONE = 0,
    FOG_EXP = 1,
    FOG_EXP2 = 2,
    FOG_LINEAR = 3
};
} // namespace Vesk
