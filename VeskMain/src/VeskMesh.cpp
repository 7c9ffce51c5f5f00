/*
 * Stores mesh data as parallel per-vertex arrays plus a triangle index list, and generates a
 * plane, box, sphere and torus. A request by name goes through a table to a create function, which
 * checks the tessellation and describes its surface as a function of u and v. addGrid samples that
 * function and feeds addVertex and addTriangle. The changing methods end with _notifyChanged.
 */
#include "VeskMesh.h"

#include "VeskException.h"

#include <cmath>

namespace Vesk
{
void Mesh::addVertex(const Vector3& position, const Vector3& normal, const Vector3& tangent,
                     const Vector2& uv)
{
    // Every per-vertex array grows by one entry here, so a single index is valid in all of them; a
    // new array has to be filled here too.
    positions.push_back(position);
    normals.push_back(normal);
    tangents.push_back(tangent);
    binormals.push_back(normal.crossProduct(tangent));
    // Without colours of its own, a vertex shows its normal: components from -1..1 are mapped to
    // 0..1, so +Z becomes (0.5, 0.5, 1).
    diffuseColours.push_back(ColourValue(Real(0.5) + Real(0.5) * normal.x,
                                         Real(0.5) + Real(0.5) * normal.y,
                                         Real(0.5) + Real(0.5) * normal.z, 1));
    specularColours.push_back(ColourValue::White);
    // Each set scales the coordinates by its number plus one, which makes the sets
    // distinguishable: uv (0.5, 1) is (1, 2) in set 1.
    for (size_t set = 0; set < MAX_TEXTURE_COORD_SETS; ++set)
        textureCoords[set].push_back(uv * Real(set + 1));
    _notifyChanged();
}

// The indices are stored without a check against the vertex count. Their order sets the winding,
// so swapping two turns the triangle over.
void Mesh::addTriangle(uint32 a, uint32 b, uint32 c)
{
    indices.push_back(a);
    indices.push_back(b);
    indices.push_back(c);
    _notifyChanged();
}

void Mesh::setVertexColours(const ColourValue& diffuse, const ColourValue& specular)
{
    // Covers the vertices present now; those added later get the colours that addVertex derives.
    diffuseColours.assign(positions.size(), diffuse);
    specularColours.assign(positions.size(), specular);
    _notifyChanged();
}

namespace
{
using ShapeBuilder = SharedPtr<Mesh> (*)(const String&, unsigned);

struct ProceduralShape
{
    const char* name;
    ShapeBuilder build;
};

const ProceduralShape ProceduralShapes[] = {
    {"plane", &Mesh::createPlane},
    {"box", &Mesh::createBox},
    {"sphere", &Mesh::createSphere},
    {"torus", &Mesh::createTorus},
};
// A new shape has to change this count, and the not-found message in createProcedural lists the
// names as well.
static_assert(sizeof(ProceduralShapes) / sizeof(ProceduralShapes[0]) == 4,
              "plane, box, sphere and torus");

/// A grid of (segmentsU + 1) x (segmentsV + 1) vertices from a surface function; quads become
/// two counter-clockwise triangles when u runs right and v runs down as seen from the front.
template <class Surface>
void addGrid(Mesh& mesh, unsigned segmentsU, unsigned segmentsV, Surface surface)
{
    // Indices start after the vertices already in the mesh, which lets createBox append six grids
    // to one mesh.
    const uint32 base = static_cast<uint32>(mesh.getVertexCount());
    for (unsigned j = 0; j <= segmentsV; ++j)
    {
        for (unsigned i = 0; i <= segmentsU; ++i)
        {
            // Both loops include the last step, so u and v reach exactly 1. The segment counts
            // must not be 0, since they are divisors here.
            Real u = Real(i) / Real(segmentsU), v = Real(j) / Real(segmentsV);
            Vector3 position, normal, tangent;
            surface(u, v, position, normal, tangent);
            mesh.addVertex(position, normal, tangent, Vector2(u, v));
        }
    }
    const uint32 row = segmentsU + 1;
    for (unsigned j = 0; j < segmentsV; ++j)
    {
        for (unsigned i = 0; i < segmentsU; ++i)
        {
            // With one segment each way the vertices are 0, 1 in the top row and 2, 3 below,
            // giving the triangles (0, 2, 3) and (0, 3, 1).
            uint32 topLeft = base + j * row + i, topRight = topLeft + 1;
            uint32 bottomLeft = topLeft + row, bottomRight = bottomLeft + 1;
            mesh.addTriangle(topLeft, bottomLeft, bottomRight);
            mesh.addTriangle(topLeft, bottomRight, topRight);
        }
    }
}

unsigned checkedTessellation(unsigned tessellation, const String& shape)
{
    // Rejects 0 before a mesh is created, because addGrid would divide by it.
    if (tessellation == 0)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Tessellation of the procedural " + shape + " must be at least 1",
                    "Mesh::createProcedural");
    return tessellation;
}

/// One face of the box: centre on the axis, right and down span the face as seen from outside.
void addBoxFace(Mesh& mesh, unsigned t, const Vector3& normal, const Vector3& right,
                const Vector3& down)
{
    addGrid(mesh, t, t,
            [&](Real u, Real v, Vector3& position, Vector3& n, Vector3& tangent)
            {
                // u and v from 0..1 become -1..1 across the face. On the +Z face u = v = 0 gives
                // (-1, 1, 1), the top left corner.
                position = normal + right * (2 * u - 1) + down * (2 * v - 1);
                n = normal;
                tangent = right;
            });
}
} // namespace

bool Mesh::isProceduralShape(const String& shape)
{
    for (const ProceduralShape& s : ProceduralShapes)
        if (shape == s.name)
            return true;
    return false;
}

SharedPtr<Mesh> Mesh::createProcedural(const String& shape, unsigned tessellation)
{
    // The shape name is also passed on as the name of the new mesh.
    for (const ProceduralShape& s : ProceduralShapes)
        if (shape == s.name)
            return s.build(shape, tessellation);
    VESK_EXCEPT(Exception::ERR_ITEM_NOT_FOUND,
                "No procedural mesh called '" + shape + "' (plane, box, sphere, torus)",
                "Mesh::createProcedural");
}

SharedPtr<Mesh> Mesh::createPlane(const String& name, unsigned tessellation)
{
    unsigned t = checkedTessellation(tessellation, "plane");
    auto mesh = std::make_shared<Mesh>(name);
    addGrid(*mesh, t, t,
            [](Real u, Real v, Vector3& position, Vector3& normal, Vector3& tangent)
            {
                // The plane faces +Z and spans -1..1 in x and y; v = 0 is the upper edge, so v
                // runs down as addGrid expects.
                position = Vector3(2 * u - 1, 1 - 2 * v, 0);
                normal = Vector3::UNIT_Z;
                tangent = Vector3::UNIT_X;
            });
    return mesh;
}

SharedPtr<Mesh> Mesh::createBox(const String& name, unsigned tessellation)
{
    unsigned t = checkedTessellation(tessellation, "box");
    auto mesh = std::make_shared<Mesh>(name);
    // The faces share no vertices, so each keeps its own flat normal: tessellation 1 gives 24
    // vertices and 12 triangles. In each call, right crossed with the opposite of down must equal
    // the normal, or the face would be wound inwards.
    addBoxFace(*mesh, t, Vector3::UNIT_Z, Vector3::UNIT_X, -Vector3::UNIT_Y);
    addBoxFace(*mesh, t, -Vector3::UNIT_Z, -Vector3::UNIT_X, -Vector3::UNIT_Y);
    addBoxFace(*mesh, t, Vector3::UNIT_X, -Vector3::UNIT_Z, -Vector3::UNIT_Y);
    addBoxFace(*mesh, t, -Vector3::UNIT_X, Vector3::UNIT_Z, -Vector3::UNIT_Y);
    addBoxFace(*mesh, t, Vector3::UNIT_Y, Vector3::UNIT_X, Vector3::UNIT_Z);
    addBoxFace(*mesh, t, -Vector3::UNIT_Y, Vector3::UNIT_X, -Vector3::UNIT_Z);
    return mesh;
}

SharedPtr<Mesh> Mesh::createSphere(const String& name, unsigned tessellation)
{
    unsigned t = checkedTessellation(tessellation, "sphere");
    auto mesh = std::make_shared<Mesh>(name);
    // Twice as many segments go around as from pole to pole, since the full turn covers twice the
    // angle. The column at u = 1 repeats the positions of u = 0 with other texture coordinates,
    // and each pole is a whole row of vertices at one point.
    addGrid(*mesh, 2 * t, t,
            [](Real u, Real v, Vector3& position, Vector3& normal, Vector3& tangent)
            {
                // u runs around Y (counter-clockwise seen from outside), v from +Y down to -Y.
                Real phi = u * Math::TWO_PI, theta = v * Math::PI;
                Real s = std::sin(theta);
                normal = Vector3(s * std::sin(phi), std::cos(theta), s * std::cos(phi));
                position = normal;
                // Leaves out the factor `s`, so the tangent keeps unit length even at the poles,
                // where `s` shrinks to nothing.
                tangent = Vector3(std::cos(phi), 0, -std::sin(phi));
            });
    return mesh;
}

SharedPtr<Mesh> Mesh::createTorus(const String& name, unsigned tessellation)
{
    unsigned t = checkedTessellation(tessellation, "torus");
    auto mesh = std::make_shared<Mesh>(name);
    const Real ringRadius = 1, tubeRadius = Real(0.4);
    addGrid(*mesh, 2 * t, t,
            [&](Real u, Real v, Vector3& position, Vector3& normal, Vector3& tangent)
            {
                // u runs around Y, v around the tube starting at its top and turning outwards.
                Real phi = u * Math::TWO_PI, psi = v * Math::TWO_PI;
                // Points from the Y axis to the centre of the tube. With radii 1 and 0.4 the torus
                // reaches out to 1.4, leaves a hole of radius 0.6 and is 0.8 high; v = 0.25 lies
                // on the outer rim.
                Vector3 outward(std::sin(phi), 0, std::cos(phi));
                normal = outward * std::sin(psi) + Vector3::UNIT_Y * std::cos(psi);
                position = outward * ringRadius + normal * tubeRadius;
                tangent = Vector3(std::cos(phi), 0, -std::sin(phi));
            });
    return mesh;
}
} // namespace Vesk
