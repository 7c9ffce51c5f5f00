/*
 * Places a mesh in the world: each setter stores its part and rebuilds mWorld, which the bounding
 * box query then reads.
 */
#include "VeskEntity.h"

namespace Vesk
{
Entity::Entity(const String& name, const MeshPtr& mesh) : mName(name), mMesh(mesh) {}

Entity::~Entity() = default;

void Entity::setPosition(const Vector3& position)
{
    mPosition = position;
    updateTransform();
}

void Entity::setOrientation(const Matrix3& orientation)
{
    mOrientation = orientation;
    updateTransform();
}

void Entity::setScale(const Vector3& scale)
{
    mScale = scale;
    updateTransform();
}

AxisAlignedBox Entity::getWorldBoundingBox() const
{
    AxisAlignedBox local, world;
    for (const Vector3& position : mMesh->positions)
        local.merge(position);
    // Without positions the returned box stays unmerged. Otherwise all eight corners are
    // transformed, since rotation can make any of them the extreme.
    if (!local.isNull())
        for (unsigned corner = 0; corner < 8; ++corner)
            world.merge(mWorld * local.getCorner(corner));
    return world;
}

void Entity::updateTransform()
{
    mWorld.makeTransform(mPosition, mScale, mOrientation);
}
} // namespace Vesk
