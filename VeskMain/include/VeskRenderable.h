#pragma once
// Something the scene manager draws: geometry, a material and a world transform.

#include "VeskMatrix4.h"
#include "VeskUserObjectBindings.h"

namespace Vesk
{
class Mesh;

class Renderable
{
public:
    virtual ~Renderable() = default;

    /// Name for logs and draw records.
    virtual const String& getName() const = 0;
    virtual const Mesh* getMesh() const = 0;
    virtual const String& getMaterialName() const = 0;
    /// Object to world space.
    virtual const Matrix4& getWorldTransform() const = 0;

    UserObjectBindings& getUserObjectBindings() { return mBindings; }
    const UserObjectBindings& getUserObjectBindings() const { return mBindings; }

private:
    UserObjectBindings mBindings;
};
} // namespace Vesk
