// Maths against hand-computed values: rotation senses, multiplication order,
// the projection and view matrices, inverses, quaternions, splines, planes,
// colour saturation and ray tests.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "gfx/math/ColourMath.h"
#include "gfx/math/Intersect.h"
#include "gfx/math/Matrix.h"
#include "gfx/math/Plane.h"
#include "gfx/math/Quaternion.h"
#include "gfx/math/Vector.h"

namespace {

using gfx::Matrix;
using gfx::Quaternion;
using gfx::Vec2;
using gfx::Vec3;
using gfx::Vec4;

// Checks the gfx maths routines against values worked out by hand, mostly as tables of cases run
// in a loop with SCOPED_TRACE so a failure names its case. Every matrix check uses the row-vector
// convention: a point is multiplied on the left, p' = p·M, so in a product A × B the transform A
// acts first. Quaternions are never compared component by component after a round trip; they are
// turned into matrices with Matrix::RotationQuaternion and compared there, so q and −q both pass.
// The two ExpectNear overloads compare each component within an absolute tolerance.
constexpr float kPi = std::numbers::pi_v<float>;
// Absolute per-component tolerance for values near unit size; checks on larger numbers, such as
// determinants up to 24, pass their own looser bound.
constexpr float kTolerance = 1e-5f;

// Each axis gets its own EXPECT_NEAR, so a failure names the exact component, and the test
// continues past it.
void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = kTolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Walks m[r][c] row by row and streams the row and column into the failure message, so one wrong
// element in a 4×4 product is easy to find.
void ExpectNear(const Matrix& actual, const Matrix& expected, float tolerance = kTolerance) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << "at " << r << "," << c;
        }
    }
}

// One transform check: the point is pushed through the matrix with TransformCoord and compared
// with expected, and name is shown through SCOPED_TRACE.
struct PointCase {
    const char* name;
    Matrix matrix;
    Vec3 point;
    Vec3 expected;
};

// RotationY(π/2) sends +x to −z and +z to +x. "translate then turn" traces as (0,0,0) → (1,2,3) →
// (3,2,−1), while "turn then translate" takes (1,0,0) → (0,0,−1) → (1,2,2). Swapping the operands
// of * changes the answer, which pins the multiplication order. RotationAxis with axis (0,0,2)
// shows that the axis need not be unit length.
TEST(Matrix, RotationsTranslationsAndProductOrderMovePointsAsRowVectors) {
    const Matrix translate = Matrix::Translation(1, 2, 3);
    const Matrix turnY = Matrix::RotationY(kPi / 2);
    const std::vector<PointCase> cases = {
        {"x turns +y to +z", Matrix::RotationX(kPi / 2), {0, 1, 0}, {0, 0, 1}},
        {"x turns +z to -y", Matrix::RotationX(kPi / 2), {0, 0, 1}, {0, -1, 0}},
        {"y turns +x to -z", turnY, {1, 0, 0}, {0, 0, -1}},
        {"y turns +z to +x", turnY, {0, 0, 1}, {1, 0, 0}},
        {"z turns +x to +y", Matrix::RotationZ(kPi / 2), {1, 0, 0}, {0, 1, 0}},
        {"axis z equals RotationZ", Matrix::RotationAxis({0, 0, 2}, kPi / 2), {1, 0, 0}, {0, 1, 0}},
        {"half turn about x+y swaps x and y",
         Matrix::RotationAxis({1, 1, 0}, kPi),
         {1, 0, 0},
         {0, 1, 0}},
        {"translation", translate, {1, 1, 1}, {2, 3, 4}},
        {"scaling", Matrix::Scaling(2, 3, -1), {1, 1, 1}, {2, 3, -1}},
        // A × B applies A first: translate to (1, 2, 3), then turn about y.
        {"translate then turn", translate * turnY, {0, 0, 0}, {3, 2, -1}},
        {"turn then translate", turnY * translate, {1, 0, 0}, {1, 2, 2}},
        {"scale then translate", Matrix::Scaling(2, 2, 2) * translate, {1, 0, 0}, {3, 2, 3}},
    };
    // Each case is independent; SCOPED_TRACE attaches the case name to any EXPECT failure inside
    // this iteration.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(gfx::TransformCoord(c.point, c.matrix), c.expected);
    }
}

// The three single-angle cases tie yaw, pitch and roll to RotationY, RotationX and RotationZ. The
// mixed cases tell the order apart, because applying the rotations in the wrong order would move
// the sample point somewhere else.
TEST(Matrix, YawPitchRollAppliesRollThenPitchThenYaw) {
    struct Case {
        float yaw, pitch, roll;
        Vec3 point;
        Vec3 expected;
    };
    const std::vector<Case> cases = {
        {kPi / 2, 0, 0, {1, 0, 0}, {0, 0, -1}},  // yaw alone is RotationY
        {0, kPi / 2, 0, {0, 1, 0}, {0, 0, 1}},   // pitch alone is RotationX
        {0, 0, kPi / 2, {1, 0, 0}, {0, 1, 0}},   // roll alone is RotationZ
        // Pitch before yaw: +z pitches to -y, which yaw leaves alone
        // (yaw first would give +x).
        {kPi / 2, kPi / 2, 0, {0, 0, 1}, {0, -1, 0}},
        // Roll before pitch: +x rolls to +y, which pitches to +z (pitch first: +y).
        {0, kPi / 2, kPi / 2, {1, 0, 0}, {0, 0, 1}},
        // All three: +y rolls to -x, pitch keeps it, yaw turns -x to +z.
        {kPi / 2, kPi / 2, kPi / 2, {0, 1, 0}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.yaw << " " << c.pitch << " " << c.roll);
        // The sample point alone cannot fix the matrix, so the second check compares every element
        // with the product Z·X·Y, which under row vectors means roll acts first and yaw last.
        Matrix m = Matrix::RotationYawPitchRoll(c.yaw, c.pitch, c.roll);
        ExpectNear(gfx::TransformCoord(c.point, m), c.expected);
        ExpectNear(
            m, Matrix::RotationZ(c.roll) * Matrix::RotationX(c.pitch) * Matrix::RotationY(c.yaw));
    }
}

// The expected rows are (c/aspect,0,0,0), (0,c,0,0), (0,0,q,1) and (0,0,−q·near,0), with c =
// cot(fov/2) and q = far/(far − near). For the first call, aspect 2 gives 0.5, q = 11/10 = 1.1 and
// −q·near = −1.1.
TEST(Matrix, PerspectiveFovLHHasTheCameraRows) {
    // fov π/2: c = 1; q = 11 / 10.
    ExpectNear(Matrix::PerspectiveFovLH(kPi / 2, 2.0f, 1.0f, 11.0f),
               Matrix(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.1f, 1, 0, 0, -1.1f, 0));
    // The default camera: fov 0.7853982, aspect 1.33, near 0.01, far 10000.
    // c = cot(π/8) = 2.4142137, c / 1.33 = 1.8151983, q = 10000 / 9999.99.
    Matrix camera = Matrix::PerspectiveFovLH(0.7853982f, 1.33f, 0.01f, 10000.0f);
    // q = 10000/9999.99 ≈ 1.000001, so −q·near ≈ −0.01000001; both sit within the default
    // tolerance.
    ExpectNear(camera, Matrix(1.8151983f, 0, 0, 0, 0, 2.4142137f, 0, 0, 0, 0, 1.000001f, 1, 0, 0,
                              -0.01000001f, 0));
    // Depth runs 0 at the near plane to 1 at the far plane; w is the view z.
    Matrix p = Matrix::PerspectiveFovLH(kPi / 2, 1.0f, 1.0f, 11.0f);
    // z' = (q·z − q·near)/z: with q = 1.1 and near = 1, z = 1 gives (1.1 − 1.1)/1 = 0.
    EXPECT_NEAR(gfx::TransformCoord(Vec3(0, 0, 1), p).z, 0.0f, kTolerance);
    // At z = 11: (12.1 − 1.1)/11 = 1, the far plane.
    EXPECT_NEAR(gfx::TransformCoord(Vec3(0, 0, 11), p).z, 1.0f, kTolerance);
    // Transform skips the divide, and the 1 in row 2, column 3 copies the view z (4) into w.
    EXPECT_NEAR(gfx::Transform(Vec3(3, 0, 4), p).w, 4.0f, kTolerance);
    // The edge of a 90° view at distance 4 lands on x = 1.
    EXPECT_NEAR(gfx::TransformCoord(Vec3(4, 0, 4), p).x, 1.0f, kTolerance);
}

// The view matrix moves the eye to the origin and the viewing direction to +z, so the target ends
// up at (0, 0, distance). With eye (0,10,0) looking down and up (0,0,1), the point (1,0,2) keeps x
// = 1, gets y = 2 from its z and z = 10 from its depth below the eye.
TEST(Matrix, LookAtLHPutsTheTargetOnThePositiveViewAxis) {
    struct Case {
        Vec3 eye, at, up;
        Vec3 point;
        Vec3 expected;
    };
    const std::vector<Case> cases = {
        {{0, 0, -5}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 5}},
        {{0, 0, -5}, {0, 0, 0}, {0, 1, 0}, {1, 2, 0}, {1, 2, 5}},
        // Looking down −x from +x: +z is to the right.
        {{5, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 5}},
        // Looking down from above with +z as up: +x stays right, +z goes up.
        {{0, 10, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 2}, {1, 2, 10}},
    };
    for (const auto& c : cases) {
        ExpectNear(gfx::TransformCoord(c.point, Matrix::LookAtLH(c.eye, c.at, c.up)), c.expected);
    }
}

// Inverse returns an optional matrix and writes the determinant through its pointer. For
// Scaling(2,4,0.5) × Translation(1,2,3) the determinant is 2·4·0.5 = 4. The inverse's last row is
// −translation times the inverse scale: (−1·0.5, −2·0.25, −3·2) = (−0.5, −0.5, −6).
TEST(Matrix, InverseAndDeterminant) {
    // (Scaling × Translation)⁻¹ = Translation⁻¹ × Scaling⁻¹, written out by hand.
    Matrix m = Matrix::Scaling(2, 4, 0.5f) * Matrix::Translation(1, 2, 3);
    // Starts at 0 so that a passing check proves Inverse wrote the value.
    float det = 0;
    auto inverse = gfx::Inverse(m, &det);
    ASSERT_TRUE(inverse.has_value());
    EXPECT_NEAR(det, 4.0f, kTolerance);
    ExpectNear(*inverse, Matrix(0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 2, 0, -0.5f, -0.5f, -6, 1));

    // The rotation times translation keeps determinant 1, because both factors have determinant 1,
    // and a reflection has −1. The perspective case expands along its last two columns:
    // (c/aspect)·c·(q·near), with c = 1/tan(0.5) and q = 100/99.5.
    const std::vector<std::pair<Matrix, float>> cases = {
        {Matrix::Identity(), 1.0f},
        {Matrix::Scaling(2, 3, 4), 24.0f},
        {Matrix::RotationYawPitchRoll(0.3f, -1.2f, 2.0f) * Matrix::Translation(5, -6, 7), 1.0f},
        {Matrix::Reflect({0, 1, 0, -2}), -1.0f},
        // Expanded along its second row: 1·(−8) − 4·3.
        {Matrix(2, 1, 0, 3, 0, 1, 4, 0, 1, 0, 1, 2, 3, 2, 1, 1), -20.0f},
        {Matrix::PerspectiveFovLH(1.0f, 1.5f, 0.5f, 100.0f),
         // det = (c/aspect)·c·(q·near)
         (1 / std::tan(0.5f)) * (1 / std::tan(0.5f)) / 1.5f * (100 / 99.5f) * 0.5f},
    };
    // Every matrix must invert, report the same determinant from Inverse and Determinant, and give
    // the identity when multiplied by its inverse.
    for (const auto& [matrix, expected] : cases) {
        float d = 0;
        auto inv = gfx::Inverse(matrix, &d);
        ASSERT_TRUE(inv.has_value());
        // The looser 1e-4 bound allows for rounding in determinants as large as 24.
        EXPECT_NEAR(d, expected, 1e-4f);
        EXPECT_NEAR(gfx::Determinant(matrix), expected, 1e-4f);
        // Both products are checked, so an inverse that only works on one side still fails.
        ExpectNear(matrix * *inv, Matrix::Identity(), 1e-5f);
        ExpectNear(*inv * matrix, Matrix::Identity(), 1e-5f);
    }

    // Scaling y by 0 makes the matrix singular.
    Matrix singular = Matrix::Scaling(1, 0, 1);
    // A non-zero start value shows that Inverse still writes the determinant 0 when it refuses to
    // invert.
    float singularDet = 99;
    EXPECT_FALSE(gfx::Inverse(singular, &singularDet).has_value());
    EXPECT_EQ(singularDet, 0.0f);
}

// Transpose swaps m[r][c] with m[c][r], so applying it twice must give back m exactly; EXPECT_EQ
// compares without tolerance.
TEST(Matrix, TransposeAndTransformForms) {
    Matrix m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(gfx::Transpose(m), Matrix(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16));
    EXPECT_EQ(gfx::Transpose(gfx::Transpose(m)), m);
    // Row vector × matrix: (1, 0, 0, 1) picks rows 0 and 3.
    Vec4 r = gfx::Transform(Vec3(1, 0, 0), m);
    // The homogeneous row (1,0,0,1) adds row 0 (1,2,3,4) and row 3 (13,14,15,16).
    EXPECT_EQ(r, Vec4(14, 16, 18, 20));
    // Coordinates divide by w; normals ignore row 3.
    ExpectNear(gfx::TransformCoord(Vec3(1, 0, 0), m), Vec3(14.0f / 20, 16.0f / 20, 18.0f / 20));
    // TransformNormal uses only the upper 3×3, so a translation leaves (1,1,0) as it is.
    ExpectNear(gfx::TransformNormal(Vec3(1, 1, 0), Matrix::Translation(9, 9, 9)), Vec3(1, 1, 0));
    // The result is scaled but not renormalised, so its length is 3.
    ExpectNear(gfx::TransformNormal(Vec3(0, 1, 0), Matrix::Scaling(1, 3, 1)), Vec3(0, 3, 0));
    // The 2D point is taken as (x, y, 0, 1), so only the x and y parts of the translation apply:
    // (1+2, 1+3).
    Vec2 v2 = gfx::TransformCoord(Vec2(1, 1), Matrix::Translation(2, 3, 4));
    EXPECT_EQ(v2, Vec2(3, 4));
    EXPECT_EQ(gfx::TransformNormal(Vec2(1, 1), Matrix::Translation(2, 3, 4)), Vec2(1, 1));
}

// The cross product is right-handed, x × y = +z. For example (1,2,3) × (4,5,6) = (2·6 − 3·5, 3·4 −
// 1·6, 1·5 − 2·4) = (−3, 6, −3).
TEST(Vector, DotCrossNormaliseAndLength) {
    EXPECT_EQ(gfx::Cross(Vec3(1, 0, 0), Vec3(0, 1, 0)), Vec3(0, 0, 1));
    EXPECT_EQ(gfx::Cross(Vec3(0, 1, 0), Vec3(1, 0, 0)), Vec3(0, 0, -1));
    EXPECT_EQ(gfx::Cross(Vec3(1, 2, 3), Vec3(4, 5, 6)), Vec3(-3, 6, -3));
    // 1·4 + 2·(−5) + 3·6 = 12.
    EXPECT_EQ(gfx::Dot(Vec3(1, 2, 3), Vec3(4, -5, 6)), 12.0f);
    EXPECT_EQ(gfx::Dot(Vec2(1, 2), Vec2(3, 4)), 11.0f);
    // Ccw is the 2D cross product x1·y2 − y1·x2, positive when the second vector lies
    // counter-clockwise of the first.
    EXPECT_EQ(gfx::Ccw(Vec2(1, 0), Vec2(0, 1)), 1.0f);
    // √(4 + 9 + 36) = 7, which is exact in float.
    EXPECT_FLOAT_EQ(gfx::Length(Vec3(2, 3, 6)), 7.0f);

    const Vec2 n2 = gfx::Normalize(Vec2(3, -4));
    EXPECT_FLOAT_EQ(n2.x, 0.6f);
    EXPECT_FLOAT_EQ(n2.y, -0.8f);
    ExpectNear(gfx::Normalize(Vec3(0, 0, -9)), Vec3(0, 0, -1));
    // A zero vector normalises to zero, never to NaN.
    EXPECT_EQ(gfx::Normalize(Vec2(0, 0)), Vec2(0, 0));
    EXPECT_EQ(gfx::Normalize(Vec3(0, 0, 0)), Vec3(0, 0, 0));

    // a + (b − a)·t with t = 0.25: (0 + 2.5, 10 + 2.5, 2 + 0.5).
    EXPECT_EQ(gfx::Lerp(Vec3(0, 10, 2), Vec3(10, 20, 4), 0.25f), Vec3(2.5f, 12.5f, 2.5f));
    EXPECT_EQ(gfx::Minimize(Vec3(1, 5, -2), Vec3(3, 0, -1)), Vec3(1, 0, -2));
    EXPECT_EQ(gfx::Maximize(Vec3(1, 5, -2), Vec3(3, 0, -1)), Vec3(3, 5, -1));
}

// For (0,0,1,0) at s = 0.5 the formula gives (−3·0.125 + 4·0.25 + 1·0.5 + 0)/2 = 0.5625. At s =
// 1.5 it gives (−10.125 + 9 + 1.5)/2 = 0.1875, so s is not clamped to [0,1].
TEST(Vector, CatmullRomPassesThroughTheInnerPointsWithKnownMidValues) {
    struct Case {
        float v0, v1, v2, v3, s, expected;
    };
    // Hand values of ((−v0 + 3v1 − 3v2 + v3)s³ + (2v0 − 5v1 + 4v2 − v3)s² + (v2 − v0)s + 2v1) / 2.
    const std::vector<Case> cases = {
        {0, 1, 2, 3, 0.5f, 1.5f},     // points on a line stay on it
        {0, 0, 1, 0, 0.5f, 0.5625f},  // overshoot of a single bump
        {1, 2, 4, 8, 0.25f, 2.3828125f},
        {1, 2, 4, 8, 0.0f, 2.0f},  // v1 at s = 0
        {1, 2, 4, 8, 1.0f, 4.0f},  // v2 at s = 1
        {5, 5, 5, 5, 0.7f, 5.0f},
        {0, 0, 1, 0, 1.5f, 0.1875f},  // beyond 1 the same cubic continues
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.v0 << " " << c.v1 << " " << c.v2 << " " << c.v3 << " s=" << c.s);
        // 1e-6 is tight enough to catch any wrong coefficient in the cubic at these small values.
        EXPECT_NEAR(gfx::CatmullRom(c.v0, c.v1, c.v2, c.v3, c.s), c.expected, 1e-6f);
        // The vector forms work per component.
        Vec2 v2 = gfx::CatmullRom(Vec2(c.v0, -c.v0), Vec2(c.v1, -c.v1), Vec2(c.v2, -c.v2),
                                  Vec2(c.v3, -c.v3), c.s);
        EXPECT_NEAR(v2.x, c.expected, 1e-6f);
        EXPECT_NEAR(v2.y, -c.expected, 1e-6f);
        // The x inputs 0, 1, 2, 3 are evenly spaced on a line, so x must come out as 1 + s, and
        // the constant z stays 1; this shows the three components do not mix.
        Vec3 v3 = gfx::CatmullRom(Vec3(0, c.v0, 1), Vec3(1, c.v1, 1), Vec3(2, c.v2, 1),
                                  Vec3(3, c.v3, 1), c.s);
        EXPECT_NEAR(v3.x, 1.0f + c.s, 1e-6f);
        EXPECT_NEAR(v3.y, c.expected, 1e-6f);
        EXPECT_NEAR(v3.z, 1.0f, 1e-6f);
    }
}

// Quaternion::RotationAxis normalises the axis (0,3,0) and stores (axis·sin(θ/2), cos(θ/2)). For θ
// = π/2 that is (0, √½, 0, √½).
TEST(Quaternion, MatchesMatrixRotationsBothWays) {
    const float h = std::sqrt(0.5f);
    Quaternion qy = Quaternion::RotationAxis({0, 3, 0}, kPi / 2);
    EXPECT_NEAR(qy.x, 0.0f, kTolerance);
    EXPECT_NEAR(qy.y, h, kTolerance);
    EXPECT_NEAR(qy.z, 0.0f, kTolerance);
    EXPECT_NEAR(qy.w, h, kTolerance);
    ExpectNear(Matrix::RotationQuaternion(qy), Matrix::RotationY(kPi / 2));

    // Round trips through matrices, including half turns (trace −1) about each axis.
    const std::vector<Matrix> rotations = {
        Matrix::Identity(),
        Matrix::RotationX(kPi),
        Matrix::RotationY(kPi),
        Matrix::RotationZ(kPi),
        Matrix::RotationX(2.9f),
        Matrix::RotationYawPitchRoll(0.4f, -0.9f, 2.2f),
        Matrix::RotationAxis({1, -2, 0.5f}, 3.0f),
        Matrix::RotationAxis({-1, 1, 4}, -2.5f),
    };
    // RotationMatrix must return a unit quaternion, which the check of Dot(q, q) tests. The
    // rebuilt matrix must equal m, including the half turns, where w is 0.
    for (const auto& m : rotations) {
        Quaternion q = Quaternion::RotationMatrix(m);
        EXPECT_NEAR(gfx::Dot(q, q), 1.0f, 1e-5f);
        ExpectNear(Matrix::RotationQuaternion(q), m);
    }

    // The quaternion form of yaw, pitch and roll must compose in the same order as the matrix
    // form.
    ExpectNear(Matrix::RotationQuaternion(Quaternion::RotationYawPitchRoll(0.4f, -0.9f, 2.2f)),
               Matrix::RotationYawPitchRoll(0.4f, -0.9f, 2.2f));
}

// Multiply(a, b) has to map to RotationQuaternion(a) × RotationQuaternion(b), so under row vectors
// a acts first, the same order as matrices.
TEST(Quaternion, MultiplyFollowsMatrixOrderAndConjugateInverts) {
    Quaternion a = Quaternion::RotationAxis({1, 0, 0}, 0.7f);
    Quaternion b = Quaternion::RotationAxis({0, 1, 1}, -1.3f);
    ExpectNear(Matrix::RotationQuaternion(gfx::Multiply(a, b)),
               Matrix::RotationQuaternion(a) * Matrix::RotationQuaternion(b));
    // The conjugate negates the vector part and keeps w.
    Quaternion c = gfx::Conjugate(b);
    EXPECT_EQ(c, Quaternion(-b.x, -b.y, -b.z, b.w));
    // For a unit quaternion, b times its conjugate is the identity (0,0,0,1).
    Quaternion one = gfx::Multiply(b, c);
    EXPECT_NEAR(one.w, 1.0f, kTolerance);
    EXPECT_NEAR(one.x, 0.0f, kTolerance);
    // The inverse rotation is the transpose of an orthonormal matrix, which ties the conjugate to
    // matrix inversion.
    ExpectNear(Matrix::RotationQuaternion(c), gfx::Transpose(Matrix::RotationQuaternion(b)));
}

// Each case turns the identity by angle about z. Matching RotationZ(angle) checks the path, and
// Dot(q, q) = 1 checks that the result stays unit length.
TEST(Quaternion, SlerpRunsAlongTheShorterArc) {
    Quaternion from = Quaternion::Identity();
    Quaternion to = Quaternion::RotationAxis({0, 0, 1}, kPi / 2);
    struct Case {
        Quaternion to;
        float t;
        float angle;
    };
    // With the quarter turn π/2, t = 0.25 gives a quarter of it, π/8.
    const std::vector<Case> cases = {
        {to, 0.0f, 0.0f},
        {to, 1.0f, kPi / 2},
        {to, 0.5f, kPi / 4},
        {to, 0.25f, kPi / 8},
        // −q is the same rotation: still the quarter turn, not the long way round.
        {-to, 0.5f, kPi / 4},
        // Nearly equal inputs take the linear path and stay unit length.
        {Quaternion::RotationAxis({0, 0, 1}, 1e-4f), 0.5f, 0.5e-4f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "t=" << c.t);
        Quaternion q = gfx::Slerp(from, c.to, c.t);
        EXPECT_NEAR(gfx::Dot(q, q), 1.0f, 1e-5f);
        ExpectNear(Matrix::RotationQuaternion(q), Matrix::RotationZ(c.angle));
    }
    // ToAxisAngle returns both results through pointers; the quarter turn about z must give back
    // axis (0,0,1) and angle π/2.
    Vec3 axis;
    float angle = 0;
    gfx::ToAxisAngle(to, &axis, &angle);
    ExpectNear(axis, Vec3(0, 0, 1));
    EXPECT_NEAR(angle, kPi / 2, kTolerance);
}

// Every expected plane matches normal = normalised (p2 − p1) × (p3 − p1) and d = −normal·p1. For
// (3,0,0), (3,0,1), (3,1,0): (0,0,1) × (0,1,0) = (−1,0,0) and d = 3. Collinear points give a zero
// cross product and the all-zero plane.
TEST(Plane, FromPointsAndReflection) {
    struct Case {
        Vec3 p1, p2, p3;
        gfx::Plane expected;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1, 0}},
        {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}, {0, 0, 1, -2}},
        {{0, 0, 2}, {0, 1, 2}, {1, 0, 2}, {0, 0, -1, 2}},  // the other winding faces away
        {{3, 0, 0}, {3, 0, 1}, {3, 1, 0}, {-1, 0, 0, 3}},
        {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {0, 0, 0, 0}},  // collinear
    };
    for (const auto& c : cases) {
        gfx::Plane p = gfx::Plane::FromPoints(c.p1, c.p2, c.p3);
        EXPECT_NEAR(p.a, c.expected.a, kTolerance);
        EXPECT_NEAR(p.b, c.expected.b, kTolerance);
        EXPECT_NEAR(p.c, c.expected.c, kTolerance);
        EXPECT_NEAR(p.d, c.expected.d, kTolerance);
    }
    // a·x + b·y + c·z + d = 7 − 2 = 5, the signed distance of a point 5 above the plane z = 2.
    EXPECT_FLOAT_EQ(gfx::DotCoord({0, 0, 1, -2}, Vec3(5, 5, 7)), 5.0f);

    // Mirror in z = 2, given unnormalised: (1, 1, 5) lands on (1, 1, −1).
    Matrix mirror = Matrix::Reflect({0, 0, 2, -4});
    // (0,0,2,−4) describes the same plane z = 2 as (0,0,1,−2), so Reflect must normalise it first:
    // z = 5 sits 3 above the plane and lands 3 below it, at −1.
    ExpectNear(gfx::TransformCoord(Vec3(1, 1, 5), mirror), Vec3(1, 1, -1));
    // Reflecting twice returns every point, so the product must be the identity.
    ExpectNear(mirror * mirror, Matrix::Identity());
    // A tilted mirror through the origin with normal (1, 1, 0)/√2 swaps x and y, negated.
    ExpectNear(gfx::TransformCoord(Vec3(3, 1, 2), Matrix::Reflect({1, 1, 0, 0})), Vec3(-1, -3, 2));

    // The line runs through the two points, (2t, 4t, 0), and meets y = 2 at t = 0.5, that is at
    // (1,2,0).
    auto hit = gfx::IntersectLine({0, 1, 0, -2}, Vec3(0, 0, 0), Vec3(2, 4, 0));
    ASSERT_TRUE(hit.has_value());
    ExpectNear(*hit, Vec3(1, 2, 0));
    // Both points have y = 0, so the line runs parallel to the plane y = 2 and there is no hit.
    EXPECT_FALSE(gfx::IntersectLine({0, 1, 0, -2}, Vec3(0, 0, 0), Vec3(1, 0, 0)).has_value());
}

// Each expected row fits out = grey + s·(in − grey) per channel, with grey = 0.2125r + 0.7154g +
// 0.0721b and alpha kept. For red at s = 0.5: r = 0.2125 + 0.5·0.7875 = 0.60625 and g = 0.2125 −
// 0.5·0.2125 = 0.10625.
TEST(Colour, SaturationLerpsFromTheWeightedGrey) {
    struct Case {
        platform::ColourF in;
        float s;
        platform::ColourF expected;
    };
    // s = 2 pushes channels outside [0,1] with no clamping, while a grey input comes back
    // unchanged at any s.
    const std::vector<Case> cases = {
        {{1, 0, 0, 0.5f}, 0.0f, {0.2125f, 0.2125f, 0.2125f, 0.5f}},
        {{0, 1, 0, 1}, 0.0f, {0.7154f, 0.7154f, 0.7154f, 1}},
        {{0, 0, 1, 1}, 0.0f, {0.0721f, 0.0721f, 0.0721f, 1}},
        {{1, 0, 0, 1}, 0.5f, {0.60625f, 0.10625f, 0.10625f, 1}},
        {{1, 0, 0, 1}, 1.0f, {1, 0, 0, 1}},
        {{1, 0, 0, 0}, 2.0f, {1.7875f, -0.2125f, -0.2125f, 0}},
        {{0.5f, 0.5f, 0.5f, 1}, 3.0f, {0.5f, 0.5f, 0.5f, 1}},
    };
    for (const auto& c : cases) {
        platform::ColourF out = gfx::ColourAdjustSaturation(c.in, c.s);
        EXPECT_NEAR(out.r, c.expected.r, 1e-6f);
        EXPECT_NEAR(out.g, c.expected.g, 1e-6f);
        EXPECT_NEAR(out.b, c.expected.b, 1e-6f);
        // Alpha must pass through untouched, so it is compared exactly.
        EXPECT_EQ(out.a, c.expected.a);
    }
    // Modulate multiplies the four channels pairwise, alpha included; values above 1 are not
    // clamped.
    EXPECT_EQ(gfx::ColourModulate({0.5f, 1, 2, 1}, {0.5f, 0.25f, 0.5f, 0.5f}),
              platform::ColourF({0.25f, 0.25f, 1, 0.5f}));
    EXPECT_EQ(gfx::ColourLerp({0, 0, 0, 0}, {1, 2, 4, 8}, 0.25f),
              platform::ColourF({0.25f, 0.5f, 1, 2}));
    // ColourSaturate clamps each channel into [0,1].
    EXPECT_EQ(gfx::ColourSaturate({-1, 0.5f, 2, 1}), platform::ColourF({0, 0.5f, 1, 1}));
}

// Any point on the triangle is p0 + u(p1 − p0) + v(p2 − p0). The point (0.5,0.5) needs u = v =
// 0.75, whose sum 1.5 is greater than 1, so it falls outside the hypotenuse.
TEST(Intersect, RayAgainstTriangleBoxAndSphere) {
    const Vec3 p0(-1, -1, 0), p1(1, -1, 0), p2(-1, 1, 0);
    struct Case {
        Vec3 origin, direction;
        bool hit;
        float distance;
    };
    // The distance is in multiples of the direction, so (0,0,2) reaches the plane at 2.5 rather
    // than 5.
    const std::vector<Case> cases = {
        {{-0.5f, -0.5f, -5}, {0, 0, 1}, true, 5.0f},
        {{-0.5f, -0.5f, -5}, {0, 0, 2}, true, 2.5f},   // distance in direction lengths
        {{-0.5f, -0.5f, 5}, {0, 0, -1}, true, 5.0f},   // the back face counts
        {{-0.5f, -0.5f, 5}, {0, 0, 1}, false, 0.0f},   // behind the origin
        {{0.5f, 0.5f, -5}, {0, 0, 1}, false, 0.0f},    // beside the hypotenuse
        {{-0.5f, -0.5f, -5}, {1, 0, 0}, false, 0.0f},  // parallel
    };
    for (const auto& c : cases) {
        auto hit = gfx::IntersectTriangle(p0, p1, p2, c.origin, c.direction);
        // ASSERT stops the test at the first mismatch, so hit-> below is read only when a hit
        // exists.
        ASSERT_EQ(hit.has_value(), c.hit);
        if (c.hit) {
            EXPECT_NEAR(hit->distance, c.distance, kTolerance);
            // Barycentric (0.25, 0.25) for the point (−0.5, −0.5).
            EXPECT_NEAR(hit->u, 0.25f, kTolerance);
            EXPECT_NEAR(hit->v, 0.25f, kTolerance);
        }
    }

    // BoxBoundProbe only answers hit or miss. For the last case, the ray crosses x = −1 at z =
    // −2.6 and x = 1 at z = −2.4, both outside the box's z range [−1, 1].
    const Vec3 lo(-1, -1, -1), hi(1, 1, 1);
    EXPECT_TRUE(gfx::BoxBoundProbe(lo, hi, {0, 0, -5}, {0, 0, 1}));
    EXPECT_TRUE(gfx::BoxBoundProbe(lo, hi, {0, 0, 0}, {0, 1, 0}));        // from inside
    EXPECT_FALSE(gfx::BoxBoundProbe(lo, hi, {0, 0, -5}, {0, 0, -1}));     // pointing away
    EXPECT_FALSE(gfx::BoxBoundProbe(lo, hi, {2, 0, -5}, {0, 0, 1}));      // passes beside
    EXPECT_TRUE(gfx::BoxBoundProbe(lo, hi, {-5, -5, -5}, {1, 1, 1}));     // along the diagonal
    EXPECT_FALSE(gfx::BoxBoundProbe(lo, hi, {-5, 0, -3}, {1, 0, 0.1f}));  // misses a corner

    // The ray passes 0.9 from the centre, inside radius 1; at 0.1 further out it passes at 1.1 and
    // misses.
    EXPECT_TRUE(gfx::SphereBoundProbe({0, 0, 0}, 1, {0, 0.9f, -5}, {0, 0, 1}));
    EXPECT_FALSE(gfx::SphereBoundProbe({0, 0, 0}, 1, {0, 1.1f, -5}, {0, 0, 1}));
    EXPECT_FALSE(gfx::SphereBoundProbe({0, 0, 0}, 1, {0, 0, -5}, {0, 0, -1}));
    // The start point lies inside the sphere, so the ray counts as a hit.
    EXPECT_TRUE(gfx::SphereBoundProbe({0, 0, 0}, 1, {0, 0, 0.5f}, {0, 0, -1}));
}

}  // namespace
