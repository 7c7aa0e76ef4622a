/*
 * Computes the parts of the 3-D view that need no graphics calls: the model extent, zoom and view
 * volume, the light's place, the info and axis texts, and the surface mesh. The surface can be
 * built two ways. In the first, SurfaceWriter emits it vertex by vertex through an IVertexSink,
 * and MeshCollector turns that emission into passes and runs (CollectSurface). In the second,
 * BuildSurface writes the same arrays directly, in parallel bands of rows. Both take every
 * position, normal and colour from SurfaceGeometry. BuildSurface then reuses a MeshCollector, set
 * to the state its arrays left, for the lateral faces. ReplayMesh feeds finished passes back into
 * any sink.
 */
#include "processing/Mesh3D.h"

#include "processing/Passes.h"
#include "processing/View2DMath.h"
#include "platform/core/Parallel.h"
#include "platform/core/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace processing {

// ---------------------------------------------------------------------------------------
// The view

TModelExtent ModelExtent(int width, int height)
{
    // Integer halving truncates: width 5 gives −2 … 2, width 4 gives −2 … 2 as well. A negative
    // size is treated as 0.
    const std::int32_t w = std::max(width, 0) / 2;
    const std::int32_t h = std::max(height, 0) / 2;
    return {-w, -h, w, h};
}

// Example: extent {−3, −1, 3, 1} gives 3; a single point's all-zero extent gives 1, never 0.
int ViewBase(const TModelExtent& extent) { return std::max({extent.RightX, extent.TopY, 1}); }

float ViewHalfHeight(const TModelExtent& extent, float zoom)
{
    return float(ViewBase(extent)) * zoom;
}

TZoomDrag DragZoom(const TModelExtent& extent, float viewHalfHeight, int dy)
{
    const float base = float(ViewBase(extent));
    TZoomDrag r;
    // dy / 2 is integer division, truncated toward zero before the float add: half height 100 and
    // dy 7 give 103, dy −3 gives 99.
    r.ViewHalfHeight = viewHalfHeight + float(dy / 2);
    r.Zoom3D = r.ViewHalfHeight / base;
    // The negated comparison also catches a NaN zoom, which is held to MinZoom3D. Example: base
    // 100 and half height 350 give zoom 3.5, held to 3.0, so the half height is reset to 300.
    if (!(r.Zoom3D >= MinZoom3D) || r.Zoom3D > MaxZoom3D) {
        r.Zoom3D = r.Zoom3D > MaxZoom3D ? MaxZoom3D : MinZoom3D;
        r.ViewHalfHeight = base * r.Zoom3D;
    }
    return r;
}

// Truncates toward zero: zoom 1.25 gives 12, zoom 0.2 gives 2.
int ZoomBarPosition(float zoom) { return static_cast<int>(std::trunc(double(zoom) * 10.0)); }

TLight3D PlaceLight(int alfa, int fi, int radius)
{
    // Degrees to radians (π/180). Alfa 0 and fi 0 put the light at (R, 0, 0).
    const double a = alfa * 3.141592653589793 * 0.005555555555555556;
    const double f = fi * 3.141592653589793 * 0.005555555555555556;
    const double r = radius;
    TLight3D light;
    light.Position = {static_cast<std::int32_t>(std::trunc(std::cos(a) * r * std::cos(f))),
                      static_cast<std::int32_t>(std::trunc(std::cos(a) * r * std::sin(f))),
                      static_cast<std::int32_t>(std::trunc(std::sin(a) * r))};
    // The unit vector from the light back to the origin, the opposite of its position direction.
    light.SpotDirection = {-std::cos(a) * std::cos(f), -std::cos(a) * std::sin(f), -std::sin(a)};
    return light;
}

TViewVolume ViewVolume(int width, int height, float viewHalfHeight, int panX, int panY)
{
    const double w = std::max(width, 0);
    // A height of 0 or less counts as 1, so the aspect division never divides by zero.
    const double h = height > 0 ? height : 1;
    const double half = std::isfinite(viewHalfHeight) && viewHalfHeight > 0 ? viewHalfHeight : 1.0;
    // A client area of no width still gets a volume of some width.
    const double aspect = w > 0 ? w / h : 1.0 / h;
    TViewVolume v;
    // Example: width 800, height 400, half 100, pan (10, 5) gives left −190, right 210, bottom
    // −105, top 95. panY moves the volume the other way from panX.
    v.Left = -aspect * half + panX;
    v.Right = aspect * half + panX;
    v.Bottom = -half - panY;
    v.Top = half - panY;
    // The depth ±half matches the vertical extent.
    v.Near = -half;
    v.Far = half;
    return v;
}

// ---------------------------------------------------------------------------------------
// Texts

namespace {

//! A number as the 3-D view's texts write it: one decimal, a '.', no "-0.0".
std::string Fixed(double value)
{
    return platform::FixedNumber(value, 1);
}

} // namespace

TInfoLines InfoLines(int width, int height, double xStep, double yStep, std::int64_t range,
                     double zScale, const std::string& zUnit, double ra, double rq)
{
    TInfoLines lines;
    // The steps are taken as nm, so × 0.001 gives µm: width 512 with xStep 20 gives "10.2".
    lines.Size = Fixed(width * xStep * 0.001) + " x " + Fixed(height * yStep * 0.001) + " \xB5m";
    // The amplitude is the raw range times the Z scale, followed by the unit text as given.
    lines.Amplitude = "A = " + Fixed(double(range) * zScale) + " " + zUnit;
    lines.Roughness = "Ra = " + Fixed(ra) + "   Rq = " + Fixed(rq);
    return lines;
}

TAxisLabels AxisLabels(int width, int height, std::int32_t maxValue, double xStep, double yStep,
                       double zScale)
{
    TAxisLabels labels;
    for (int k = 1; k <= 2; ++k) {
        // k = 1 and 2 give the half and full lengths. Width 300 with xStep 10 gives "1.5" and
        // "3.0".
        labels.X[k - 1] = Fixed(width * 0.5 * k * xStep * 0.001);
        labels.Y[k - 1] = Fixed(height * 0.5 * k * yStep * 0.001);
        labels.Z[k - 1] = Fixed(maxValue * 0.5 * k * zScale);
    }
    return labels;
}

// ---------------------------------------------------------------------------------------
// The surface

std::int64_t TSurfaceMesh::VertexCount() const
{
    // Sums every pass's vertex count in 64 bits.
    std::int64_t n = 0;
    for (const TMeshPass& p : Passes)
        n += p.VertexCount();
    return n;
}

namespace {

//! The values the surface is drawn with: positions, facet normals and skin colours of the
//! grid points, in the draw type and step of the input. The vertex-by-vertex emission and
//! the direct build of the arrays both take them from here, so that they agree bit for bit.
class SurfaceGeometry {
public:
    // Holds a reference to the input, which must outlive this object. The draw type is clamped to
    // 0 … 5 and the step to at least 1.
    explicit SurfaceGeometry(const TSurfaceInput& in)
        : in_(in), extent_(ModelExtent(in.Width, in.Height)), type_(std::clamp(in.DrawType, 0, 5)),
          step_(std::max(in.DrawStep, 1))
    {
    }

    // Null heights or a non-positive size mean nothing is emitted or built at all.
    bool Drawable() const { return in_.Heights && in_.Width > 0 && in_.Height > 0; }
    // Only the colour grid and polygon types take skin colours, and only when a skin matrix is
    // given.
    bool Skinned() const { return (type_ == dtColorGrid || type_ == dtPolygon) && in_.Skin; }
    //! Polygon mode of the mesh: the colour grid without "draw inside" shows it as lines.
    bool MeshFilled() const { return !(type_ == dtColorGrid && !in_.DrawInside); }
    // Types 0 … 3 always get the overlay, the colour grid only with DrawInside, and the polygon
    // type never.
    bool HasOverlay() const { return type_ != dtPolygon && (type_ != dtColorGrid || in_.DrawInside); }
    //! The rows r = 0, s, 2s, … < H − s and the columns c likewise < W − s of the mesh.
    int MeshRows() const { return Steps(in_.Height); }
    int MeshColumns() const { return Steps(in_.Width); }
    //! The overlay's primitive, and whether it takes the point below with every point.
    TPrimitive OverlayKind() const
    {
        // Indexed by the clamped type, with the colour grid (4) sharing the grid's QuadStrip; type
        // 5 never reaches here because HasOverlay is false for it.
        static constexpr TPrimitive kinds[] = {TPrimitive::Points, TPrimitive::LineStrip, TPrimitive::Lines,
                                               TPrimitive::QuadStrip, TPrimitive::QuadStrip};
        return kinds[std::min(type_, 4)];
    }
    // From LinesY on, each point is paired with the one a step below; points and LinesX emit one
    // vertex per point.
    bool OverlayPairs() const { return type_ >= dtLinesY; }

    std::int32_t V(int r, int c) const
    {
        // Row-major read with no bounds check. Callers keep r < Height and c < Width, which
        // MeshRows and MeshColumns ensure for r + s and c + s.
        return in_.Heights[std::size_t(r) * std::size_t(in_.Width) + std::size_t(c)];
    }
    //! A height as drawn: v − Z offset (+ lift), in 64 bits before it becomes a float.
    float Z(int r, int c, int lift = 0) const { return float(std::int64_t(V(r, c)) - in_.ZOffset + lift); }
    float X(int c) const { return float(std::int64_t(extent_.LeftX) + c); }
    float Y(int r) const { return float(std::int64_t(extent_.TopY) - r); }
    //! The normal of the mesh's facet at (r, c), from p(r, c) as the facet's points take it:
    //! floats of the raw heights.
    TPoint3F Normal(int r, int c) const
    {
        const int s = step_;
        // Uses the raw heights, not Z, so ZOffset has no part in the normal. The neighbours at c +
        // s and r + s lie inside by the row and column counts.
        return FacetNormal({X(c), Y(r), float(V(r, c))}, {X(c + s), Y(r), float(V(r, c + s))},
                           {X(c), Y(r + s), float(V(r + s, c))});
    }
    platform::PaletteEntry Skin(int r, int c) const
    {
        // The difference is taken in 64 bits and mapped through PaletteIndex. A null palette or
        // zero colours give a default entry instead of a read.
        const std::int64_t above =
            std::int64_t(in_.Skin[std::size_t(r) * std::size_t(in_.Width) + std::size_t(c)]) - in_.SkinMin;
        const int entry = PaletteIndex(above, in_.RawPerColour, in_.ColourCount);
        return in_.Palette && in_.ColourCount > 0 ? in_.Palette[entry] : platform::PaletteEntry{};
    }

    const TSurfaceInput& Input() const { return in_; }
    const TModelExtent& Extent() const { return extent_; }
    int Type() const { return type_; }
    int Step() const { return step_; }

private:
    // Equals (n − 1) / step, the count of starts r with r + step ≤ n − 1. Example: n = 10, step 3
    // gives 3 (r = 0, 3, 6). n ≤ step gives 0.
    int Steps(int n) const { return n > step_ ? (n - step_ + step_ - 1) / step_ : 0; }

    const TSurfaceInput& in_;
    TModelExtent extent_;
    int type_;
    int step_;
};

//! The emission of the surface in the order of the drawing steps.
class SurfaceWriter {
public:
    SurfaceWriter(const TSurfaceInput& in, IVertexSink& sink) : g_(in), sink_(sink) {}

    void Write()
    {
        // Each emission starts with PolygonFill and then Colour, so a collector opens fresh
        // passes. The mesh, overlay and faces follow in that order.
        if (!g_.Drawable())
            return;
        sink_.PolygonFill(g_.MeshFilled());
        sink_.Colour(TColourRole::Background);
        Mesh(g_.Skinned());
        if (g_.HasOverlay())
            Overlay();
        if (g_.Input().DrawLateralFace)
            LateralFaces();
    }

    void LateralFaces()
    {
        const TSurfaceInput& in = g_.Input();
        const int s = g_.Step(), W = in.Width, H = in.Height;
        // The floor of the faces and bottom is MinHeight minus the same offset the heights take.
        const float m = float(std::int64_t(in.MinHeight) - in.ZOffset);
        const TModelExtent& e = g_.Extent();
        const float top = float(e.TopY), bottom = float(e.BottomY);
        const float left = float(e.LeftX), right = float(e.RightX);
        sink_.Colour(TColourRole::LateralFace);
        // Front and back edges along x, left and right edges along y.
        const struct {
            float nx, ny;
            bool alongX;
            int fixed;  // the row or column the heights come from
            float at;   // the face's y (along x) or x (along y)
        } faces[] = {{0, 1, true, 0, top},
                     {0, -1, true, H - 1, bottom},
                     {-1, 0, false, 0, left},
                     {1, 0, false, W - 1, right}};
        for (const auto& f : faces) {
            sink_.Begin(TPrimitive::QuadStrip);
            sink_.Normal(f.nx, f.ny, 0);
            // Stepping by s can stop short of the last point: W = 10 with s = 4 visits 0, 4 and 8.
            for (int i = 0; i < (f.alongX ? W : H); i += s) {
                const float x = f.alongX ? g_.X(i) : f.at;
                const float y = f.alongX ? f.at : g_.Y(i);
                sink_.Vertex(x, y, f.alongX ? g_.Z(f.fixed, i) : g_.Z(i, f.fixed));
                // Each strip pairs an edge height with the floor below it.
                sink_.Vertex(x, y, m);
            }
            sink_.End();
        }
        // The colour change starts a new pass in a collector, so the bottom quad gets its own
        // pass.
        sink_.Colour(TColourRole::Bottom);
        sink_.Begin(TPrimitive::Quads);
        sink_.Vertex(left, bottom, m);
        sink_.Vertex(right, bottom, m);
        sink_.Vertex(right, top, m);
        sink_.Vertex(left, top, m);
        sink_.End();
    }

private:
    void SkinAt(int r, int c)
    {
        const platform::PaletteEntry e = g_.Skin(r, c);
        sink_.SkinColour(e.peRed, e.peGreen, e.peBlue);
    }

    // Each mesh row r is one quad strip pairing (r, c) with (r + s, c). Both vertices take the
    // facet normal at (r, c), but each takes the skin colour of its own point.
    void Mesh(bool skin)
    {
        const int s = g_.Step(), rows = g_.MeshRows(), columns = g_.MeshColumns();
        for (int i = 0; i < rows; ++i) {
            const int r = i * s;
            sink_.Begin(TPrimitive::QuadStrip);
            for (int j = 0; j < columns; ++j) {
                const int c = j * s;
                const TPoint3F n = g_.Normal(r, c);
                sink_.Normal(n.x, n.y, n.z);
                if (skin)
                    SkinAt(r, c);
                sink_.Vertex(g_.X(c), g_.Y(r), g_.Z(r, c));
                sink_.Normal(n.x, n.y, n.z);
                if (skin)
                    SkinAt(r + s, c);
                sink_.Vertex(g_.X(c), g_.Y(r + s), g_.Z(r + s, c));
            }
            sink_.End();
        }
    }

    void Overlay()
    {
        const int s = g_.Step(), rows = g_.MeshRows(), columns = g_.MeshColumns();
        const bool pairs = g_.OverlayPairs();
        // The overlay is always drawn as lines in the Grid colour. It emits no normals, so the
        // mesh's last normal stays in force.
        sink_.PolygonFill(false);
        sink_.Colour(TColourRole::Grid);
        for (int i = 0; i < rows; ++i) {
            const int r = i * s;
            sink_.Begin(g_.OverlayKind());
            for (int j = 0; j < columns; ++j) {
                const int c = j * s;
                // The overlay is lifted 10 raw units above the mesh heights.
                sink_.Vertex(g_.X(c), g_.Y(r), g_.Z(r, c, 10));
                if (pairs)
                    sink_.Vertex(g_.X(c), g_.Y(r + s), g_.Z(r + s, c, 10));
            }
            sink_.End();
        }
    }

    SurfaceGeometry g_;
    IVertexSink& sink_;
};

//! Collects an emission into vertex arrays: a new pass at every change of polygon mode or
//! colour, a run for every primitive, the normal in force stored with every vertex.
class MeshCollector final : public IVertexSink {
public:
    explicit MeshCollector(TSurfaceMesh& mesh) : mesh_(mesh) {}
    //! Goes on after passes built elsewhere, in the polygon mode and normal they left.
    MeshCollector(TSurfaceMesh& mesh, bool filled, const std::array<float, 3>& normal)
        : mesh_(mesh), filled_(filled), normal_(normal)
    {
    }

    // A change of fill or colour drops the current pass, so the next Begin opens a new one with
    // the new state.
    void PolygonFill(bool filled) override
    {
        filled_ = filled;
        pass_ = nullptr;
    }
    void Colour(TColourRole role) override
    {
        role_ = role;
        // The skin flag is cleared here, so skin colours hold only until the next colour role.
        skin_ = false;
        pass_ = nullptr;
    }
    void Begin(TPrimitive kind) override
    {
        if (!pass_) {
            // Passes open lazily, so a state change followed by no Begin leaves no pass.
            pass_ = &mesh_.Passes.emplace_back();
            pass_->Filled = filled_;
            pass_->Colour = role_;
        }
        // The run starts at the pass's current vertex count, with a count of 0 to be raised by
        // Vertex.
        pass_->Runs.push_back({kind, std::int32_t(pass_->VertexCount()), 0});
    }
    void Normal(float x, float y, float z) override { normal_ = {x, y, z}; }
    void SkinColour(std::uint8_t r, std::uint8_t g, std::uint8_t b) override
    {
        colour_ = {r, g, b};
        skin_ = true;
    }
    void Vertex(float x, float y, float z) override
    {
        // Needs a Begin since the last PolygonFill or Colour, otherwise pass_ is null.
        pass_->Vertices.insert(pass_->Vertices.end(), {x, y, z});
        pass_->Normals.insert(pass_->Normals.end(), normal_.begin(), normal_.end());
        if (skin_) {
            // The first skin colour turns the pass into a Skin pass, as BuildSurface labels its
            // skinned mesh.
            pass_->Colour = TColourRole::Skin;
            pass_->Colours.insert(pass_->Colours.end(), colour_.begin(), colour_.end());
        }
        ++pass_->Runs.back().Count;
    }
    void End() override
    {
        // Drops a run left empty. For example, W = 1 gives mesh rows but no columns.
        if (pass_ && !pass_->Runs.empty() && pass_->Runs.back().Count == 0)
            pass_->Runs.pop_back();
    }
    void Finish()
    {
        // Removes passes whose runs all went, then records the normal in force for FinalNormal.
        std::erase_if(mesh_.Passes, [](const TMeshPass& p) { return p.Runs.empty(); });
        mesh_.FinalNormal = normal_;
    }

private:
    TSurfaceMesh& mesh_;
    TMeshPass* pass_ = nullptr;
    bool filled_ = true;
    TColourRole role_ = TColourRole::Background;
    std::array<float, 3> normal_{0, 0, 1};
    std::array<std::uint8_t, 3> colour_{};
    bool skin_ = false;
};

}  // namespace

void DrawSurfacePlain(const TSurfaceInput& in, IVertexSink& sink)
{
    SurfaceWriter(in, sink).Write();
}

TSurfaceMesh CollectSurface(const TSurfaceInput& in)
{
    TSurfaceMesh mesh;
    MeshCollector collector(mesh);
    DrawSurfacePlain(in, collector);
    collector.Finish();
    return mesh;
}

namespace {

//! Rows of the mesh in one piece of work of the parallel build.
constexpr int kMeshBandRows = 8;

//! A pass of `runs` runs of `perRun` vertices each, its arrays sized for them.
TMeshPass& AddUniformPass(TSurfaceMesh& mesh, bool filled, TColourRole colour, TPrimitive kind, int runs,
                          int perRun, bool colours)
{
    // Computed in 64 bits; beyond INT32_MAX the 32-bit run offsets could not address the vertices,
    // hence the throw the header promises.
    const std::int64_t vertices = std::int64_t(runs) * perRun;
    // Runs address their vertices with 32-bit numbers.
    if (vertices > std::numeric_limits<std::int32_t>::max())
        throw std::bad_alloc();
    TMeshPass& pass = mesh.Passes.emplace_back();
    pass.Filled = filled;
    pass.Colour = colour;
    // These arrays are left unset after sizing; the bands write every value. Colours are sized
    // only for a skinned mesh.
    pass.Vertices.resize(std::size_t(vertices) * 3);
    pass.Normals.resize(std::size_t(vertices) * 3);
    if (colours)
        pass.Colours.resize(std::size_t(vertices) * 3);
    pass.Runs.resize(std::size_t(runs));
    for (int i = 0; i < runs; ++i)
        pass.Runs[std::size_t(i)] = {kind, std::int32_t(std::int64_t(i) * perRun), perRun};
    return pass;
}

}  // namespace

TSurfaceMesh BuildSurface(const TSurfaceInput& in, unsigned threads)
{
    TSurfaceMesh mesh;
    const SurfaceGeometry g(in);
    if (!g.Drawable())
        return mesh;
    const int s = g.Step(), rows = g.MeshRows(), columns = g.MeshColumns();
    // Zero when either count is zero. No mesh pass is added then, just as the collector drops
    // empty runs and passes.
    const std::int64_t points = std::int64_t(rows) * columns;
    bool filled = g.MeshFilled();
    std::array<float, 3> normal{0, 0, 1};

    if (points > 0) {
        const bool skin = g.Skinned();
        // One run per mesh row, of 2 × columns vertices, matching the strips Mesh() emits.
        TMeshPass& pass = AddUniformPass(mesh, filled, skin ? TColourRole::Skin : TColourRole::Background,
                                         TPrimitive::QuadStrip, rows, 2 * columns, skin);
        float* xyz = pass.Vertices.data();
        float* normals = pass.Normals.data();
        std::uint8_t* rgb = pass.Colours.data();
        // Each row i writes only its own slice of the arrays, so concurrent bands never overlap.
        ForBandsOfRows(rows, kMeshBandRows, points, threads, [&](int firstRow, int endRow) {
            for (int i = firstRow; i < endRow; ++i) {
                const int r = i * s;
                // Six values per column (two vertices × xyz). With 100 columns, row 3 starts at
                // 1800.
                std::size_t k = std::size_t(i) * std::size_t(columns) * 6;
                for (int j = 0; j < columns; ++j, k += 6) {
                    const int c = j * s;
                    const TPoint3F n = g.Normal(r, c);
                    const float x = g.X(c);
                    xyz[k] = x;
                    xyz[k + 1] = g.Y(r);
                    xyz[k + 2] = g.Z(r, c);
                    xyz[k + 3] = x;
                    xyz[k + 4] = g.Y(r + s);
                    xyz[k + 5] = g.Z(r + s, c);
                    normals[k] = normals[k + 3] = n.x;
                    normals[k + 1] = normals[k + 4] = n.y;
                    normals[k + 2] = normals[k + 5] = n.z;
                    if (skin) {
                        const platform::PaletteEntry a = g.Skin(r, c), b = g.Skin(r + s, c);
                        rgb[k] = a.peRed;
                        rgb[k + 1] = a.peGreen;
                        rgb[k + 2] = a.peBlue;
                        rgb[k + 3] = b.peRed;
                        rgb[k + 4] = b.peGreen;
                        rgb[k + 5] = b.peBlue;
                    }
                }
            }
        });
        // The normal in force after the mesh: its last facet's.
        const TPoint3F last = g.Normal((rows - 1) * s, (columns - 1) * s);
        normal = {last.x, last.y, last.z};
    }

    if (g.HasOverlay()) {
        // The overlay turns fill off even with no points, as Overlay() does; this state is carried
        // on to the collector.
        filled = false;
        if (points > 0) {
            const bool pairs = g.OverlayPairs();
            // Pairs types emit two vertices per column, the others one.
            const int perRow = pairs ? 2 * columns : columns;
            TMeshPass& pass =
                AddUniformPass(mesh, false, TColourRole::Grid, g.OverlayKind(), rows, perRow, false);
            float* xyz = pass.Vertices.data();
            float* normals = pass.Normals.data();
            ForBandsOfRows(rows, kMeshBandRows, points, threads, [&](int firstRow, int endRow) {
                for (int i = firstRow; i < endRow; ++i) {
                    const int r = i * s;
                    std::size_t k = std::size_t(i) * std::size_t(perRow) * 3;
                    for (int j = 0; j < columns; ++j) {
                        const int c = j * s;
                        const float x = g.X(c);
                        xyz[k] = x;
                        xyz[k + 1] = g.Y(r);
                        xyz[k + 2] = g.Z(r, c, 10);
                        // Every overlay vertex stores the mesh's last normal, which is what the
                        // collector records with no Normal call.
                        std::copy(normal.begin(), normal.end(), normals + k);
                        k += 3;
                        if (pairs) {
                            xyz[k] = x;
                            xyz[k + 1] = g.Y(r + s);
                            xyz[k + 2] = g.Z(r + s, c, 10);
                            std::copy(normal.begin(), normal.end(), normals + k);
                            k += 3;
                        }
                    }
                }
            });
        }
    }

    // The faces and the floor are a few strips along the edges: drawn as the plain surface
    // draws them, in the state the mesh and overlay left.
    MeshCollector collector(mesh, filled, normal);
    if (in.DrawLateralFace)
        SurfaceWriter(in, collector).LateralFaces();
    // Without lateral faces this still erases empty passes and sets FinalNormal to the mesh's last
    // normal.
    collector.Finish();
    return mesh;
}

void ReplayMesh(const TSurfaceMesh& mesh, IVertexSink& sink)
{
    for (const TMeshPass& pass : mesh.Passes) {
        sink.PolygonFill(pass.Filled);
        // A Skin pass replays as Background followed by per-vertex skin colours, which is how
        // SurfaceWriter emits it. A collector fed this replay marks the pass Skin again.
        sink.Colour(pass.Colour == TColourRole::Skin ? TColourRole::Background : pass.Colour);
        const bool skin = !pass.Colours.empty();
        const bool normals = !pass.Normals.empty();
        // Passes from MeshCollector and AddUniformPass always carry per-vertex normals, so this
        // shared normal is used only for passes built otherwise.
        if (!normals)
            sink.Normal(pass.Normal[0], pass.Normal[1], pass.Normal[2]);
        for (const TMeshRun& run : pass.Runs) {
            sink.Begin(run.Kind);
            // First + Count fits in 32 bits because AddUniformPass refuses larger passes.
            for (std::int32_t i = run.First; i < run.First + run.Count; ++i) {
                const std::size_t k = std::size_t(i) * 3;
                if (normals)
                    sink.Normal(pass.Normals[k], pass.Normals[k + 1], pass.Normals[k + 2]);
                if (skin)
                    sink.SkinColour(pass.Colours[k], pass.Colours[k + 1], pass.Colours[k + 2]);
                sink.Vertex(pass.Vertices[k], pass.Vertices[k + 1], pass.Vertices[k + 2]);
            }
            sink.End();
        }
    }
}

}  // namespace processing
