// The spline that 3- and 2-float channels blend with, against values worked
// by hand.
#include "gfx/math/Vector.h"

#include <gtest/gtest.h>

namespace {

using gfx::Vec2;
using gfx::Vec3;

// Points p0 = (0, 0, 0), p1 = (1, 2, 3), p2 = (3, 1, 0), p3 = (4, 4, 4).
// By hand from out = 0.5 (2 p1 + (p2 - p0) s + (2 p0 - 5 p1 + 4 p2 - p3) s^2
//                         + (3 p1 - p0 - 3 p2 + p3) s^3):
//   s = 0    p1
//   s = 0.5  (-p0 + 9 p1 + 9 p2 - p3) / 16 = (2, 1.4375, 1.4375)
//   s = 1    p2
//   s = 0.25 weights (-0.0703125, 0.8671875, 0.2265625, -0.0234375)
//            = (1.453125, 1.8671875, 2.5078125)
TEST(CatmullRom, ThreeComponentsAgainstHandValues) {
    const Vec3 p0(0, 0, 0);
    const Vec3 p1(1, 2, 3);
    const Vec3 p2(3, 1, 0);
    const Vec3 p3(4, 4, 4);
    struct Case {
        float s;
        float expected[3];
    };
    const Case cases[] = {
        {0.0f, {1, 2, 3}},
        {0.5f, {2, 1.4375f, 1.4375f}},
        {1.0f, {3, 1, 0}},
        {0.25f, {1.453125f, 1.8671875f, 2.5078125f}},
    };
    for (const Case& c : cases) {
        Vec3 out = gfx::CatmullRom(p0, p1, p2, p3, c.s);
        EXPECT_FLOAT_EQ(out.x, c.expected[0]) << "s " << c.s;
        EXPECT_FLOAT_EQ(out.y, c.expected[1]) << "s " << c.s;
        EXPECT_FLOAT_EQ(out.z, c.expected[2]) << "s " << c.s;
    }
}

// p0 = (-2, 5), p1 = (0, 1), p2 = (4, -1), p3 = (10, 0):
//   s = 0.5  ((2 + 0 + 36 - 10) / 16, (-5 + 9 - 9 - 0) / 16) = (1.75, -0.3125)
TEST(CatmullRom, TwoComponentsAgainstHandValues) {
    const Vec2 p0(-2, 5);
    const Vec2 p1(0, 1);
    const Vec2 p2(4, -1);
    const Vec2 p3(10, 0);
    struct Case {
        float s;
        float expected[2];
    };
    const Case cases[] = {{0.0f, {0, 1}}, {0.5f, {1.75f, -0.3125f}}, {1.0f, {4, -1}}};
    for (const Case& c : cases) {
        Vec2 out = gfx::CatmullRom(p0, p1, p2, p3, c.s);
        EXPECT_FLOAT_EQ(out.x, c.expected[0]) << "s " << c.s;
        EXPECT_FLOAT_EQ(out.y, c.expected[1]) << "s " << c.s;
    }
}

}  // namespace
