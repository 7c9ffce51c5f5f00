/*
 * Copies a mesh's vertex arrays back to back into one GL buffer and its indices into a second, and
 * records the layout in a vertex array object. A draw starts at acquire, which returns the buffers
 * kept with the mesh or builds new ones; the constructor works out offsets and available
 * attributes, then fills the objects by one of two equivalent routes. Next comes bindAttributes
 * for programs or bindForLegacyArrays for the fixed-function path, and then drawTriangles, which
 * draws from the index buffer either one has bound.
 */
#include "VeskGLMeshBuffers.h"

#include "VeskGLContext.h"
#include "VeskGLPrerequisites.h"
#include "VeskGLSLProgramObject.h"

#include <iterator>

namespace Vesk
{
namespace
{

using ArraySource = GLMeshBuffers::ArraySource;

// A longer array is cut to the vertex count, so every uploaded array covers the same vertices.
template <typename T>
ArraySource arrayOf(unsigned int location, const std::vector<T>& values, size_t vertexCount)
{
    // An array shorter than the positions is not drawn from (it would be read past its end).
    if (values.size() < vertexCount || vertexCount == 0)
        return {location, nullptr, 0};
    return {location, values.data(), vertexCount * sizeof(T)};
}

// Components per generic attribute location, as the mesh stores them.
constexpr GLint kComponents[] = {3, 3, 4, 4, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2};
// The table is indexed by location and gives the stride: 3 means 3 x 4 = 12 bytes per vertex. An
// entry must match the element type of the mesh's vector, as the arrays are uploaded tightly
// packed.
static_assert(std::size(kComponents) == GLSL_ATTRIBUTE_COUNT, "one size per attribute location");
static_assert(GLSL_ATTRIBUTE_UV0 + Mesh::MAX_TEXTURE_COORD_SETS == GLSL_ATTRIBUTE_COUNT,
              "one location per coordinate set");
} // namespace

GLMeshBuffers& GLMeshBuffers::acquire(const Mesh& mesh, const std::shared_ptr<GLContext>& context)
{
    // An expired context locks to null, which never equals the live context passed in, so buffers
    // of a vanished context are rebuilt.
    auto* buffers = static_cast<GLMeshBuffers*>(mesh._getRenderData());
    // Render data of a mesh drawn here is always ours: only GL render systems attach any.
    if (buffers && buffers->mRevision == mesh.getRevision() && buffers->mContext.lock() == context)
        return *buffers;
    // The constructor is private, which rules out std::make_unique here.
    mesh._setRenderData(std::unique_ptr<GLMeshBuffers>(new GLMeshBuffers(mesh, context)));
    return *static_cast<GLMeshBuffers*>(mesh._getRenderData());
}

GLMeshBuffers::GLMeshBuffers(const Mesh& mesh, const std::shared_ptr<GLContext>& context)
    : mContext(context), mRevision(mesh.getRevision()), mIndexCount(GLsizei(mesh.indices.size()))
{
    const size_t vertices = mesh.getVertexCount();
    VertexArrays arrays = {{
        arrayOf(GLSL_ATTRIBUTE_VERTEX, mesh.positions, vertices),
        arrayOf(GLSL_ATTRIBUTE_NORMAL, mesh.normals, vertices),
        arrayOf(GLSL_ATTRIBUTE_COLOUR, mesh.diffuseColours, vertices),
        arrayOf(GLSL_ATTRIBUTE_SECONDARY_COLOUR, mesh.specularColours, vertices),
        arrayOf(GLSL_ATTRIBUTE_TANGENT, mesh.tangents, vertices),
        arrayOf(GLSL_ATTRIBUTE_BINORMAL, mesh.binormals, vertices),
    }};
    for (unsigned int set = 0; set < Mesh::MAX_TEXTURE_COORD_SETS; ++set)
        arrays[GLSL_ATTRIBUTE_UV0 + set] =
            arrayOf(GLSL_ATTRIBUTE_UV0 + set, mesh.textureCoords[set], vertices);

    size_t total = 0;
    // With 100 vertices that have positions, normals (12 bytes each) and one coordinate set (8
    // bytes), the offsets are 0, 1200 and 2400, the total is 3200 and mAvailable is 0x43 (bits 0,
    // 1 and 6). A missing array adds no bytes and shares its offset with the next one, so only its
    // mAvailable bit tells them apart.
    for (const ArraySource& array : arrays)
    {
        mOffsets[array.location] = total;
        total += array.bytes;
        if (array.data)
            mAvailable |= 1u << array.location;
    }
    if (context->isES())
        createByBinding(mesh, arrays, total);
    else
        createByDirectAccess(mesh, arrays, total);
}

void GLMeshBuffers::createByDirectAccess(const Mesh& mesh, const VertexArrays& arrays, size_t total)
{
    glCreateBuffers(1, &mVertexBuffer);
    // The storage has a fixed size, and the dynamic flag is what permits the sub-data uploads
    // below. The indices are passed at creation and need no flag.
    glNamedBufferStorage(mVertexBuffer, GLsizeiptr(total), nullptr, GL_DYNAMIC_STORAGE_BIT);
    for (const ArraySource& array : arrays)
        if (array.data)
            glNamedBufferSubData(mVertexBuffer, GLintptr(mOffsets[array.location]),
                                 GLsizeiptr(array.bytes), array.data);
    glCreateBuffers(1, &mIndexBuffer);
    glNamedBufferStorage(mIndexBuffer, GLsizeiptr(mesh.indices.size() * sizeof(uint32)),
                         mesh.indices.data(), 0);

    // The formats and buffer bindings are set once; draws only switch attributes on and off.
    glCreateVertexArrays(1, &mVertexArray);
    glVertexArrayElementBuffer(mVertexArray, mIndexBuffer);
    for (const ArraySource& array : arrays)
    {
        if (!array.data)
            continue;
        const GLuint location = array.location;
        // Each location has a binding point of its own that starts at its array, which is why the
        // relative offset in the format is 0.
        glVertexArrayVertexBuffer(mVertexArray, location, mVertexBuffer,
                                  GLintptr(mOffsets[location]),
                                  GLsizei(kComponents[location] * sizeof(float)));
        glVertexArrayAttribFormat(mVertexArray, location, kComponents[location], GL_FLOAT, GL_FALSE,
                                  0);
        glVertexArrayAttribBinding(mVertexArray, location, location);
    }
}

void GLMeshBuffers::createByBinding(const Mesh& mesh, const VertexArrays& arrays, size_t total)
{
    // ES has no direct state access: the same objects, made by binding them.
    glGenBuffers(1, &mVertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(total), nullptr, GL_STATIC_DRAW);
    for (const ArraySource& array : arrays)
        if (array.data)
            glBufferSubData(GL_ARRAY_BUFFER, GLintptr(mOffsets[array.location]),
                            GLsizeiptr(array.bytes), array.data);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glGenVertexArrays(1, &mVertexArray);
    glBindVertexArray(mVertexArray);
    glGenBuffers(1, &mIndexBuffer);
    // The index buffer binding is stored in the bound vertex array object, so this must follow
    // glBindVertexArray.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mIndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * sizeof(uint32)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    for (const ArraySource& array : arrays)
    {
        if (!array.data)
            continue;
        const GLuint location = array.location;
        glBindVertexBuffer(location, mVertexBuffer, GLintptr(mOffsets[location]),
                           GLsizei(kComponents[location] * sizeof(float)));
        glVertexAttribFormat(location, kComponents[location], GL_FLOAT, GL_FALSE, 0);
        glVertexAttribBinding(location, location);
    }
    // Unbound last, so that a later index buffer binding cannot replace the one recorded here.
    glBindVertexArray(0);
}

GLMeshBuffers::~GLMeshBuffers()
{
    const std::shared_ptr<GLContext> context = mContext.lock();
    if (!context)
        return;
    // Deleted in their own context; the one current (maybe another render system's) stays.
    GLContextScope scope(*context);
    glDeleteVertexArrays(1, &mVertexArray);
    glDeleteBuffers(1, &mIndexBuffer);
    glDeleteBuffers(1, &mVertexBuffer);
}

void GLMeshBuffers::bindAttributes(uint32 attributeMask)
{
    glBindVertexArray(mVertexArray);
    const uint32 wanted = attributeMask & mAvailable;
    // Visits only the bits that differ, lowest first. With 0x03 enabled and 0x41 wanted, changed
    // is 0x42: location 1 is switched off and location 6 on. The loop condition also keeps zero
    // from __builtin_ctz, whose result is undefined for it.
    for (uint32 changed = wanted ^ mEnabled; changed != 0; changed &= changed - 1)
    {
        const GLuint location = GLuint(__builtin_ctz(changed));
        // The array is bound: these work in ES too, which has no direct state access.
        if ((wanted >> location) & 1u)
            glEnableVertexAttribArray(location);
        else
            glDisableVertexAttribArray(location);
    }
    mEnabled = wanted;
}

void GLMeshBuffers::bindForLegacyArrays() const
{
    // Must come first: with a mesh's vertex array object still bound, the index buffer binding
    // below would be written into that object.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mIndexBuffer);
}

void GLMeshBuffers::drawTriangles() const
{
    // The null pointer means byte offset 0 in the bound index buffer. The count is in indices, and
    // GL ignores one or two left over after the last whole triangle.
    glDrawElements(GL_TRIANGLES, mIndexCount, GL_UNSIGNED_INT, nullptr);
}

} // namespace Vesk
