/*
 * Builds a triangle mesh of extruded 3D text from font outlines. CreateTextMesh loads each
 * character's outline in unscaled font units, applies synthetic bold or italic when the matched
 * face lacks them, and hands it to OutlineFlattener, which turns its curves into closed polylines
 * in em units shifted by the pen position. Every contour is then turned to one orientation and the
 * whole set goes to Tessellator, a wrapper over the GLU tessellator that returns the filled area
 * as triangles. Each triangle gives a front and a back face, and each contour edge gives a side
 * quad. Caps and sides get their own vertices so each can carry its own normal.
 */
#include "gfx/font/TextMesh.h"

#include <GL/glu.h>
#include <ft2build.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

#include "gfx/font/FontFace.h"

namespace gfx {
namespace {

struct Point {
    double x = 0.0;
    double y = 0.0;
};
using Contour = std::vector<Point>;

// Flattens FreeType outlines (in font units) into closed polylines in em.
class OutlineFlattener {
public:
    // The 1e-5 em floor keeps a zero or negative deviation from forcing every curve down to the
    // depth limit.
    OutlineFlattener(double scale, double offsetX, double deviation)
        : m_scale(scale), m_offsetX(offsetX), m_deviation(std::max(deviation, 1e-5)) {}

    // FT_Outline_Decompose calls these non-capturing lambdas in outline order, passing this as
    // user, and each returns 0 so the walk goes on. The contours are moved out at the end, so each
    // flattener serves one outline, which is how CreateTextMesh uses it.
    std::vector<Contour> Flatten(FT_Outline* outline) {
        FT_Outline_Funcs funcs{};
        funcs.move_to = [](const FT_Vector* to, void* user) {
            auto* self = static_cast<OutlineFlattener*>(user);
            // move_to finishes the previous contour before opening a new one, so the trailing
            // Close after decomposition handles only the last contour.
            self->Close();
            self->m_contours.emplace_back();
            self->Add(self->Map(to));
            return 0;
        };
        funcs.line_to = [](const FT_Vector* to, void* user) {
            auto* self = static_cast<OutlineFlattener*>(user);
            self->Add(self->Map(to));
            return 0;
        };
        funcs.conic_to = [](const FT_Vector* control, const FT_Vector* to, void* user) {
            auto* self = static_cast<OutlineFlattener*>(user);
            // The curve starts where the contour currently ends, so only the control and end
            // points are mapped.
            self->Conic(self->Last(), self->Map(control), self->Map(to), 0);
            return 0;
        };
        funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to,
                            void* user) {
            auto* self = static_cast<OutlineFlattener*>(user);
            self->Cubic(self->Last(), self->Map(c1), self->Map(c2), self->Map(to), 0);
            return 0;
        };
        FT_Outline_Decompose(outline, &funcs, this);
        Close();
        return std::move(m_contours);
    }

private:
    // Font units to em with offset, e.g. units_per_EM 2048 (scale 1/2048), x = 1024 and pen 0.5
    // give 0.5 + 0.5 = 1.0.
    Point Map(const FT_Vector* v) const {
        return {static_cast<double>(v->x) * m_scale + m_offsetX,
                static_cast<double>(v->y) * m_scale};
    }
    Point Last() const { return m_contours.back().back(); }
    // Points within 1e-9 em of the previous one are dropped, so no contour has a zero-length edge
    // that would make a side quad with no extent and no direction for its normal.
    void Add(Point p) {
        if (m_contours.empty()) {
            m_contours.emplace_back();
        }
        Contour& contour = m_contours.back();
        if (contour.empty() || std::hypot(p.x - contour.back().x, p.y - contour.back().y) > 1e-9) {
            contour.push_back(p);
        }
    }
    // Drops the closing point that repeats the first, and contours that
    // cannot enclose anything.
    void Close() {
        if (m_contours.empty()) {
            return;
        }
        Contour& contour = m_contours.back();
        if (contour.size() > 1 && std::hypot(contour.front().x - contour.back().x,
                                             contour.front().y - contour.back().y) < 1e-9) {
            contour.pop_back();
        }
        // This only ever removes the newest contour, the one just finished.
        if (contour.size() < 3) {
            m_contours.pop_back();
        }
    }
    // Perpendicular distance from the cross product divided by the chord length, e.g. p (0,1), a
    // (0,0), b (2,0) gives |0·0 − 1·2| / 2 = 1. When a and b coincide, the distance to a is used
    // instead.
    static double DistanceToChord(Point p, Point a, Point b) {
        double dx = b.x - a.x;
        double dy = b.y - a.y;
        double length = std::hypot(dx, dy);
        if (length < 1e-12) {
            return std::hypot(p.x - a.x, p.y - a.y);
        }
        return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / length;
    }
    // Subdivides until the control points lie within the deviation of the
    // chord; the curve lies inside their hull, so it does too.
    void Conic(Point a, Point c, Point b, int depth) {
        // The farthest point of a quadratic from its chord is half the control point's distance,
        // hence the 0.5. Depth 16 caps a curve at 2^16 segments. Only the end point is added
        // because the start is already in the contour.
        if (depth >= 16 || DistanceToChord(c, a, b) * 0.5 <= m_deviation) {
            Add(b);
            return;
        }
        // This is the de Casteljau split at t = 0.5, so mid lies on the curve and both halves keep
        // the original shape.
        Point ac{(a.x + c.x) / 2, (a.y + c.y) / 2};
        Point cb{(c.x + b.x) / 2, (c.y + b.y) / 2};
        Point mid{(ac.x + cb.x) / 2, (ac.y + cb.y) / 2};
        Conic(a, ac, mid, depth + 1);
        Conic(mid, cb, b, depth + 1);
    }
    void Cubic(Point a, Point c1, Point c2, Point b, int depth) {
        // A cubic strays from its chord by at most three quarters of its farther control point's
        // distance, so the 0.75 bound is the curve's own deviation.
        double flatness = std::max(DistanceToChord(c1, a, b), DistanceToChord(c2, a, b)) * 0.75;
        if (depth >= 16 || flatness <= m_deviation) {
            Add(b);
            return;
        }
        // This is the de Casteljau split of the cubic at t = 0.5, where mid is the curve point and
        // each half has its own two control points.
        Point ab{(a.x + c1.x) / 2, (a.y + c1.y) / 2};
        Point bc{(c1.x + c2.x) / 2, (c1.y + c2.y) / 2};
        Point cd{(c2.x + b.x) / 2, (c2.y + b.y) / 2};
        Point abc{(ab.x + bc.x) / 2, (ab.y + bc.y) / 2};
        Point bcd{(bc.x + cd.x) / 2, (bc.y + cd.y) / 2};
        Point mid{(abc.x + bcd.x) / 2, (abc.y + bcd.y) / 2};
        Cubic(a, ab, abc, mid, depth + 1);
        Cubic(mid, bcd, cd, b, depth + 1);
    }

    double m_scale;
    double m_offsetX;
    double m_deviation;
    std::vector<Contour> m_contours;
};

// Triangles of the filled area of a set of contours (non-zero winding), as
// point triples whose signed area is positive.
class Tessellator {
public:
    // GLU calls Vertex only from inside gluTessEndPolygon. Because the edge-flag callback
    // restricts output to separate triangles, m_triangles fills in triples. An empty result comes
    // back when no tessellator can be created.
    std::vector<Point> Triangulate(const std::vector<Contour>& contours) {
        GLUtesselator* tess = gluNewTess();
        if (tess == nullptr) {
            return {};
        }
        using Callback = void(GLAPIENTRY*)();
        gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(&Begin));
        gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&Vertex));
        gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&Combine));
        // An edge-flag callback makes the tessellator emit separate triangles only.
        gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(&EdgeFlag));
        gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
        gluTessNormal(tess, 0.0, 0.0, 1.0);

        // A deque keeps the address of every element stable as more are pushed, and GLU holds
        // these pointers until the polygon ends.
        std::deque<std::array<GLdouble, 3>> coordinates;
        gluTessBeginPolygon(tess, this);
        for (const Contour& contour : contours) {
            gluTessBeginContour(tess);
            for (const Point& p : contour) {
                coordinates.push_back({p.x, p.y, 0.0});
                gluTessVertex(tess, coordinates.back().data(), coordinates.back().data());
            }
            gluTessEndContour(tess);
        }
        gluTessEndPolygon(tess);
        // All output has already arrived by now, so the tessellator can go. m_combined belongs to
        // this object and outlives it.
        gluDeleteTess(tess);
        return std::move(m_triangles);
    }

private:
    static void GLAPIENTRY Begin(GLenum, void*) {}
    static void GLAPIENTRY EdgeFlag(GLboolean, void*) {}
    // The vertex data is the coordinate array itself. z is always 0 here, so only x and y are
    // kept.
    static void GLAPIENTRY Vertex(void* vertex, void* user) {
        auto* self = static_cast<Tessellator*>(user);
        const auto* v = static_cast<const GLdouble*>(vertex);
        self->m_triangles.push_back({v[0], v[1]});
    }
    // Called where edges cross. The new point is stored in a deque so the pointer handed back
    // stays valid, and the blend weights are ignored because the vertex data carries nothing but
    // position.
    static void GLAPIENTRY Combine(GLdouble coords[3], void* [4], GLfloat[4], void** out,
                                   void* user) {
        auto* self = static_cast<Tessellator*>(user);
        self->m_combined.push_back({coords[0], coords[1], coords[2]});
        *out = self->m_combined.back().data();
    }

    std::vector<Point> m_triangles;
    std::deque<std::array<GLdouble, 3>> m_combined;
};

// Shoelace formula, positive for counterclockwise order with y up, e.g. (0,0), (1,0), (0,1) gives
// (0 + 1 + 0) / 2 = 0.5.
double SignedArea(const Contour& contour) {
    double area = 0.0;
    for (size_t i = 0; i < contour.size(); ++i) {
        const Point& a = contour[i];
        const Point& b = contour[(i + 1) % contour.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return area * 0.5;
}

}  // namespace

std::optional<Mesh> CreateTextMesh(const TextMeshRequest& request, std::string* error) {
    auto fail = [&](const std::string& reason) -> std::optional<Mesh> {
        if (error != nullptr) {
            *error = reason;
        }
        return std::nullopt;
    };
    // Passing the text lets FontFace::Open prefer a face that can show every character.
    auto font =
        FontFace::Open(request.faceName, request.weight >= 600, request.italic, request.text);
    if (!font) {
        return fail("no font matches \"" + request.faceName + "\"");
    }
    FT_Face face = font->Face();
    // Scalability is required to get outlines, and a zero em size would make the scale below
    // divide by zero.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        return fail("the font \"" + font->Match().family + "\" has no outlines");
    }
    const double scale = 1.0 / face->units_per_EM;

    std::vector<Contour> contours;
    double penX = 0.0;
    // Each byte is loaded as its own character code, so multibyte text is not combined into one
    // character.
    for (unsigned char c : request.text) {
        // NO_SCALE keeps coordinates and advance in font units. A character that fails to load, or
        // has no outline, is skipped without moving the pen.
        if (FT_Load_Char(face, c, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0 ||
            face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
            continue;
        }
        FT_Outline* outline = &face->glyph->outline;
        if (font->Match().syntheticBold) {
            // The strength is in font units, e.g. 2048 / 24 = 85 with integer division.
            FT_Outline_Embolden(outline, face->units_per_EM / 24);
        }
        if (font->Match().syntheticItalic) {
            FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
            FT_Outline_Transform(outline, &shear);
        }
        // Filled area lies right of the direction of travel in TrueType
        // outlines and left of it in PostScript ones; bring all to the former.
        bool postScript = FT_Outline_Get_Orientation(outline) == FT_ORIENTATION_POSTSCRIPT;
        OutlineFlattener flattener(scale, penX, request.deviation);
        for (Contour& contour : flattener.Flatten(outline)) {
            if (postScript) {
                std::reverse(contour.begin(), contour.end());
            }
            contours.push_back(std::move(contour));
        }
        // The advance is read after any emboldening and is scaled to em like the points, so the
        // next glyph starts flush.
        penX += static_cast<double>(face->glyph->advance.x) * scale;
    }
    if (contours.empty()) {
        return fail("the text has no outline to build");
    }

    std::vector<Point> fill = Tessellator().Triangulate(contours);
    // Drop slivers the tessellator may leave.
    std::vector<Point> triangles;
    // The i + 2 bound ignores any incomplete triple at the end.
    for (size_t i = 0; i + 2 < fill.size(); i += 3) {
        Contour t = {fill[i], fill[i + 1], fill[i + 2]};
        if (std::fabs(SignedArea(t)) > 1e-12) {
            triangles.insert(triangles.end(), t.begin(), t.end());
        }
    }
    // Every contour is closed, so n points give n edges, including the one from the last point
    // back to the first.
    size_t edgeCount = 0;
    for (const Contour& contour : contours) {
        edgeCount += contour.size();
    }
    const size_t capTriangles = triangles.size() / 3;
    // Each cap triangle takes 3 front and 3 back vertices and 2 faces, and each edge takes 4
    // vertices and 2 faces. For example, one triangular contour gives 6 + 12 = 18 vertices and 2 +
    // 6 = 8 faces.
    const size_t vertexCount = capTriangles * 6 + edgeCount * 4;
    const size_t faceCount = capTriangles * 2 + edgeCount * 2;
    // 16-bit indices reach only 65535, so larger meshes ask for 32-bit ones.
    uint32_t options = vertexCount > 65535 ? kMesh32Bit : 0;
    auto mesh = Mesh::Create(static_cast<uint32_t>(faceCount), static_cast<uint32_t>(vertexCount),
                             options | kMeshManaged, Fvf::kXyz | Fvf::kNormal);
    if (!mesh) {
        return fail("the text mesh is too large");
    }

    const float depth = -request.extrusion;
    uint32_t v = 0;
    uint32_t f = 0;
    // Returns the index just written and then advances. After both loops, v and f equal
    // vertexCount and faceCount exactly.
    auto vertex = [&](const Point& p, float z, const Vec3& normal) {
        mesh->SetPosition(v, Vec3(static_cast<float>(p.x), static_cast<float>(p.y), z));
        mesh->SetNormal(v, normal);
        return v++;
    };
    // Faces are clockwise seen from outside: the face at z = 0 (normal +z)
    // keeps the tessellator's positive-area order, the face at z = depth
    // (normal -z) takes the reverse.
    for (size_t t = 0; t < capTriangles; ++t) {
        const Point* p = &triangles[t * 3];
        uint32_t a = vertex(p[0], 0.0f, Vec3(0, 0, 1));
        uint32_t b = vertex(p[1], 0.0f, Vec3(0, 0, 1));
        uint32_t c = vertex(p[2], 0.0f, Vec3(0, 0, 1));
        mesh->SetFace(f++, a, b, c);
        a = vertex(p[0], depth, Vec3(0, 0, -1));
        b = vertex(p[1], depth, Vec3(0, 0, -1));
        c = vertex(p[2], depth, Vec3(0, 0, -1));
        mesh->SetFace(f++, a, c, b);
    }
    for (const Contour& contour : contours) {
        for (size_t i = 0; i < contour.size(); ++i) {
            const Point& p0 = contour[i];
            const Point& p1 = contour[(i + 1) % contour.size()];
            // The filled area is right of the direction of travel, so the
            // outside is to its left.
            Vec3 normal = Normalize(
                Vec3(static_cast<float>(-(p1.y - p0.y)), static_cast<float>(p1.x - p0.x), 0.0f));
            uint32_t front0 = vertex(p0, 0.0f, normal);
            uint32_t front1 = vertex(p1, 0.0f, normal);
            uint32_t back0 = vertex(p0, depth, normal);
            uint32_t back1 = vertex(p1, depth, normal);
            // The two triangles split the quad along the front0–back1 diagonal, and both keep the
            // same winding as the caps seen from outside.
            mesh->SetFace(f++, front0, back1, back0);
            mesh->SetFace(f++, front0, front1, back1);
        }
    }
    return mesh;
}

}  // namespace gfx
