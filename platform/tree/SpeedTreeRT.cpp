/*
 * Generates a tree's vertices from a parsed description and hands them out for drawing. LoadTree
 * parses into a new model, SetTreeSize sets its scale, Compute generates into a fresh copy, and
 * MakeInstance makes further tree objects sharing that result. Camera, time, light and error text
 * are one state for all tree objects; position, wind strength and detail level belong to each.
 * GetGeometry picks levels from the detail value and returns pointers into the model and the
 * cached leaf corners, so they last only while something holds those.
 */
#include "platform/tree/SpeedTreeRT.h"

#include "platform/tree/TreeFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>

namespace platform::tree
{

// What Compute makes; shared by a tree object and every instance made from it.
struct STreeModel
{
    STreeDescription desc;
    std::string name;
    // Becomes true at the end of Generate. Until then GetGeometry hands out nothing, the level
    // counts are 0 and MakeInstance refuses.
    bool computed = false;
    // The wanted height divided by desc.trunkHeight. Generate multiplies the trunk and leaf sizes
    // by it.
    float scale = 1;
    uint32_t computeSeed = 0;
    int lighting[3] = {};
    int wind[3] = {};

    struct SIndexedData
    {
        std::vector<float> coords, normals, tex0, tex1;
        std::vector<uint32_t> colors;
        std::vector<unsigned short> strip;          // level 0's strip; level L draws a prefix
        std::vector<unsigned short> lengths;        // per level
        const unsigned short* stripStart = nullptr; // strip.data(), for the strip list handed out
    };
    SIndexedData branches, fronds;

    // Three floats per leaf. The leaves are placed independently at random, so a prefix thins the
    // whole crown and not one side of it.
    std::vector<float> leafCenters; // level 0's leaves; level L takes a prefix
    std::vector<uint32_t> leafColors;
    std::vector<float> leafPhases;       // per leaf; a rocking group takes its first leaf's
    unsigned rockingGroups = kMaxLeaves; // leaf i rocks with group i % groups
    // The corners of every rocking group as last computed, and what they were computed from: the tree objects of
    // one model share camera, clock and (mostly) wind, so one computation a frame serves them all. A computation is
    // never changed: a tree object keeps the one it was handed until its next call.
    struct SCorners
    {
        std::vector<float> corners;             // 16 floats per group
        std::vector<const float*> leafPointers; // per leaf of level 0: its group's corners
    };
    struct SCornerCache
    {
        std::array<float, 5> key{}; // time, camera right x and y, half card size, rocking strength
        std::shared_ptr<const SCorners> corners;
    };
    SCornerCache cornerCache;
    std::vector<const float*> leafTexPointers; // per leaf of level 0: leafTexCoords
    std::vector<unsigned short> leafCounts;    // per level
    std::array<float, 8> leafTexCoords{0, 0, 1, 0, 1, 1, 0, 1};

    std::array<std::array<float, 12>, 2> billboardCoords{};
    std::array<float, 8> billboardTexCoords{0, 0, 1, 0, 1, 1, 0, 1};

    std::array<float, 6> box{};
    std::array<float, 13> branchMaterial{}, frondMaterial{}, leafMaterial{};
};

// Per tree object: what GetGeometry hands out beyond the model's own data.
struct SInstanceScratch
{
    // Keeps alive the corners that the last GetGeometry pointed into, even after the model's cache
    // has moved on to another computation.
    std::shared_ptr<const STreeModel::SCorners> corners;
};

namespace
{

struct SShared
{
    std::string error;
    float cameraPosition[3] = {};
    float cameraDirection[3] = {0, 1, 0};
    float cameraRight[2] = {1, -0.0f}; // leaf cards' horizontal axis, from the direction (as SetCamera makes it)
    float time = 0;
    // Read while vertices are generated: it negates the second coordinate of tex0 and leaves tex1
    // alone.
    bool textureFlip = false;
    bool dropToBillboard = false;
    int windMatrices = 1;
    float light[16] = {-0.707f, -0.3f, 0.707f, 1, 1, 1, 0.5f, 0.5f, 0.5f, 1, 1, 1, 0, 1, 0, 0};
    bool lightOn = false;
    ITreeFileSource* source = nullptr;
};

// One state for the whole process, built on first use so that it is ready whenever the first
// caller comes. No lock guards it, so calls that read and write it must not overlap.
SShared& Shared()
{
    static SShared shared;
    return shared;
}

void SetTreeError(std::string text)
{
    Shared().error = std::move(text);
}

constexpr float kAlphaTest = 84.0f;
constexpr int kBranchSides = 6;
constexpr float kPi = 3.14159265f;

// Deterministic numbers from the seed: a 32-bit linear congruential generator.
struct Random
{
    uint32_t state;
    float Next() // [0, 1)
    {
        state = state * 1664525u + 1013904223u;
        // Only the top 24 bits are used because a float holds them exactly. The largest result is
        // therefore just below 1; converting all 32 bits could round up to 1.
        return float(state >> 8) / float(1u << 24);
    }
};

// Turns a normal into an opaque grey. A surface facing away from the light keeps half brightness,
// 127 of 255, and one facing it rises towards 255. The clamp matters when the light's direction is
// longer than 1: the default's length is about 1.04, which would give 260 and spill into the
// neighbouring colour byte.
uint32_t Shade(const float normal[3])
{
    const SShared& s = Shared();
    const float lit = -(normal[0] * s.light[0] + normal[1] * s.light[1] + normal[2] * s.light[2]);
    const float value = std::clamp(0.5f + 0.5f * std::max(0.0f, lit), 0.0f, 1.0f);
    const uint32_t c = uint32_t(value * 255.0f);
    return 0xFF000000u | c << 16 | c << 8 | c;
}

// A tube (sides > 1) or a ribbon (sides 1) of 2 × levels bands; level L's strip covers the first 2 × (levels − L)
// bands, so every level is a prefix of level 0's strip.
void BuildBands(STreeModel::SIndexedData& out, int levels, int sides, float flip,
                const std::function<void(float across, float along, float position[3], float normal[3])>& place)
{
    out = {};
    if (levels <= 0)
        return;
    const int bands = 2 * levels;
    // There is one more ring than bands and one more vertex than sides. On a tube the last vertex
    // of a ring lies where the first does, but has its own texture coordinate of 1, so the texture
    // does not run backwards across the seam. On a ribbon the two vertices are its edges.
    for (int ring = 0; ring <= bands; ++ring)
        for (int s = 0; s <= sides; ++s)
        {
            float position[3], normal[3];
            const float across = float(s) / float(sides), along = float(ring) / float(bands);
            place(across, along, position, normal);
            out.coords.insert(out.coords.end(), position, position + 3);
            out.normals.insert(out.normals.end(), normal, normal + 3);
            out.colors.push_back(Shade(normal));
            out.tex0.insert(out.tex0.end(), {across, flip * along * 4.0f});
            out.tex1.insert(out.tex1.end(), {across, along});
        }
    // Strip indices are 16 bits wide, so (bands + 1) * (sides + 1) vertices must fit in 65536.
    const auto index = [&](int ring, int s) { return (unsigned short)(ring * (sides + 1) + s); };
    std::vector<size_t> lengthAfterBand;
    for (int band = 0; band < bands; ++band)
    {
        // Joins this band to the one before by repeating the last index and the first new one,
        // which makes triangles without area. Every band adds an even number of indices, so each
        // starts at an even place in the strip and its triangles keep the same winding.
        if (band > 0)
        {
            out.strip.push_back(out.strip.back());
            out.strip.push_back(index(band, 0));
        }
        for (int s = 0; s <= sides; ++s)
        {
            out.strip.push_back(index(band, s));
            out.strip.push_back(index(band + 1, s));
        }
        lengthAfterBand.push_back(out.strip.size());
    }
    // Each level drops two bands from the end. With 3 levels and 6 sides the first band takes 14
    // indices and later ones 16, so the lengths are 94, 62 and 30.
    for (int level = 0; level < levels; ++level)
        out.lengths.push_back((unsigned short)lengthAfterBand[size_t(2 * (levels - level) - 1)]);
    // Taken after the last push_back, since growing the vector can move its buffer.
    out.stripStart = out.strip.data();
}

// The box holds the lowest x, y and z, then the highest x, y and z.
void Extend(std::array<float, 6>& box, const float* p, float margin)
{
    for (int i = 0; i < 3; ++i)
    {
        box[size_t(i)] = std::min(box[size_t(i)], p[i] - margin);
        box[size_t(i) + 3] = std::max(box[size_t(i) + 3], p[i] + margin);
    }
}

void Material(std::array<float, 13>& m, float diffuse, float ambient)
{
    m = {diffuse, diffuse, diffuse, ambient, ambient, ambient, 0, 0, 0, 0, 0, 0, 5};
}

// The order counts: the box needs the branches, fronds and leaves, and the billboards need the
// finished box. The shared light and texture flip are read here, so their values stay fixed in the
// model until it is computed again.
void Generate(STreeModel& m)
{
    const STreeDescription& d = m.desc;
    const float h = d.trunkHeight * m.scale, r = d.trunkRadius * m.scale;
    const float flip = Shared().textureFlip ? -1.0f : 1.0f;
    BuildBands(m.branches, d.branchLevels, kBranchSides, flip,
               [&](float across, float along, float p[3], float n[3])
               {
                   // The radius shrinks evenly along the trunk to 0.3 r at the top.
                   const float angle = across * 2 * kPi, radius = r * (1.0f - 0.7f * along);
                   n[0] = std::cos(angle), n[1] = std::sin(angle), n[2] = 0;
                   p[0] = n[0] * radius, p[1] = n[1] * radius, p[2] = along * h;
               });
    // A frond: a ribbon hanging from the top of the trunk.
    BuildBands(m.fronds, d.frondLevels, 1, flip,
               [&](float across, float along, float p[3], float n[3])
               {
                   n[0] = 0, n[1] = -1, n[2] = 0;
                   // With h = 10 the ribbon starts at height 9 with x from -1.5 to 1.5 and ends at
                   // height 6 with x from 0.5 to 3.5.
                   p[0] = (across - 0.5f) * h * 0.3f + along * h * 0.2f, p[1] = 0, p[2] = h * (0.9f - 0.3f * along);
               });

    // The same two seeds give the same crown. Every leaf draws from this one sequence, so an added
    // or removed draw changes all the leaves after it.
    Random random{(d.seed ^ m.computeSeed) * 2654435761u + 1};
    const float size = d.leafSize * m.scale;
    m.leafCenters.clear(), m.leafColors.clear(), m.leafPhases.clear(), m.leafCounts.clear();
    for (int i = 0; i < d.leafCount; ++i)
    {
        // A crown: points in a sphere around three quarters of the height.
        float p[3];
        // Draws a point in the cube from -1 to 1 and tries again if it lies outside the unit
        // sphere. About half of the draws are kept, so the loop ends quickly, and the points are
        // spread evenly through the sphere.
        do
        {
            for (float& v : p)
                v = random.Next() * 2 - 1;
        } while (p[0] * p[0] + p[1] * p[1] + p[2] * p[2] > 1);
        const float crown = 0.35f * h;
        // With h = 10 the crown's radius is 3.5 around height 7.5, so leaf centres lie between
        // heights 4 and 11.
        m.leafCenters.insert(m.leafCenters.end(), {p[0] * crown, p[1] * crown, 0.75f * h + p[2] * crown});
        // The unscaled point serves as the normal. It is shorter than 1 inside the crown, so
        // leaves near the middle stay close to half brightness and the outer ones on the lit side
        // get brighter.
        m.leafColors.push_back(Shade(p));
        m.leafPhases.push_back(random.Next() * 2 * kPi);
    }
    // Each level halves the count but keeps at least one leaf: 100 leaves over 3 levels give 100,
    // 50 and 25, and 3 leaves over 3 levels give 3, 1 and 1. A tree without leaves gets no leaf
    // levels at all, which leaves its leaf geometry inactive.
    if (d.leafCount > 0)
        for (int level = 0; level < d.leafLevels; ++level)
            m.leafCounts.push_back((unsigned short)std::max(1, d.leafCount >> level));
    // All leaves share one set of texture coordinates. The pointers lead into this very model, so
    // they must be set anew for a copy.
    m.leafTexPointers.assign(size_t(d.leafCount), m.leafTexCoords.data());

    // Starts from the trunk's own extent, so the box has a size even when there are no levels to
    // generate. Leaf centres are then widened by half a card.
    m.box = {-r, -r, 0, r, r, h};
    for (size_t i = 0; i < m.branches.coords.size(); i += 3)
        Extend(m.box, &m.branches.coords[i], 0);
    for (size_t i = 0; i < m.fronds.coords.size(); i += 3)
        Extend(m.box, &m.fronds.coords[i], 0);
    for (size_t i = 0; i < m.leafCenters.size(); i += 3)
        Extend(m.box, &m.leafCenters[i], size / 2);

    // Two crossed billboards over the box.
    const float halfWidth = std::max(m.box[3] - m.box[0], m.box[4] - m.box[1]) / 2;
    const float bottom = m.box[2], top = m.box[5];
    // The corners run bottom left, bottom right, top right, top left, in step with
    // billboardTexCoords, whose second coordinate is 0 at the bottom and 1 at the top.
    m.billboardCoords[0] = {-halfWidth, 0, bottom, halfWidth, 0, bottom, halfWidth, 0, top, -halfWidth, 0, top};
    m.billboardCoords[1] = {0, -halfWidth, bottom, 0, halfWidth, bottom, 0, halfWidth, top, 0, -halfWidth, top};

    Material(m.branchMaterial, 1.0f, 0.5f);
    Material(m.frondMaterial, 1.0f, 0.5f);
    Material(m.leafMaterial, 1.0f, 0.6f);
    m.computed = true;
}

// The discrete level of a kind with `levels` levels at detail `lod` (1 full), and the fraction towards the next.
int DiscreteLevel(int levels, float lod, float* fraction = nullptr)
{
    // No levels means nothing to draw. The fraction is left untouched here, so callers must
    // initialise it.
    if (levels <= 0)
        return -1;
    // Spreads the detail range over the levels: with 4 levels, a lod of 0.5 gives position 1.5,
    // hence level 1 and fraction 0.5. A lod of 1 gives level 0 and a lod of 0 gives level 3, both
    // with fraction 0.
    const float position = std::clamp(1.0f - lod, 0.0f, 1.0f) * float(levels - 1);
    const int level = std::min(levels - 1, int(position));
    if (fraction)
        *fraction = position - float(level);
    return level;
}

} // namespace

void SetTreeFileSource(ITreeFileSource* source)
{
    Shared().source = source;
}

} // namespace platform::tree

CSpeedTreeRT::CSpeedTreeRT() : m_scratch(std::make_unique<platform::tree::SInstanceScratch>())
{
}
CSpeedTreeRT::~CSpeedTreeRT() = default;

void CSpeedTreeRT::SetNumWindMatrices(int count)
{
    platform::tree::Shared().windMatrices = std::clamp(count, 1, 16);
}

// Only light 0 is kept. Colours are computed with the vertices, so a new light shows only in trees
// computed after this call.
void CSpeedTreeRT::SetLightAttributes(unsigned int light, const float attributes[16])
{
    if (light == 0 && attributes)
        std::copy(attributes, attributes + 16, platform::tree::Shared().light);
}

void CSpeedTreeRT::SetLightState(unsigned int light, bool on)
{
    if (light == 0)
        platform::tree::Shared().lightOn = on;
}

void CSpeedTreeRT::SetCamera(const float position[3], const float direction[3])
{
    std::copy(position, position + 3, platform::tree::Shared().cameraPosition);
    platform::tree::SShared& shared = platform::tree::Shared();
    std::copy(direction, direction + 3, shared.cameraDirection);
    // The view direction turned a quarter about the vertical axis: (0, 1, 0) gives (1, -0), the
    // same bits as the default. Its z is left out, so leaf cards turn with the camera but do not
    // tilt with it.
    float right[2] = {shared.cameraDirection[1], -shared.cameraDirection[0]};
    const float length = std::sqrt(right[0] * right[0] + right[1] * right[1]);
    // Looking straight up or down leaves no horizontal part to normalise, so the x axis is used
    // instead of dividing by nearly zero.
    if (length < 1e-6f)
        right[0] = 1, right[1] = 0;
    else
        right[0] /= length, right[1] /= length;
    shared.cameraRight[0] = right[0], shared.cameraRight[1] = right[1];
}

void CSpeedTreeRT::SetTime(float seconds)
{
    // The time goes into a sine for the leaf corners, where an infinity or NaN would spoil every
    // coordinate.
    platform::tree::Shared().time = std::isfinite(seconds) ? seconds : 0.0f;
}

float CSpeedTreeRT::GetTime()
{
    return platform::tree::Shared().time;
}

void CSpeedTreeRT::SetTextureFlip(bool flip)
{
    platform::tree::Shared().textureFlip = flip;
}

void CSpeedTreeRT::SetDropToBillboard(bool drop)
{
    platform::tree::Shared().dropToBillboard = drop;
}

const char* CSpeedTreeRT::GetCurrentError()
{
    // The pointer holds until the next error is set. Success does not clear the text, so it means
    // something only after a call has failed.
    return platform::tree::Shared().error.c_str();
}

bool CSpeedTreeRT::LoadTree(const uint8_t* data, unsigned int size)
{
    // A null pointer with size 0 passes, as an empty text for the parser to judge.
    if (!data && size != 0)
    {
        platform::tree::SetTreeError("no data");
        return false;
    }
    auto model = std::make_shared<platform::tree::STreeModel>();
    std::string error;
    if (!ParseTree(std::string_view(reinterpret_cast<const char*>(data), size), model->desc, error))
    {
        platform::tree::SetTreeError(error);
        return false;
    }
    // Replaced only after a successful parse, so a failed load keeps the former tree. Instances
    // made earlier hold on to their old model, and the new one has no geometry before Compute.
    m_model = std::move(model);
    return true;
}

bool CSpeedTreeRT::LoadTree(const char* fileName)
{
    platform::tree::ITreeFileSource* source = platform::tree::Shared().source;
    if (!fileName || !source)
    {
        platform::tree::SetTreeError(fileName ? "no file source to read trees by name" : "no file name");
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!source->ReadTreeFile(fileName, bytes))
    {
        platform::tree::SetTreeError(std::string("cannot read ") + fileName);
        return false;
    }
    // The length is capped before it is narrowed, since a huge size could wrap round to a small
    // one. The cap is one byte over the limit, so a file that is too long still arrives as too
    // long.
    return LoadTree(bytes.data(), unsigned(std::min<size_t>(bytes.size(), platform::tree::kMaxTreeFileBytes + 1)));
}

void CSpeedTreeRT::SetBranchLightingMethod(ELightingMethod method)
{
    if (m_model)
        m_model->lighting[0] = method;
}
void CSpeedTreeRT::SetLeafLightingMethod(ELightingMethod method)
{
    if (m_model)
        m_model->lighting[1] = method;
}
void CSpeedTreeRT::SetFrondLightingMethod(ELightingMethod method)
{
    if (m_model)
        m_model->lighting[2] = method;
}
void CSpeedTreeRT::SetBranchWindMethod(EWindMethod method)
{
    if (m_model)
        m_model->wind[0] = method;
}
void CSpeedTreeRT::SetLeafWindMethod(EWindMethod method)
{
    if (m_model)
        m_model->wind[1] = method;
}
void CSpeedTreeRT::SetFrondWindMethod(EWindMethod method)
{
    if (m_model)
        m_model->wind[2] = method;
}
// The group count belongs to the model, so the change reaches every tree object sharing it, and a
// tree loaded later starts from the default again.
void CSpeedTreeRT::SetNumLeafRockingGroups(unsigned int groups)
{
    if (m_model)
    {
        // At least one group is needed because leaves are dealt out by the remainder of a division
        // by the group count.
        m_model->rockingGroups = std::clamp<unsigned>(groups, 1, platform::tree::kMaxLeaves);
        // The group count is not part of the cache key, so the old corners would otherwise still
        // be taken as a match.
        m_model->cornerCache.corners.reset();
    }
}
void CSpeedTreeRT::SetLeafRockingState(bool)
{
}
void CSpeedTreeRT::SetLocalMatrices(unsigned int, unsigned int)
{
}

bool CSpeedTreeRT::SetTreeSize(float size, float)
{
    // Written as a negated comparison so that NaN is refused too.
    if (!m_model || !(size > 0) || size > platform::tree::kMaxExtent)
        return false;
    // A trunk of 5 with a wanted size of 10 gives a scale of 2. Only the scale changes here; the
    // vertices and the box follow at the next Compute.
    m_model->scale = size / m_model->desc.trunkHeight;
    return true;
}

float CSpeedTreeRT::SetWindStrength(float strength, float, float)
{
    const float old = m_fWindStrength;
    // Kept per tree object, not in the model. A non-finite strength counts as calm.
    m_fWindStrength = std::isfinite(strength) ? std::clamp(strength, 0.0f, 1.0f) : 0.0f;
    return old;
}

bool CSpeedTreeRT::Compute(const float*, unsigned int seed, bool)
{
    if (!m_model)
    {
        platform::tree::SetTreeError("no tree loaded");
        return false;
    }
    // A fresh model: instances made before keep theirs.
    auto model = std::make_shared<platform::tree::STreeModel>(*m_model);
    model->computeSeed = seed;
    // The cached corners were made with the old leaf phases, which the key does not cover.
    model->cornerCache = {};
    // The copy's stripStart and leafTexPointers still lead into the old model until Generate sets
    // them again, so it must run before the copy is used.
    platform::tree::Generate(*model);
    m_model = std::move(model);
    return true;
}

// Gives all zeros when no tree is loaded or the loaded one is not computed yet.
void CSpeedTreeRT::GetBoundingBox(float box[6]) const
{
    for (size_t i = 0; i < 6; ++i)
        box[i] = m_model ? m_model->box[i] : 0.0f;
}

const float* CSpeedTreeRT::GetBranchMaterial() const
{
    static const std::array<float, 13> none{};
    return m_model ? m_model->branchMaterial.data() : none.data();
}
const float* CSpeedTreeRT::GetFrondMaterial() const
{
    return m_model ? m_model->frondMaterial.data() : GetBranchMaterial();
}
const float* CSpeedTreeRT::GetLeafMaterial() const
{
    return m_model ? m_model->leafMaterial.data() : GetBranchMaterial();
}

void CSpeedTreeRT::SetLodLimits(float nearDistance, float farDistance)
{
    // A level computed from the old limits keeps them.
    m_fLod = CurrentLod();
    // The level just stored counts from now on, until ComputeLodLevel takes a new distance to
    // measure against the new limits.
    m_bLodPending = false;
    m_nearLod = nearDistance;
    m_farLod = farDistance;
}

void CSpeedTreeRT::GetTextures(STextures& textures) const
{
    textures = {};
    if (!m_model)
        return;
    // An absent texture becomes a null pointer. The others point into the model's strings, and a
    // LoadTree or Compute on this object may release that model.
    const auto name = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
    textures.m_pBranchTextureFilename = name(m_model->desc.branchTexture);
    textures.m_pCompositeFilename = name(m_model->desc.compositeTexture);
    textures.m_pSelfShadowFilename = name(m_model->desc.shadowTexture);
}

int CSpeedTreeRT::GetNumBranchLodLevels() const
{
    return m_model && m_model->computed ? int(m_model->branches.lengths.size()) : 0;
}
int CSpeedTreeRT::GetNumFrondLodLevels() const
{
    return m_model && m_model->computed ? int(m_model->fronds.lengths.size()) : 0;
}
int CSpeedTreeRT::GetNumLeafLodLevels() const
{
    return m_model && m_model->computed ? int(m_model->leafCounts.size()) : 0;
}

namespace
{

// Everything handed out is the model's, which every tree object of it holds.
void FillIndexed(CSpeedTreeRT::SGeometry::SIndexed& out, const platform::tree::STreeModel::SIndexedData& data,
                 int level)
{
    // Every member set in place: this runs per tree and draw.
    const bool hasLevel = level >= 0 && size_t(level) < data.lengths.size();
    out.m_nDiscreteLodLevel = level;
    out.m_usNumStrips = hasLevel ? 1 : 0;
    out.m_pStripLengths = hasLevel ? &data.lengths[size_t(level)] : nullptr;
    // The caller gets a list of strips with one entry, so it needs the address of a pointer;
    // stripStart is there to provide it. Without a valid level the strip count is 0, while the
    // vertex arrays are still set.
    out.m_pStrips = hasLevel ? &data.stripStart : nullptr;
    out.m_usVertexCount = (unsigned short)(data.coords.size() / 3);
    out.m_pColors = data.colors.data();
    out.m_pNormals = data.normals.data();
    out.m_pCoords = data.coords.data();
    out.m_pTexCoords0 = data.tex0.data();
    out.m_pTexCoords1 = data.tex1.data();
    out.m_fAlphaTestValue = hasLevel ? platform::tree::kAlphaTest : 0.0f;
}

// The corners of all rocking groups for these inputs, computed only when they differ from the last call's. Leaf i
// of any level takes group i mod min(groups, leaves of level 0), which is i mod min(groups, leaves of its level).
const std::shared_ptr<const platform::tree::STreeModel::SCorners>&
CachedCorners(platform::tree::STreeModel& m, const float right[3], float half, float strength, float time)
{
    platform::tree::STreeModel::SCornerCache& cache = m.cornerCache;
    const std::array<float, 5> key{time, right[0], right[1], half, strength};
    // Bitwise: a NaN input computes every time, and -0 is not +0.
    if (cache.corners && std::memcmp(key.data(), cache.key.data(), sizeof(key)) == 0)
        return cache.corners;
    auto computed = std::make_shared<platform::tree::STreeModel::SCorners>();
    // Never more groups than leaves, so no corners are computed that no leaf would use.
    const size_t leaves = m.leafPhases.size(), groups = std::min<size_t>(m.rockingGroups, leaves);
    computed->corners.resize(groups * 16);
    const float signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (size_t g = 0; g < groups; ++g)
    {
        // The phase sets the groups apart in time, and strength is the largest angle in radians.
        const float angle = strength * std::sin(time * 2.0f + m.leafPhases[g]);
        const float c = std::cos(angle), sn = std::sin(angle);
        // The card's right and up axes, turned by the rocking angle within the card's plane.
        const float rx = right[0] * c * half, ry = right[1] * c * half, rz = sn * half;
        const float ux = -right[0] * sn * half, uy = -right[1] * sn * half, uz = c * half;
        float* corner = &computed->corners[g * 16];
        for (int k = 0; k < 4; ++k)
        {
            // These are offsets from the leaf's centre. With right = (1, 0), half = 1 and no
            // rocking they are (1, 0, 1), (-1, 0, 1), (-1, 0, -1) and (1, 0, -1).
            corner[k * 4 + 0] = signs[k][0] * rx + signs[k][1] * ux;
            corner[k * 4 + 1] = signs[k][0] * ry + signs[k][1] * uy;
            corner[k * 4 + 2] = signs[k][0] * rz + signs[k][1] * uz;
            corner[k * 4 + 3] = 0;
        }
    }
    computed->leafPointers.resize(leaves);
    // The corners vector has its final size by now, so the addresses stay good. With 5 leaves and
    // 2 groups, leaves 0, 2 and 4 point at float 0, and leaves 1 and 3 at float 16.
    for (size_t i = 0; i < leaves; ++i)
        computed->leafPointers[i] = &computed->corners[(i % groups) * 16];
    cache.key = key;
    cache.corners = std::move(computed);
    // A reference to the cache's own slot, which the next miss overwrites. A caller that keeps the
    // corners must copy the shared pointer.
    return cache.corners;
}

} // namespace

// Only the kinds asked for are written; the others keep what the caller had in them. Without a
// computed tree everything is cleared.
void CSpeedTreeRT::GetGeometry(SGeometry& geometry, unsigned int kinds, int branchLevel, int frondLevel, int leafLevel)
{
    if (!m_model || !m_model->computed)
    {
        geometry = {};
        return;
    }
    const platform::tree::STreeModel& m = *m_model;
    const platform::tree::SShared& shared = platform::tree::Shared();
    const float lod = CurrentLod();
    // Dropped to billboards: no other geometry at the current level.
    const bool billboard = shared.dropToBillboard && lod < 0.25f;
    if (kinds & SpeedTree_BranchGeometry)
    {
        // A level of 0 or more from the caller wins even when the tree has dropped to billboards;
        // a negative one asks for the current level.
        const int level = branchLevel >= 0 ? branchLevel
                          : billboard      ? -1
                                           : platform::tree::DiscreteLevel(int(m.branches.lengths.size()), lod);
        FillIndexed(geometry.m_sBranches, m.branches, level);
    }
    if (kinds & SpeedTree_FrondGeometry)
    {
        const int level = frondLevel >= 0 ? frondLevel
                          : billboard     ? -1
                                          : platform::tree::DiscreteLevel(int(m.fronds.lengths.size()), lod);
        FillIndexed(geometry.m_sFronds, m.fronds, level);
    }
    if (kinds & SpeedTree_LeafGeometry)
    {
        const int levels = int(m.leafCounts.size());
        // The second set stays at -1, and thus inactive, unless the detail value falls between two
        // levels. With 3 levels and a lod of 0.75 the position is 0.5, so levels 0 and 1 are both
        // filled.
        int setLevel[2] = {-1, -1};
        if (leafLevel >= 0)
            setLevel[0] = leafLevel;
        else if (!billboard)
        {
            float fraction = 0;
            setLevel[0] = platform::tree::DiscreteLevel(levels, lod, &fraction);
            // Between two levels both are shown.
            if (setLevel[0] >= 0 && fraction > 0 && setLevel[0] + 1 < levels)
                setLevel[1] = setLevel[0] + 1;
        }
        // Camera-facing corners, rocked per group of leaves by time and wind.
        const float right[3] = {shared.cameraRight[0], shared.cameraRight[1], 0};
        const float half = m.desc.leafSize * m.scale / 2;
        SGeometry::SLeaf* sets[2] = {&geometry.m_sLeaves0, &geometry.m_sLeaves1};
        for (int s = 0; s < 2; ++s)
        {
            SGeometry::SLeaf& out = *sets[s];
            out = {};
            out.m_nDiscreteLodLevel = setLevel[s];
            if (setLevel[s] < 0 || setLevel[s] >= levels)
                continue;
            const unsigned short count = m.leafCounts[size_t(setLevel[s])];
            // One set of corners per rocking group, not per leaf: the leaves of a group share it.
            const auto& corners = CachedCorners(*m_model, right, half, 0.05f + 0.25f * m_fWindStrength, shared.time);
            // Trees of one model can differ in wind strength, and each difference replaces the
            // cache, so this object takes its own share before handing out pointers. When both
            // leaf sets are filled, the second call has the same inputs and finds the same
            // corners.
            if (m_scratch->corners != corners)
                m_scratch->corners = corners;
            out.m_bIsActive = true;
            out.m_fAlphaTestValue = platform::tree::kAlphaTest;
            out.m_usLeafCount = count;
            out.m_pCenterCoords = m.leafCenters.data();
            out.m_pLeafMapCoords = m_scratch->corners->leafPointers.data();
            out.m_pLeafMapTexCoords = m.leafTexPointers.data();
            out.m_pColors = m.leafColors.data();
        }
    }
    if (kinds & SpeedTree_BillboardGeometry)
    {
        SGeometry::SBillboard* boards[2] = {&geometry.m_sBillboard0, &geometry.m_sBillboard1};
        for (size_t b = 0; b < 2; ++b)
        {
            *boards[b] = {};
            // The coordinates are handed out either way; only this flag and the alpha value tell
            // whether the billboards are to be drawn.
            boards[b]->m_bIsActive = billboard;
            boards[b]->m_fAlphaTestValue = billboard ? platform::tree::kAlphaTest : 0.0f;
            boards[b]->m_pCoords = m.billboardCoords[b].data();
            boards[b]->m_pTexCoords = m.billboardTexCoords.data();
        }
    }
}

// Cheap, because the generated data is shared and not copied. Nothing here keeps the new object,
// so the caller owns it. It does not take over the position, which has to be set on it.
CSpeedTreeRT* CSpeedTreeRT::MakeInstance()
{
    if (!m_model || !m_model->computed)
    {
        platform::tree::SetTreeError("the tree is not computed");
        return nullptr;
    }
    auto* instance = new CSpeedTreeRT();
    instance->m_model = m_model;
    // A distance still waiting to be turned into a level is resolved now, since the pending state
    // is not copied.
    instance->m_fLod = CurrentLod();
    instance->m_fWindStrength = m_fWindStrength;
    instance->m_nearLod = m_nearLod;
    instance->m_farLod = m_farLod;
    return instance;
}

void CSpeedTreeRT::SetTreePosition(float x, float y, float z)
{
    m_position[0] = x, m_position[1] = y, m_position[2] = z;
}

const float* CSpeedTreeRT::GetTreePosition() const
{
    return m_position;
}

// Stores only the squared distance and leaves the root and division to CurrentLod, when a level is
// really needed. The camera is read here, so moving it later changes nothing until the next call.
void CSpeedTreeRT::ComputeLodLevel()
{
    const float* eye = platform::tree::Shared().cameraPosition;
    const float dx = eye[0] - m_position[0], dy = eye[1] - m_position[1], dz = eye[2] - m_position[2];
    m_fLodDistance2 = dx * dx + dy * dy + dz * dz;
    m_bLodPending = true;
}

float CSpeedTreeRT::CurrentLod() const
{
    if (!m_bLodPending)
        return m_fLod;
    const float distance = std::sqrt(m_fLodDistance2);
    // Equal or reversed limits leave no range to divide by, so the detail switches from full to
    // none at the near limit.
    if (!(m_farLod > m_nearLod))
        return distance <= m_nearLod ? 1.0f : 0.0f;
    // With limits 10 and 110, a distance of 60 gives 0.5. Nearer than 10 stays at 1 and farther
    // than 110 at 0.
    return std::clamp(1.0f - (distance - m_nearLod) / (m_farLod - m_nearLod), 0.0f, 1.0f);
}

float CSpeedTreeRT::GetLodLevel() const
{
    return CurrentLod();
}

void CSpeedTreeRT::SetLodLevel(float level)
{
    m_fLod = std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 1.0f;
    // Without this a distance taken earlier would override the level just set.
    m_bLodPending = false;
}

unsigned int CSpeedTreeRT::GetCollisionObjectCount() const
{
    return m_model ? unsigned(m_model->desc.collision.size()) : 0;
}

void CSpeedTreeRT::GetCollisionObject(unsigned int index, ECollisionObjectType& type, float position[3],
                                      float dimensions[3]) const
{
    // A bad index still fills all the outputs, with a sphere of size zero at the origin.
    if (!m_model || index >= m_model->desc.collision.size())
    {
        type = CO_SPHERE;
        std::fill(position, position + 3, 0.0f);
        std::fill(dimensions, dimensions + 3, 0.0f);
        return;
    }
    const platform::tree::SCollisionDesc& c = m_model->desc.collision[index];
    type = ECollisionObjectType(int(c.shape));
    for (size_t i = 0; i < 3; ++i)
    {
        // Scaled like the tree but still relative to it; the tree's position is not added.
        position[i] = c.position[i] * m_model->scale;
        dimensions[i] = c.dimensions[i] * m_model->scale;
    }
}
