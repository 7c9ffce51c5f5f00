#pragma once
// Indexed triangle meshes and the procedural shapes the tool and the tests draw.
//
// Every vertex carries a position, a normal, a tangent and a binormal (object space), a diffuse
// and a specular colour and MAX_TEXTURE_COORD_SETS texture coordinate sets of two floats each.
// Triangles wind counter-clockwise seen from their front (GL's default front face).
//
// Engine values of the procedural shapes (tessellation t, at least 1; default 16):
// - "plane": 2 x 2 in the XY plane facing +Z, t x t quads;
// - "box": the cube from -1 to 1, each face t x t quads with its own vertices;
// - "sphere": radius 1, t rings from +Y to -Y and 2t segments around Y;
// - "torus": around Y, ring radius 1, tube radius 0.4, 2t segments around Y and t around the tube.
// Coordinate set 0 is (u, v) with v = 0 at the top of the image (textures are uploaded top row
// first); set k holds set 0 scaled by k + 1, so a wrong set shows in an image. The tangent
// points along +u, the binormal is normal x tangent. The diffuse colour is 0.5 + 0.5 x normal
// (alpha 1), so vertex colour tracking is visible; the specular colour is white.
//
// A render system keeps a copy of the arrays in GPU buffers, attached to the mesh as its render
// data and dropped with it. The copy is refreshed when the mesh's revision moves: addVertex,
// addTriangle and setVertexColours move it; code that writes the arrays directly calls
// _notifyChanged() afterwards.

#include "VeskColourValue.h"
#include "VeskMemoryAllocatorConfig.h"
#include "VeskSharedPtr.h"
#include "VeskVector.h"

#include <memory>

namespace Vesk
{
class Mesh : public AllocatedObject<MEMCATEGORY_GEOMETRY>
{
public:
    static constexpr size_t MAX_TEXTURE_COORD_SETS = 8;
    static constexpr unsigned DEFAULT_TESSELLATION = 16;

    explicit Mesh(const String& name) : mName(name) {}

    const String& getName() const { return mName; }
    size_t getVertexCount() const { return positions.size(); }
    size_t getTriangleCount() const { return indices.size() / 3; }

    /// Appends one vertex with the engine's derived colours and coordinate sets.
    void addVertex(const Vector3& position, const Vector3& normal, const Vector3& tangent,
                   const Vector2& uv);
    void addTriangle(uint32 a, uint32 b, uint32 c);
    /// Overwrites every vertex's diffuse and specular colour.
    void setVertexColours(const ColourValue& diffuse, const ColourValue& specular);

    /// Builds "plane", "box", "sphere" or "torus"; an unknown shape raises ItemIdentityException.
    static SharedPtr<Mesh> createProcedural(const String& shape,
                                            unsigned tessellation = DEFAULT_TESSELLATION);
    static bool isProceduralShape(const String& shape);
    static SharedPtr<Mesh> createPlane(const String& name, unsigned tessellation);
    static SharedPtr<Mesh> createBox(const String& name, unsigned tessellation);
    static SharedPtr<Mesh> createSphere(const String& name, unsigned tessellation);
    static SharedPtr<Mesh> createTorus(const String& name, unsigned tessellation);

    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector3> tangents;
    std::vector<Vector3> binormals;
    std::vector<ColourValue> diffuseColours;
    std::vector<ColourValue> specularColours;
    std::vector<Vector2> textureCoords[MAX_TEXTURE_COORD_SETS];
    std::vector<uint32> indices;

    /// What a render system keeps of this mesh on its side (GPU buffers); destroyed with the
    /// mesh or when replaced.
    class RenderData
    {
    public:
        virtual ~RenderData() = default;
    };
    /// Moves whenever the arrays change; render data made at another revision is stale.
    uint64 getRevision() const { return mRevision; }
    /// Tells render systems that the arrays were written directly.
    void _notifyChanged() { ++mRevision; }
    RenderData* _getRenderData() const { return mRenderData.get(); }
    void _setRenderData(std::unique_ptr<RenderData> data) const { mRenderData = std::move(data); }

private:
    String mName;
    uint64 mRevision = 0;
    // Render systems draw const meshes; their GPU copy is a cache, not part of the mesh.
    mutable std::unique_ptr<RenderData> mRenderData;
};
using MeshPtr = SharedPtr<Mesh>;
} // namespace Vesk
