/*
 * Answers three questions about boxes, spheres and capsules in world space: whether two overlap,
 * how far a point is from one, and where a ray first enters one. A capsule is treated as a segment
 * with a radius, so its tests reduce to distances from that segment compared with a reach. Box
 * tests first move points into the box's frame, where it is axis-aligned around the origin; this
 * keeps distances only while the box's axes are perpendicular and of unit length. Touching counts
 * as overlapping. Nothing is allocated or kept between calls.
 */
#include "platform/physics/Volume.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <utility>

namespace tw {
namespace {

// Used both on squared lengths, where 1e-6 means a length of 0.001, and on plain lengths and
// direction components, so its effective tolerance differs from place to place.
constexpr float EPSILON = 1e-6f;

glm::vec3 SegmentStart(const Volume& c) {
    return c.center - c.axes[1] * c.halfHeight;
}
glm::vec3 SegmentEnd(const Volume& c) {
    return c.center + c.axes[1] * c.halfHeight;
}

float PointSegmentDistanceSquared(glm::vec3 p, glm::vec3 a, glm::vec3 b) {
    const glm::vec3 ab = b - a;
    const float denom = glm::dot(ab, ab);
    // The projection onto the line is clamped to the segment's ends. A segment too short to divide
    // by counts as its start point.
    const float t = denom > EPSILON ? std::clamp(glm::dot(p - a, ab) / denom, 0.0f, 1.0f) : 0.0f;
    const glm::vec3 d = p - (a + ab * t);
    return glm::dot(d, d);
}

// Finds the closest points p1 + d1 * s and p2 + d2 * t with both parameters held to 0..1. For
// (0,0,0)-(2,0,0) and (3,1,0)-(3,3,0), s is 1.5 clamped to 1, t comes out at -0.5 and is set to 0,
// and s stays 1: the squared distance is 2.
float SegmentSegmentDistanceSquared(glm::vec3 p1, glm::vec3 q1, glm::vec3 p2, glm::vec3 q2) {
    const glm::vec3 d1 = q1 - p1;
    const glm::vec3 d2 = q2 - p2;
    const glm::vec3 r = p1 - p2;
    const float a = glm::dot(d1, d1);
    const float e = glm::dot(d2, d2);
    const float f = glm::dot(d2, r);
    float s = 0.0f;
    float t = 0.0f;
    if (a <= EPSILON && e <= EPSILON) {
        return glm::dot(r, r);
    }
    if (a <= EPSILON) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = glm::dot(d1, r);
        if (e <= EPSILON) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = glm::dot(d1, d2);
            const float denom = a * e - b * b;
            // Parallel segments make denom vanish. Any s then serves as a starting point, so 0 is
            // taken and the steps below settle t and, if needed, s again.
            s = denom > EPSILON ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            // Left unclamped at first, because which end it overshoots decides how s is found
            // again: s was the best for the whole second line, not for the end that t is moved to.
            t = (b * s + f) / e;
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    const glm::vec3 d = (p1 + d1 * s) - (p2 + d2 * t);
    return glm::dot(d, d);
}

// In the box's own frame: squared distance from a local point to the box.
float LocalPointBoxDistanceSquared(glm::vec3 p, glm::vec3 e) {
    // Only the axes on which the point lies outside add to the sum, so a point inside gives 0.
    // With half extents of 1, (3, 0, 2) gives 4 + 1 = 5.
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float excess = std::abs(p[i]) - e[i];
        if (excess > 0.0f) {
            sum += excess * excess;
        }
    }
    return sum;
}

glm::vec3 ToBoxFrame(const Volume& box, glm::vec3 p) {
    const glm::vec3 d = p - box.center;
    return {glm::dot(d, box.axes[0]), glm::dot(d, box.axes[1]), glm::dot(d, box.axes[2])};
}

// The squared distance to a convex set along a segment is convex in the segment parameter, so a golden
// section search finds its minimum; it stops early once the distance is within reach.
// Whether the segment from a to b (in the box's frame) crosses the axis-aligned box of half extents e.
bool LocalSegmentCrossesBox(glm::vec3 a, glm::vec3 b, glm::vec3 e) {
    // The part of the segment still inside all the slabs looked at so far; it is empty once enter
    // passes leave. From (-3,0,0) to (1,0,0) against half extents of 1, the x slab narrows 0..1 to
    // 0.5..1.
    float enter = 0.0f;
    float leave = 1.0f;
    const glm::vec3 d = b - a;
    for (int i = 0; i < 3; ++i) {
        // Hardly any movement along this axis: dividing would blow up, and the segment is either
        // within the slab for its whole length or never.
        if (std::abs(d[i]) < EPSILON) {
            if (std::abs(a[i]) > e[i]) {
                return false;
            }
            continue;
        }
        float t1 = (-e[i] - a[i]) / d[i];
        float t2 = (e[i] - a[i]) / d[i];
        if (t1 > t2) {
            std::swap(t1, t2);
        }
        enter = std::max(enter, t1);
        leave = std::min(leave, t2);
        if (enter > leave) {
            return false;
        }
    }
    return true;
}

// Whether the segment comes within reach of the box, which is the capsule against box test with
// the capsule's radius as reach.
bool SegmentWithinBox(glm::vec3 a, glm::vec3 b, const Volume& box, float reach) {
    const float reachSq = reach * reach;
    const glm::vec3 la = ToBoxFrame(box, a);
    const glm::vec3 lb = ToBoxFrame(box, b);
    const glm::vec3 d = lb - la;
    auto f = [&](float t) { return LocalPointBoxDistanceSquared(la + d * t, box.halfExtents); };
    if (f(0.0f) <= reachSq || f(1.0f) <= reachSq) {
        return true;
    }
    // Quick answers first: missing the box grown by reach on every side means apart; crossing the box
    // itself means overlapping. Only near an edge or a corner is the search needed.
    if (!LocalSegmentCrossesBox(la, lb, box.halfExtents + glm::vec3(reach))) {
        return false;
    }
    if (LocalSegmentCrossesBox(la, lb, box.halfExtents)) {
        return true;
    }
    constexpr float GOLDEN = 0.618034f;
    float lo = 0.0f;
    float hi = 1.0f;
    float x1 = hi - GOLDEN * (hi - lo);
    float x2 = lo + GOLDEN * (hi - lo);
    float f1 = f(x1);
    float f2 = f(x2);
    // Each pass keeps 0.618 of the interval, so 40 passes leave about 4e-9 of the segment.
    for (int i = 0; i < 40; ++i) {
        if (std::min(f1, f2) <= reachSq) {
            return true;
        }
        // Convexity puts the minimum on the side of the smaller value. The golden ratio lets one
        // old sample serve again, so a pass costs one new evaluation: after 0..1 shrinks to
        // 0..0.618, the old x1 of 0.382 is the new x2.
        if (f1 < f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - GOLDEN * (hi - lo);
            f1 = f(x1);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + GOLDEN * (hi - lo);
            f2 = f(x2);
        }
    }
    // The samples taken by the last pass have not been compared with the reach yet.
    return std::min(f1, f2) <= reachSq;
}

// Separating axis test for two oriented boxes.
bool BoxesOverlap(const Volume& a, const Volume& b) {
    // Added to every absolute dot product. When two edges are parallel their cross product is
    // almost zero, and without this margin rounding alone could report a separation along it. The
    // price is that boxes a hair apart may count as overlapping.
    constexpr float PARALLEL = 1e-5f;
    float r[3][3];
    float absR[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i][j] = glm::dot(a.axes[i], b.axes[j]);
            absR[i][j] = std::abs(r[i][j]) + PARALLEL;
        }
    }
    const glm::vec3 d = b.center - a.center;
    const float t[3] = {glm::dot(d, a.axes[0]), glm::dot(d, a.axes[1]), glm::dot(d, a.axes[2])};
    const glm::vec3& ea = a.halfExtents;
    const glm::vec3& eb = b.halfExtents;
    for (int i = 0; i < 3; ++i) {
        // The reach of b along an axis of a. A box with half extents of 1 turned 45 degrees about
        // z reaches about 1.414 along x, so it parts from an unturned one of the same size at a
        // centre distance of about 2.414.
        const float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
        if (std::abs(t[i]) > ea[i] + rb) {
            return false;
        }
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
        if (std::abs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) > ra + eb[j]) {
            return false;
        }
    }
    // The nine cross products of an axis of a and an axis of b.
    for (int i = 0; i < 3; ++i) {
        // The cross products are not normalized: the distance and both reaches scale by the same
        // length, so the comparison holds. An axis of a crossed with one of b has no extent along
        // either of them, so only the other two axes of each box count.
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            const float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
            const float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
            if (std::abs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra + rb) {
                return false;
            }
        }
    }
    return true;
}

// Handles only pairs already in kind order, which Overlaps arranges; a pair in the wrong order
// could be read as a different shape.
bool OrderedOverlaps(const Volume& a, const Volume& b) {
    // a.kind <= b.kind in the order Box, Sphere, Capsule.
    switch (a.kind) {
    case ShapeKind::Box:
        switch (b.kind) {
        case ShapeKind::Box:
            return BoxesOverlap(a, b);
        case ShapeKind::Sphere:
            return DistanceSquared(b.center, a) <= b.radius * b.radius;
        case ShapeKind::Capsule:
            return SegmentWithinBox(SegmentStart(b), SegmentEnd(b), a, b.radius);
        }
        break;
    case ShapeKind::Sphere:
        if (b.kind == ShapeKind::Sphere) {
            const glm::vec3 d = a.center - b.center;
            const float reach = a.radius + b.radius;
            return glm::dot(d, d) <= reach * reach;
        }
        {
            const float reach = a.radius + b.radius;
            return PointSegmentDistanceSquared(a.center, SegmentStart(b), SegmentEnd(b)) <= reach * reach;
        }
    case ShapeKind::Capsule: {
        const float reach = a.radius + b.radius;
        return SegmentSegmentDistanceSquared(SegmentStart(a), SegmentEnd(a), SegmentStart(b),
                                             SegmentEnd(b)) <= reach * reach;
    }
    }
    return false;
}

// First entry of a ray into a sphere, or a negative number.
float RaySphere(glm::vec3 origin, glm::vec3 dir, glm::vec3 center, float radius) {
    // Solves for the distance along a dir of unit length. A negative c means the origin is inside,
    // which counts as no entry; a sphere behind the ray gives a negative root. From 5 away,
    // straight at a radius of 1: b = -5, c = 24, disc = 1, so the entry is at 4.
    const glm::vec3 oc = origin - center;
    const float b = glm::dot(oc, dir);
    const float c = glm::dot(oc, oc) - radius * radius;
    const float disc = b * b - c;
    if (c < 0.0f || disc < 0.0f) {
        return -1.0f;
    }
    return -b - std::sqrt(disc);
}

// First entry of a ray into the side of a capsule's cylinder (between its two end circles), or negative.
float RayCylinderSide(glm::vec3 origin, glm::vec3 dir, glm::vec3 a, glm::vec3 b, float radius) {
    const glm::vec3 ba = b - a;
    const glm::vec3 oa = origin - a;
    const float baba = glm::dot(ba, ba);
    const float bard = glm::dot(ba, dir);
    const float baoa = glm::dot(ba, oa);
    // The quadratic is scaled by baba to avoid dividing by the axis length. It vanishes for a ray
    // along the axis, which can enter a capsule only through its end spheres.
    const float qa = baba - bard * bard;
    if (baba < EPSILON || qa < EPSILON) {
        return -1.0f;
    }
    const float qb = baba * glm::dot(dir, oa) - baoa * bard;
    const float qc = baba * glm::dot(oa, oa) - baoa * baoa - radius * radius * baba;
    const float h = qb * qb - qa * qc;
    if (h < 0.0f) {
        return -1.0f;
    }
    const float t = (-qb - std::sqrt(h)) / qa;
    // The hit's position along the axis times the axis length, hence the range 0..baba. Hits
    // beyond it are on the endless cylinder, not on the capsule's side.
    const float y = baoa + t * bard;
    return y >= 0.0f && y <= baba ? t : -1.0f;
}

} // namespace

Volume Volume::Sphere(glm::vec3 center, float radius) {
    Volume v;
    v.kind = ShapeKind::Sphere;
    v.center = center;
    v.radius = radius;
    return v;
}

Volume Volume::Box(glm::vec3 center, glm::vec3 halfExtents) {
    Volume v;
    v.kind = ShapeKind::Box;
    v.center = center;
    v.halfExtents = halfExtents;
    return v;
}

// The segment runs between the centres of the end spheres, so halfHeight leaves out the caps: ends
// 2 apart with a radius of 0.5 give a halfHeight of 1 and a total height of 3. Only axes[1] is
// set, the one axis the capsule tests here read. Coinciding ends get an upright axis and act as a
// sphere.
Volume Volume::Capsule(glm::vec3 a, glm::vec3 b, float radius) {
    Volume v;
    v.kind = ShapeKind::Capsule;
    v.center = (a + b) * 0.5f;
    const glm::vec3 d = b - a;
    const float length = glm::length(d);
    v.halfHeight = length * 0.5f;
    v.axes[1] = length > EPSILON ? d / length : glm::vec3(0.0f, 1.0f, 0.0f);
    v.radius = radius;
    return v;
}

bool Overlaps(const Volume& a, const Volume& b) {
    if (static_cast<int>(a.kind) <= static_cast<int>(b.kind)) {
        return OrderedOverlaps(a, b);
    }
    return OrderedOverlaps(b, a);
}

// Zero for a point inside or on the surface. For round shapes the radius must come off the
// distance before squaring: 3 from the centre of a sphere of radius 1 gives 4.
float DistanceSquared(glm::vec3 point, const Volume& v) {
    switch (v.kind) {
    case ShapeKind::Box:
        return LocalPointBoxDistanceSquared(ToBoxFrame(v, point), v.halfExtents);
    case ShapeKind::Sphere: {
        const float d = std::max(0.0f, glm::length(point - v.center) - v.radius);
        return d * d;
    }
    case ShapeKind::Capsule: {
        const float d = std::max(
            0.0f, std::sqrt(PointSegmentDistanceSquared(point, SegmentStart(v), SegmentEnd(v))) - v.radius);
        return d * d;
    }
    }
    return 0.0f;
}

// The direction must have unit length for distance to be in world units. A ray that starts inside
// hits nothing. On a false result distance is untouched, but normal may already have been
// overwritten, since maxDistance is checked last.
bool IntersectRay(glm::vec3 origin, glm::vec3 direction, float maxDistance, const Volume& v, float& distance,
                  glm::vec3& normal) {
    float t = -1.0f;
    switch (v.kind) {
    case ShapeKind::Sphere:
        t = RaySphere(origin, direction, v.center, v.radius);
        if (t >= 0.0f) {
            normal = glm::normalize(origin + direction * t - v.center);
        }
        break;
    case ShapeKind::Capsule: {
        // Must come before the three candidates: from inside one end sphere, the ray could still
        // enter the other one and report a surface buried within the capsule.
        if (DistanceSquared(origin, v) <= 0.0f) {
            return false;
        }
        // The capsule is the union of its cylinder and its two end spheres: the first entry into any.
        const glm::vec3 a = SegmentStart(v);
        const glm::vec3 b = SegmentEnd(v);
        for (const float candidate :
             {RayCylinderSide(origin, direction, a, b, v.radius), RaySphere(origin, direction, a, v.radius),
              RaySphere(origin, direction, b, v.radius)}) {
            if (candidate >= 0.0f && (t < 0.0f || candidate < t)) {
                t = candidate;
            }
        }
        if (t >= 0.0f) {
            const glm::vec3 p = origin + direction * t;
            const glm::vec3 ab = b - a;
            const float denom = glm::dot(ab, ab);
            // The nearest point of the axis segment gives the outward normal for the side and both
            // caps alike, so it does not matter which candidate won.
            const float s = denom > EPSILON ? std::clamp(glm::dot(p - a, ab) / denom, 0.0f, 1.0f) : 0.0f;
            normal = glm::normalize(p - (a + ab * s));
        }
        break;
    }
    case ShapeKind::Box: {
        const glm::vec3 lo = ToBoxFrame(v, origin);
        const glm::vec3 ld(glm::dot(direction, v.axes[0]), glm::dot(direction, v.axes[1]),
                           glm::dot(direction, v.axes[2]));
        float enter = -1e30f;
        float leave = 1e30f;
        int axis = -1;
        float side = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const float e = v.halfExtents[i];
            if (std::abs(ld[i]) < EPSILON) {
                if (std::abs(lo[i]) > e) {
                    return false;
                }
                continue;
            }
            float t1 = (-e - lo[i]) / ld[i];
            float t2 = (e - lo[i]) / ld[i];
            if (t1 > t2) {
                std::swap(t1, t2);
            }
            // The last slab entered is the face that is hit, and a ray moving in the positive
            // direction enters by the negative face. From x = -5 along +x at half extents of 1,
            // the entry is at 4 with a normal of -x. On a tie the earlier axis stays.
            if (t1 > enter) {
                enter = t1;
                axis = i;
                side = ld[i] > 0.0f ? -1.0f : 1.0f;
            }
            leave = std::min(leave, t2);
            if (enter > leave) {
                return false;
            }
        }
        // A negative entry also covers a box wholly behind the ray, and axis stays -1 only when
        // the direction is nearly zero on all three axes.
        if (axis < 0 || enter < 0.0f) {
            return false; // starts inside
        }
        t = enter;
        normal = v.axes[axis] * side;
        break;
    }
    }
    if (t < 0.0f || t > maxDistance) {
        return false;
    }
    distance = t;
    return true;
}

} // namespace tw
