#pragma once
// A mesh's vertex arrays and indices in GL buffer objects, made the first time the mesh is drawn
// and kept with the mesh (its render data) until it changes or goes away.
//
// All arrays share one vertex buffer, one after another. Generated programs read them through a
// vertex array object of the mesh whose generic attributes (the locations of
// GLSLAttributeLocation) point into that buffer; a draw enables exactly the attributes the bound
// program reads, changing only those that differ from the previous draw of the mesh. The
// fixed-function path reads the same buffer through the legacy arrays of the default vertex
// array object (compatibility contexts only).

#include "VeskGLSLProgramObject.h"
#include "VeskMesh.h"
#include "VeskPrerequisites.h"

#include <array>
#include <memory>

namespace Vesk
{
class GLContext;

class GLMeshBuffers : public Mesh::RenderData
{
public:
    /// The buffers of `mesh` in `context`, made or refreshed when the mesh has none, has
    /// changed since, or was last drawn by another context. Needs `context` current.
    static GLMeshBuffers& acquire(const Mesh& mesh, const std::shared_ptr<GLContext>& context);

    ~GLMeshBuffers() override;
    GLMeshBuffers(const GLMeshBuffers&) = delete;
    GLMeshBuffers& operator=(const GLMeshBuffers&) = delete;

    /// Binds the mesh's vertex array object with the attributes of `attributeMask` (bit n for
    /// location n) enabled that the mesh has; the others are disabled.
    void bindAttributes(uint32 attributeMask);
    /// Binds the vertex and index buffers to the default vertex array object for the legacy
    /// arrays; offsets of the arrays follow.
    void bindForLegacyArrays() const;
    /// Byte offset of the array at a generic attribute location in the vertex buffer; only
    /// meaningful when hasAttribute(location).
    size_t getOffset(unsigned int location) const { return mOffsets[location]; }
    bool hasAttribute(unsigned int location) const { return (mAvailable >> location) & 1u; }
    /// Draws the mesh's triangles from the bound index buffer.
    void drawTriangles() const;
    /// Triangles one drawTriangles draws.
    uint32 getTriangleCount() const { return uint32(mIndexCount) / 3; }

    /// Bits of the attribute locations the mesh has data for.
    uint32 getAvailableAttributes() const { return mAvailable; }
    /// Bits of the attributes currently enabled in the mesh's vertex array object.
    uint32 getEnabledAttributes() const { return mEnabled; }

    /// One vertex array of the mesh: where it starts and how long it is (no data: none).
    struct ArraySource
    {
        unsigned int location;
        const void* data;
        size_t bytes;
    };
    using VertexArrays = std::array<ArraySource, GLSL_ATTRIBUTE_COUNT>;

private:
    GLMeshBuffers(const Mesh& mesh, const std::shared_ptr<GLContext>& context);
    /// The buffers and the vertex array object of `arrays` (one per location), `total` bytes
    /// of vertices: desktop GL by direct state access, ES by binding.
    void createByDirectAccess(const Mesh& mesh, const VertexArrays& arrays, size_t total);
    void createByBinding(const Mesh& mesh, const VertexArrays& arrays, size_t total);

    // The context that owns the buffers; expired once the render system is gone (which
    // deleted them with the context).
    std::weak_ptr<GLContext> mContext;
    uint64 mRevision;
    unsigned int mVertexBuffer = 0;
    unsigned int mIndexBuffer = 0;
    unsigned int mVertexArray = 0;
    int mIndexCount = 0;
    uint32 mAvailable = 0;
    uint32 mEnabled = 0;
    std::array<size_t, GLSL_ATTRIBUTE_COUNT> mOffsets{};
};

} // namespace Vesk
