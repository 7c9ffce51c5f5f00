/*
 * Copies a scene's visible triangles into world space once, sorts them into a tree of boxes and
 * answers ray queries against that copy. The constructor gathers the triangles and runs build,
 * which reorders a list of triangle indices and leaves the triangles in place. Both queries share
 * traverse, which uses slab to skip boxes and intersect to test the triangles in the leaves. Later
 * changes to the scene are not seen, so a new caster is needed after anything moves.
 */
#pragma once
// The truth the shadow images are measured against: rays cast on the CPU against the scene's
// own triangles (every visible entity's mesh in world space), through a bounding volume
// hierarchy so a picture's worth of rays stays quick.

#include "VeskEntity.h"
#include "VeskMesh.h"
#include "VeskSceneManager.h"
#include "VeskVector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace ShadowTruth
{
using Vesk::Real;
using Vesk::Vector3;

struct Triangle
{
    Vector3 a, b, c;
    /// Unit face normal (counter-clockwise front).
    Vector3 normal;
    // Position in getEntities(), with hidden entities counted too.
    int entity;
};

struct Hit
{
    Real distance = std::numeric_limits<Real>::infinity();
    int triangle = -1;
    bool found() const { return triangle >= 0; }
};

class RayCaster
{
public:
    /// Every visible entity of the scene, in world space.
    explicit RayCaster(const Vesk::SceneManager& scene)
    {
        int index = 0;
        for (const Vesk::Entity* entity : scene.getEntities())
        {
            if (entity->isVisible())
            {
                const Vesk::Mesh& mesh = *entity->getMesh();
                // Writing i + 2 < size keeps an empty index list from wrapping around, as size - 2
                // would in unsigned arithmetic, and drops an incomplete last triple.
                for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
                {
                    Triangle t;
                    t.a = entity->getWorldTransform() * mesh.positions[mesh.indices[i]];
                    t.b = entity->getWorldTransform() * mesh.positions[mesh.indices[i + 1]];
                    t.c = entity->getWorldTransform() * mesh.positions[mesh.indices[i + 2]];
                    Vector3 n = (t.b - t.a).crossProduct(t.c - t.a);
                    // A collapsed triangle has no direction to normalise.
                    if (n.length() <= Real(1e-12))
                        continue;
                    t.normal = n.normalisedCopy();
                    t.entity = index;
                    mTriangles.push_back(t);
                }
            }
            ++index;
        }
        std::vector<int> order(mTriangles.size());
        std::iota(order.begin(), order.end(), 0);
        // An empty scene still gets a root, a leaf with count 0, so traverse can start at node 0.
        build(order, 0, order.size());
        // Leaves hold ranges into the final order, so it is stored only after build has finished
        // partitioning.
        mOrder = order;
    }

    // Call only with the index of a found hit: -1 becomes a huge size_t and is not range checked.
    const Triangle& triangle(int index) const { return mTriangles[size_t(index)]; }

    /// The nearest hit along the ray (direction of unit length) beyond `from`.
    Hit nearest(const Vector3& origin, const Vector3& direction, Real from = 0) const
    {
        Hit hit;
        traverse(origin, direction, from, false, hit);
        return hit;
    }

    /// Whether anything lies along the ray beyond `from`.
    bool blocked(const Vector3& origin, const Vector3& direction, Real from) const
    {
        Hit hit;
        traverse(origin, direction, from, true, hit);
        return hit.found();
    }

private:
    struct Node
    {
        Vector3 minimum, maximum;
        size_t first = 0, count = 0; // a leaf's triangles in mOrder
        int left = -1, right = -1;
    };

    int build(std::vector<int>& order, size_t first, size_t last)
    {
        Node node;
        node.minimum = Vector3(1e30f, 1e30f, 1e30f);
        node.maximum = Vector3(-1e30f, -1e30f, -1e30f);
        for (size_t i = first; i < last; ++i)
            for (const Vector3& p :
                 {mTriangles[order[i]].a, mTriangles[order[i]].b, mTriangles[order[i]].c})
                for (int k = 0; k < 3; ++k)
                {
                    node.minimum[k] = std::min(node.minimum[k], p[k]);
                    node.maximum[k] = std::max(node.maximum[k], p[k]);
                }
        // The node is appended before its children, which puts the root at 0. It is addressed by
        // index afterwards because the recursive calls can reallocate mNodes.
        const int index = int(mNodes.size());
        mNodes.push_back(node);
        if (last - first <= 4)
        {
            mNodes[index].first = first;
            mNodes[index].count = last - first;
            return index;
        }
        const Vector3 extent = node.maximum - node.minimum;
        const int axis =
            extent.x > extent.y ? (extent.x > extent.z ? 0 : 2) : (extent.y > extent.z ? 1 : 2);
        // Splitting by count rather than position ends the recursion even when all centroids
        // coincide: 5 triangles give leaves of 2 and 3.
        const size_t middle = (first + last) / 2;
        std::nth_element(
            order.begin() + long(first), order.begin() + long(middle), order.begin() + long(last),
            [&](int l, int r)
            {
                const Triangle& a = mTriangles[l];
                const Triangle& b = mTriangles[r];
                return a.a[axis] + a.b[axis] + a.c[axis] < b.a[axis] + b.b[axis] + b.c[axis];
            });
        const int left = build(order, first, middle);
        const int right = build(order, middle, last);
        mNodes[index].left = left;
        mNodes[index].right = right;
        return index;
    }

    static bool slab(const Node& node, const Vector3& origin, const Vector3& inverse, Real from,
                     Real to)
    {
        Real near = from, far = to;
        for (int k = 0; k < 3; ++k)
        {
            Real t0 = (node.minimum[k] - origin[k]) * inverse[k];
            Real t1 = (node.maximum[k] - origin[k]) * inverse[k];
            if (t0 > t1)
                std::swap(t0, t1);
            // Keep the running bound as the first argument: 0 times an infinite inverse gives NaN,
            // which compares false and then leaves the bound unchanged.
            near = std::max(near, t0);
            far = std::min(far, t1);
            // Strict, so that a flat box passes: one lying in z = 0, seen from z = 2 straight
            // down, gives near = far = 2.
            if (near > far)
                return false;
        }
        return true;
    }

    /// Möller-Trumbore; both faces count.
    static Real intersect(const Triangle& t, const Vector3& origin, const Vector3& direction)
    {
        // For a = (0, 0, 0), b = (1, 0, 0), c = (0, 1, 0) and a ray from (0.25, 0.25, 2) along (0,
        // 0, -1), the determinant is 1, u = v = 0.25 and the result is 2.
        const Vector3 e1 = t.b - t.a, e2 = t.c - t.a;
        const Vector3 p = direction.crossProduct(e2);
        const Real determinant = e1.dotProduct(p);
        if (std::abs(determinant) < Real(1e-12))
            return -1;
        const Real inverse = 1 / determinant;
        const Vector3 s = origin - t.a;
        const Real u = s.dotProduct(p) * inverse;
        if (u < 0 || u > 1)
            return -1;
        const Vector3 q = s.crossProduct(e1);
        const Real v = direction.dotProduct(q) * inverse;
        if (v < 0 || u + v > 1)
            return -1;
        return e2.dotProduct(q) * inverse;
    }

    void traverse(const Vector3& origin, const Vector3& direction, Real from, bool any,
                  Hit& hit) const
    {
        const Vector3 inverse(1 / direction.x, 1 / direction.y, 1 / direction.z);
        std::vector<int> stack = {0};
        while (!stack.empty())
        {
            const Node& node = mNodes[size_t(stack.back())];
            stack.pop_back();
            // hit.distance is the far limit, so each closer hit prunes more boxes.
            if (!slab(node, origin, inverse, from, hit.distance))
                continue;
            if (node.left < 0)
            {
                for (size_t i = node.first; i < node.first + node.count; ++i)
                {
                    const Real t = intersect(mTriangles[mOrder[i]], origin, direction);
                    // from must be at least -1, or the -1 that intersect returns for a miss would
                    // pass as a hit. A hit exactly at from does not count.
                    if (t > from && t < hit.distance)
                    {
                        hit.distance = t;
                        hit.triangle = mOrder[i];
                        // The first hit met need not be the nearest, which is enough for blocked,
                        // as it reads only found().
                        if (any)
                            return;
                    }
                }
                continue;
            }
            stack.push_back(node.left);
            stack.push_back(node.right);
        }
    }

    std::vector<Triangle> mTriangles;
    std::vector<Node> mNodes;
    std::vector<int> mOrder;
};
} // namespace ShadowTruth
