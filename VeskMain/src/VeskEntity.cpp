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

void Entity::updateTransform()
{
    mWorld.makeTransform(mPosition, mScale, mOrientation);
}
} // namespace Vesk
