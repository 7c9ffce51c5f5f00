#pragma once
// A mesh placed in a scene with a material: the scene manager's drawable object.
//
// The world transform scales, then rotates, then translates (engine default: identity).

#include "VeskAxisAlignedBox.h"
#include "VeskMatrix4.h"
#include "VeskMemoryAllocatorConfig.h"
#include "VeskMesh.h"
#include "VeskRenderable.h"

namespace Vesk
{
class Entity : public Renderable, public AllocatedObject<MEMCATEGORY_SCENE_OBJECTS>
{
public:
    Entity(const String& name, const MeshPtr& mesh);
    ~Entity() override;

    const String& getName() const override { return mName; }
    const Mesh* getMesh() const override { return mMesh.get(); }
    const MeshPtr& getMeshPtr() const { return mMesh; }

    /// Material drawn with; an empty name or one the material manager does not know makes the
    /// scene manager skip the entity (with one log line).
    void setMaterialName(const String& name) { mMaterialName = name; }
    const String& getMaterialName() const override { return mMaterialName; }

    void setPosition(const Vector3& position);
    void setPosition(Real x, Real y, Real z) { setPosition(Vector3(x, y, z)); }
    const Vector3& getPosition() const { return mPosition; }
    /// Rotation matrix (columns: the entity's axes in world space).
    void setOrientation(const Matrix3& orientation);
    const Matrix3& getOrientation() const { return mOrientation; }
    void setScale(const Vector3& scale);
    const Vector3& getScale() const { return mScale; }
    const Matrix4& getWorldTransform() const override { return mWorld; }

    void setVisible(bool visible) { mVisible = visible; }
    bool isVisible() const { return mVisible; }

    /// Whether the entity is drawn into shadow textures (engine value: on).
    void setCastShadows(bool cast) { mCastShadows = cast; }
    bool getCastShadows() const { return mCastShadows; }
    /// The world-space box around the mesh's vertices (null for an empty mesh).
    AxisAlignedBox getWorldBoundingBox() const;

private:
    void updateTransform();

    String mName;
    MeshPtr mMesh;
    String mMaterialName;
    Vector3 mPosition = Vector3::ZERO;
    Matrix3 mOrientation = Matrix3::IDENTITY;
    Vector3 mScale = Vector3::UNIT_SCALE;
    Matrix4 mWorld = Matrix4::IDENTITY;
    bool mVisible = true;
    bool mCastShadows = true;
};
} // namespace Vesk
