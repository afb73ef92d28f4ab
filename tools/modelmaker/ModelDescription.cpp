/*
 * Turns a line-based text description of skeletons, materials, meshes, models and animations into
 * an SModelFile, and that into the bytes of a model file. The parser walks the text once and hands
 * lines inside a group to the handler for its kind, which fills the last record of the matching
 * list. Names that refer to other groups are queued and turned into indices after the last line,
 * so groups may come in any order. The first error ends the parse and is kept with its line
 * number. Building goes on to bone boxes, writing and a trial read by the Granny runtime, which
 * must accept the bytes.
 */
#include "tools/modelmaker/ModelDescription.h"

#include "foundation/base/Utils.h"
#include "foundation/file/MemoryTextFileLoader.h"
#include "platform/d3d/D3DX8Math.h"
#include "platform/granny/Granny.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

namespace modelmaker
{
namespace
{
// A name used before its group may be defined: resolved at the end, reported with the line that used it.
enum class EPending
{
    MapMaterial,  // materials[owner].maps[item]
    MeshMaterial, // meshes[owner].materials[item]
    Skeleton,     // models[owner].skeleton
    Mesh,         // models[owner].meshes[item]
};

// The target is kept as positions, not as a pointer, because the vectors in SModelFile may move
// their elements when later groups are added.
struct SPendingName
{
    EPending kind;
    std::string name;
    int line = 0;
    size_t owner = 0;
    // Position in the owner's own list; a Skeleton entry has no list, so it passes 0 and Resolve
    // does not read it.
    size_t item = 0;
};

// One object serves one Parse call, since the tables and the pending list are not cleared at its
// start. A handler that fails has set the message already, and its false is passed straight up;
// the records read so far stay in the file.
class CParser
{
public:
    CParser(SModelFile& file) : m_file(file) {}

    bool Parse(std::string_view text);
    const std::string& Error() const { return m_error; }

private:
    // Returns false so that a caller can report and leave in one statement. A later call would
    // replace the message, so a failure that has been reported must not be reported again further
    // up.
    bool Fail(int line, const std::string& reason)
    {
        m_error = "line " + std::to_string(line) + ": " + reason;
        return false;
    }
    bool Float(const std::string& token, float* pf);
    bool Floats(const CTokenVector& tokens, size_t first, float* pOut, size_t count);
    bool Count(const CTokenVector& tokens, size_t minimum, size_t maximum);
    // A name that later lines refer to: unique within its kind.
    bool Name(const CTokenVector& tokens, std::string* pName, std::map<std::string, uint32_t>& table, size_t index,
              const char* kind);

    bool SkeletonKey(const std::string& key, const CTokenVector& tokens);
    bool MaterialKey(const std::string& key, const CTokenVector& tokens);
    bool MeshKey(const std::string& key, const CTokenVector& tokens);
    bool ModelKey(const std::string& key, const CTokenVector& tokens);
    bool AnimationKey(const std::string& key, const CTokenVector& tokens);
    bool EndGroup();
    bool Resolve();

    uint8_t MeshBone(const std::string& name);
    bool AddTriangle(uint32_t a, uint32_t b, uint32_t c);
    bool AddBox(const CTokenVector& tokens);
    STrack& Track(const std::string& bone);

    SModelFile& m_file;
    std::string m_error;
    int m_line = 0;
    // Lower-case kind of the open group, empty between groups. Parse chooses the handler by it and
    // EndGroup clears it.
    std::string m_group;
    // Line of the 'Group' keyword, for errors that show up only when the group or the text ends.
    int m_groupLine = 0;
    std::optional<uint32_t> m_currentMaterial; // binding index in the current mesh
    // Runs parallel to m_file.meshes, and each inner list to that mesh's materials: the names are
    // needed to find a repeated binding, as the indices are not known until Resolve.
    std::vector<std::vector<std::string>> m_meshMaterialNames;
    std::vector<SPendingName> m_pending;
    // Name to position in the matching vector of m_file. Names keep their case, so 'Body' and
    // 'body' are two entries.
    std::map<std::string, uint32_t> m_skeletons, m_materials, m_meshes;
    // This list and the next run parallel to m_file.models; EndGroup adds one entry to both when a
    // Model closes.
    std::vector<int> m_modelLines;
    // Needed because skeleton 0 is a valid index, so the index alone cannot show that a Model
    // named no skeleton.
    std::vector<bool> m_modelHasSkeleton;
};

// Takes the token only if all of it is one finite number, and leaves *pf alone on failure.
bool CParser::Float(const std::string& token, float* pf)
{
    char* pEnd = nullptr;
    // strtof sets errno on a range error but does not clear it, so an old ERANGE would otherwise
    // reject a good number.
    errno = 0;
    const float f = std::strtof(token.c_str(), &pEnd);
    // The end pointer catches trailing text such as '1.5x'. strtof also accepts 'inf' and 'nan',
    // which isfinite turns away.
    if (token.empty() || *pEnd != '\0' || errno == ERANGE || !std::isfinite(f))
        return Fail(m_line, "'" + token + "' is not a number");
    *pf = f;
    return true;
}

// Does not check the length of the line: the caller must have made sure that first + count tokens
// exist. Values before a bad one have been written by then.
bool CParser::Floats(const CTokenVector& tokens, size_t first, float* pOut, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (!Float(tokens[first + i], &pOut[i]))
            return false;
    return true;
}

// The limits count the key itself, while the message counts values only: Count(tokens, 6, 10) on a
// line of four tokens says 'takes 5 to 9 values, not 3'. A maximum of size_t(-1) stands for no
// upper limit.
bool CParser::Count(const CTokenVector& tokens, size_t minimum, size_t maximum)
{
    if (tokens.size() >= minimum && tokens.size() <= maximum)
        return true;
    std::string expected = std::to_string(minimum - 1);
    if (maximum != minimum)
        expected += maximum == size_t(-1) ? " or more" : " to " + std::to_string(maximum - 1);
    return Fail(m_line, "'" + tokens[0] + "' takes " + expected + " values, not " + std::to_string(tokens.size() - 1));
}

// The index is the position of the record now being filled, which is the last one, so callers pass
// size() - 1.
bool CParser::Name(const CTokenVector& tokens, std::string* pName, std::map<std::string, uint32_t>& table, size_t index,
                   const char* kind)
{
    if (!Count(tokens, 2, 2))
        return false;
    *pName = tokens[1];
    // try_emplace leaves an existing entry as it is and reports that nothing was added, so one
    // call does both the lookup and the insert.
    if (!table.try_emplace(*pName, uint32_t(index)).second)
        return Fail(m_line, std::string("a ") + kind + " named '" + *pName + "' exists already");
    return true;
}

bool CParser::SkeletonKey(const std::string& key, const CTokenVector& tokens)
{
    SSkeleton& skeleton = m_file.skeletons.back();
    if (key == "name")
        return Name(tokens, &skeleton.name, m_skeletons, m_file.skeletons.size() - 1, "skeleton");
    // Count lets 6 to 10 tokens through, but 7 to 9 would be a partial orientation. The empty
    // m_error tells the two failures apart: with 4 tokens Count has reported already, with 8 it
    // has not and the message is set here.
    if (key == "bone")
    {
        // Bone name parent|- x y z [qx qy qz qw]
        if (!Count(tokens, 6, 10) || (tokens.size() != 6 && tokens.size() != 10))
            return m_error.empty() ? Fail(m_line, "'Bone' takes a name, a parent, a position and maybe an orientation")
                                   : false;
        SBone bone;
        bone.name = tokens[1];
        for (const SBone& other : skeleton.bones)
            if (other.name == bone.name)
                return Fail(m_line, "bone '" + bone.name + "' listed twice");
        if (tokens[2] != "-")
        {
            bone.parent = -1;
            // The new bone is not in the list yet, so it cannot be its own parent, and a parent's
            // index is smaller than its child's. Names are unique within the skeleton, so at most
            // one matches.
            for (size_t b = 0; b < skeleton.bones.size(); ++b)
                if (skeleton.bones[b].name == tokens[2])
                    bone.parent = int32_t(b);
            if (bone.parent < 0)
                return Fail(m_line, "parent '" + tokens[2] + "' is not a bone listed before");
        }
        if (!Floats(tokens, 3, bone.position, 3))
            return false;
        // With six tokens the orientation keeps its default of 0, 0, 0, 1, which is no rotation.
        if (tokens.size() == 10 && !Floats(tokens, 6, bone.orientation, 4))
            return false;
        skeleton.bones.push_back(bone);
        return true;
    }
    return Fail(m_line, "unknown key '" + tokens[0] + "' in a Skeleton");
}

bool CParser::MaterialKey(const std::string& key, const CTokenVector& tokens)
{
    SMaterial& material = m_file.materials.back();
    if (key == "name")
        return Name(tokens, &material.name, m_materials, m_file.materials.size() - 1, "material");
    if (key == "texture")
    {
        if (!Count(tokens, 3, 3))
            return false;
        float fType;
        if (!Float(tokens[1], &fType))
            return false;
        // The range is tested before the cast to unsigned, as converting a negative float to an
        // unsigned type is undefined. '2.5' passes Float but fails the floor comparison.
        if (fType < 0.0f || fType > 255.0f || fType != std::floor(fType))
            return Fail(m_line, "texture type '" + tokens[1] + "' is not a whole number from 0 to 255");
        material.textures.push_back({uint32_t(fType), tokens[2]});
        return true;
    }
    if (key == "map")
    {
        if (!Count(tokens, 3, 3))
            return false;
        // Index 0 holds the place until Resolve writes the real one; the pending entry records the
        // position of this map in the list, so the push has to come first.
        material.maps.push_back({tokens[1], 0});
        m_pending.push_back(
            {EPending::MapMaterial, tokens[2], m_line, m_file.materials.size() - 1, material.maps.size() - 1});
        return true;
    }
    if (key == "integer" || key == "float")
    {
        if (!Count(tokens, 3, 3))
            return false;
        SExtendedMember member;
        member.name = tokens[1];
        member.integer = key == "integer";
        float f;
        if (!Float(tokens[2], &f))
            return false;
        if (member.integer)
        {
            // 2147483520 is 2^31 - 128, the largest float below 2^31. The next float up is 2^31
            // itself, which does not fit int32_t, and the cast below would be undefined.
            if (f != std::floor(f) || std::fabs(f) > 2147483520.0f)
                return Fail(m_line, "'" + tokens[2] + "' is not a 32-bit integer");
            member.intValue = int32_t(f);
        }
        // Set for integer members as well, so 'integer' decides which of the two values is meant.
        member.floatValue = f;
        material.extended.push_back(member);
        return true;
    }
    return Fail(m_line, "unknown key '" + tokens[0] + "' in a Material");
}

// Finds the mesh's binding for a bone or adds one, so bindings stand in order of first use. A new
// one has an empty box, which ComputeBoneBoxes fills later.
uint8_t CParser::MeshBone(const std::string& name)
{
    SMesh& mesh = m_file.meshes.back();
    for (size_t b = 0; b < mesh.bones.size(); ++b)
        if (mesh.bones[b].bone == name)
            return uint8_t(b);
    mesh.bones.push_back(SBoneBinding{name, {}, {}});
    return uint8_t(mesh.bones.size() - 1);
}

// The corners must be in the mesh already, so a description lists vertices before the triangles
// that use them. This also keeps the indices within uint16_t, as the vertex lines and boxes stop
// at 65536 vertices.
bool CParser::AddTriangle(uint32_t a, uint32_t b, uint32_t c)
{
    SMesh& mesh = m_file.meshes.back();
    if (!m_currentMaterial)
        return Fail(m_line, "triangles need a 'Material' line before them");
    for (uint32_t index : {a, b, c})
        if (index >= mesh.vertices.size())
            return Fail(m_line, "vertex " + std::to_string(index) + " is not listed before (the mesh has " +
                                    std::to_string(mesh.vertices.size()) + ")");
    const auto triangle = uint32_t(mesh.indices.size() / 3);
    // A group is a run of triangles with one material. Only the last group is compared, so the
    // materials A, B, A give three groups; joining the two runs of A would break the rule that a
    // group is one range from first to first + count.
    if (mesh.groups.empty() || mesh.groups.back().material != *m_currentMaterial)
        mesh.groups.push_back({*m_currentMaterial, triangle, 0});
    ++mesh.groups.back().count;
    mesh.indices.insert(mesh.indices.end(), {uint16_t(a), uint16_t(b), uint16_t(c)});
    return true;
}

bool CParser::AddBox(const CTokenVector& tokens)
{
    // Box bone minx miny minz maxx maxy maxz: six faces of four vertices, normals out, coordinates 0..1.
    if (!Count(tokens, 8, 8))
        return false;
    float lo[3], hi[3];
    if (!Floats(tokens, 2, lo, 3) || !Floats(tokens, 5, hi, 3))
        return false;
    SMesh& mesh = m_file.meshes.back();
    // Triangle indices are 16-bit, so 65535 is the last vertex number. The test is made once for
    // all 24 vertices: a mesh with 65512 still takes a box, one with 65513 does not.
    if (mesh.vertices.size() + 24 > 65536)
        return Fail(m_line, "the mesh would pass 65536 vertices");
    // One binding serves the whole box; the vertices keep the default weight of 1 on it.
    const uint8_t bone = MeshBone(tokens[1]);
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side)
        {
            // The cyclic order makes u cross v point along +axis: for axis 1 (y), u is 2 (z) and v
            // is 0 (x), and z cross x is y. The winding below depends on this.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const auto first = uint32_t(mesh.vertices.size());
            for (int corner = 0; corner < 4; ++corner)
            {
                SVertex vertex;
                // The low bit of the corner moves along u and the high bit along v, so corners 0
                // to 3 are (lo, lo), (hi, lo), (lo, hi) and (hi, hi).
                const int cu = corner & 1, cv = corner >> 1;
                vertex.position[axis] = side ? hi[axis] : lo[axis];
                vertex.position[u] = cu ? hi[u] : lo[u];
                vertex.position[v] = cv ? hi[v] : lo[v];
                vertex.normal[axis] = side ? 1.0f : -1.0f;
                vertex.uv0[0] = float(cu);
                vertex.uv0[1] = float(cv);
                vertex.bones[0] = bone;
                mesh.vertices.push_back(vertex);
            }
            // Counter-clockwise seen from outside.
            const bool flip = side == 0;
            // On the high side the triangles are 0 1 2 and 1 3 2, which face +axis. The low side
            // looks the other way, so the last two corners swap to 0 2 1 and 1 2 3. The order
            // holds for a box whose minimum lies below its maximum.
            if (!AddTriangle(first, flip ? first + 2 : first + 1, flip ? first + 1 : first + 2) ||
                !AddTriangle(first + 1, flip ? first + 2 : first + 3, flip ? first + 3 : first + 2))
                return false;
        }
    return true;
}

bool CParser::MeshKey(const std::string& key, const CTokenVector& tokens)
{
    SMesh& mesh = m_file.meshes.back();
    std::vector<std::string>& materialNames = m_meshMaterialNames.back();
    if (key == "name")
        return Name(tokens, &mesh.name, m_meshes, m_file.meshes.size() - 1, "mesh");
    if (key == "coordinates")
    {
        if (!Count(tokens, 2, 2))
            return false;
        if (tokens[1] != "1" && tokens[1] != "2")
            return Fail(m_line, "'Coordinates' is 1 or 2");
        mesh.secondCoordinates = tokens[1] == "2";
        return true;
    }
    if (key == "material")
    {
        if (!Count(tokens, 2, 2))
            return false;
        // A material named again gets its old binding back, so a mesh may switch between materials
        // without adding to its list.
        size_t binding = 0;
        while (binding < materialNames.size() && materialNames[binding] != tokens[1])
            ++binding;
        if (binding == materialNames.size())
        {
            materialNames.push_back(tokens[1]);
            // Grows in step with materialNames so that one binding number fits both; the 0 stands
            // until Resolve.
            mesh.materials.push_back(0);
            m_pending.push_back({EPending::MeshMaterial, tokens[1], m_line, m_file.meshes.size() - 1, binding});
        }
        // Stays in force for the triangles and boxes that follow, until the next Material line or
        // the next mesh.
        m_currentMaterial = uint32_t(binding);
        return true;
    }
    if (key == "box")
        return AddBox(tokens);
    if (key == "vertex")
    {
        // Vertex x y z nx ny nz u v [u1 v1] bone weight [bone weight ...]
        const size_t floats = mesh.secondCoordinates ? 10 : 8;
        // With one set of coordinates a line has 11, 13, 15 or 17 tokens, with two sets 13 to 19
        // in steps of two. The lower limit is tested first, since the unsigned subtraction after
        // it would wrap on a short line. The count follows the Coordinates value in force at this
        // line.
        if (tokens.size() < 1 + floats + 2 || (tokens.size() - 1 - floats) % 2 != 0 || tokens.size() > 1 + floats + 8)
            return Fail(m_line, "'Vertex' takes " + std::to_string(floats) +
                                    " numbers and one to four pairs of bone and weight");
        if (mesh.vertices.size() >= 65536)
            return Fail(m_line, "the mesh would pass 65536 vertices");
        SVertex vertex;
        float values[10];
        if (!Floats(tokens, 1, values, floats))
            return false;
        std::copy(values, values + 3, vertex.position);
        std::copy(values + 3, values + 6, vertex.normal);
        std::copy(values + 6, values + 8, vertex.uv0);
        if (mesh.secondCoordinates)
            std::copy(values + 8, values + 10, vertex.uv1);
        vertex.weights[0] = 0.0f;
        float total = 0.0f;
        for (size_t k = 0; 1 + floats + 2 * k < tokens.size(); ++k)
        {
            // With 8 floats the first pair is tokens 9 and 10, the second 11 and 12: a bone name,
            // then its weight.
            const size_t at = 1 + floats + 2 * k;
            if (!Float(tokens[at + 1], &vertex.weights[k]))
                return false;
            if (vertex.weights[k] < 0.0f)
                return Fail(m_line, "a weight is negative");
            // Binding numbers are stored in a uint8_t, so 255 is the last one and a 257th bone
            // would wrap to 0. Bones bound before may still be used when the list is full.
            if (mesh.bones.size() >= 256 && std::none_of(mesh.bones.begin(), mesh.bones.end(),
                                                         [&](const SBoneBinding& b) { return b.bone == tokens[at]; }))
                return Fail(m_line, "a mesh binds at most 256 bones");
            vertex.bones[k] = MeshBone(tokens[at]);
            total += vertex.weights[k];
        }
        // The weights are stored as given and not scaled to a sum of one; only a sum of zero is
        // refused.
        if (total <= 0.0f)
            return Fail(m_line, "the weights add up to nothing");
        mesh.vertices.push_back(vertex);
        return true;
    }
    if (key == "triangle")
    {
        if (!Count(tokens, 4, 4))
            return false;
        float v[3];
        if (!Floats(tokens, 1, v, 3))
            return false;
        // The numbers come through Float, so fractions and negatives have to be caught before the
        // casts. Whether the mesh has that vertex is left to AddTriangle.
        for (float f : v)
            if (f < 0.0f || f != std::floor(f) || f > 65535.0f)
                return Fail(m_line, "a vertex number is a whole number from 0 to 65535");
        return AddTriangle(uint32_t(v[0]), uint32_t(v[1]), uint32_t(v[2]));
    }
    return Fail(m_line, "unknown key '" + tokens[0] + "' in a Mesh");
}

// Model names go into no table, as no other group refers to a model by name; two models may share
// one.
bool CParser::ModelKey(const std::string& key, const CTokenVector& tokens)
{
    SModel& model = m_file.models.back();
    const size_t index = m_file.models.size() - 1;
    if (key == "name")
    {
        if (!Count(tokens, 2, 2))
            return false;
        model.name = tokens[1];
        return true;
    }
    if (key == "skeleton")
    {
        if (!Count(tokens, 2, 2))
            return false;
        // Entries are resolved in line order, so if a Model has two Skeleton lines the later one
        // holds.
        m_pending.push_back({EPending::Skeleton, tokens[1], m_line, index, 0});
        return true;
    }
    if (key == "mesh")
    {
        if (!Count(tokens, 2, 2))
            return false;
        model.meshes.push_back(0);
        m_pending.push_back({EPending::Mesh, tokens[1], m_line, index, model.meshes.size() - 1});
        return true;
    }
    return Fail(m_line, "unknown key '" + tokens[0] + "' in a Model");
}

// Finds the bone's track or adds one, so its keys may be spread over the group and mixed with
// those of other bones. The reference holds until another track is added.
STrack& CParser::Track(const std::string& bone)
{
    SAnimation& animation = m_file.animations.back();
    for (STrack& track : animation.tracks)
        if (track.bone == bone)
            return track;
    animation.tracks.push_back(STrack{bone, {}, {}});
    return animation.tracks.back();
}

bool CParser::AnimationKey(const std::string& key, const CTokenVector& tokens)
{
    SAnimation& animation = m_file.animations.back();
    if (key == "name")
    {
        if (!Count(tokens, 2, 2))
            return false;
        animation.name = tokens[1];
        return true;
    }
    if (key == "duration")
    {
        if (!Count(tokens, 2, 2) || !Float(tokens[1], &animation.duration))
            return false;
        if (animation.duration < 0.0f)
            return Fail(m_line, "the duration is negative");
        return true;
    }
    if (key == "accumulate")
    {
        if (!Count(tokens, 2, 2))
            return false;
        // Any value but 0 turns it on.
        animation.accumulate = tokens[1] != "0";
        return true;
    }
    if (key == "position" || key == "orientation" || key == "turn")
    {
        // Position bone t x y z | Orientation bone t x y z w | Turn bone t axisx axisy axisz degrees
        const size_t values = key == "position" ? 3 : 4;
        if (!Count(tokens, 3 + values, 3 + values))
            return false;
        float time, v[4];
        if (!Float(tokens[2], &time) || !Floats(tokens, 3, v, values))
            return false;
        STrack& track = Track(tokens[1]);
        if (key == "position")
        {
            // Equal times are allowed, only a step back is refused. Positions and orientations are
            // ordered separately, so a position at 0.5 may be followed by an orientation at 0.
            if (!track.positions.empty() && time < track.positions.back().time)
                return Fail(m_line, "key times of bone '" + tokens[1] + "' go back");
            track.positions.push_back({time, {v[0], v[1], v[2]}});
            return true;
        }
        if (!track.orientations.empty() && time < track.orientations.back().time)
            return Fail(m_line, "key times of bone '" + tokens[1] + "' go back");
        D3DXQUATERNION q(v[0], v[1], v[2], v[3]);
        // Orientation stores its four values as they are, while Turn replaces them: axis 0 0 2
        // with 90 degrees becomes the unit axis 0 0 1 and the quaternion 0, 0, 0.7071, 0.7071.
        if (key == "turn")
        {
            const D3DXVECTOR3 axis(v[0], v[1], v[2]);
            // A zero axis gives no direction to turn about and cannot be scaled to length one.
            if (D3DXVec3Length(&axis) == 0.0f)
                return Fail(m_line, "the axis has no length");
            D3DXVECTOR3 unit;
            D3DXVec3Normalize(&unit, &axis);
            D3DXQuaternionRotationAxis(&q, &unit, D3DXToRadian(v[3]));
        }
        track.orientations.push_back({time, {q.x, q.y, q.z, q.w}});
        return true;
    }
    return Fail(m_line, "unknown key '" + tokens[0] + "' in an Animation");
}

// Checks what can be known only when the group is complete. References to other groups wait for
// Resolve.
bool CParser::EndGroup()
{
    if (m_group == "skeleton" && m_file.skeletons.back().name.empty())
        return Fail(m_groupLine, "the Skeleton has no name");
    if (m_group == "material" && m_file.materials.back().name.empty())
        return Fail(m_groupLine, "the Material has no name");
    if (m_group == "mesh")
    {
        const SMesh& mesh = m_file.meshes.back();
        if (mesh.name.empty())
            return Fail(m_groupLine, "the Mesh has no name");
        // Vertex and Box lines are what bind bones, and both add vertices, so a mesh without
        // bindings has no vertices either.
        if (mesh.bones.empty())
            return Fail(m_groupLine, "mesh '" + mesh.name + "' has no vertex");
    }
    if (m_group == "model")
    {
        m_modelLines.push_back(m_groupLine);
        m_modelHasSkeleton.push_back(false);
    }
    m_group.clear();
    return true;
}

// Runs when all groups are closed, so the tables are complete and the per-model lists are as long
// as the list of models.
bool CParser::Resolve()
{
    for (const SPendingName& pending : m_pending)
    {
        const bool bSkeleton = pending.kind == EPending::Skeleton, bMesh = pending.kind == EPending::Mesh;
        // Map and mesh materials share one table; the kind decides only where the index is
        // written.
        const std::map<std::string, uint32_t>& table = bSkeleton ? m_skeletons : (bMesh ? m_meshes : m_materials);
        const auto it = table.find(pending.name);
        if (it == table.end())
            return Fail(pending.line, std::string("no ") + (bSkeleton ? "skeleton" : (bMesh ? "mesh" : "material")) +
                                          " named '" + pending.name + "'");
        switch (pending.kind)
        {
        case EPending::MapMaterial:
            m_file.materials[pending.owner].maps[pending.item].material = it->second;
            break;
        case EPending::MeshMaterial:
            m_file.meshes[pending.owner].materials[pending.item] = it->second;
            break;
        case EPending::Skeleton:
            m_file.models[pending.owner].skeleton = it->second;
            m_modelHasSkeleton[pending.owner] = true;
            break;
        case EPending::Mesh:
            m_file.models[pending.owner].meshes[pending.item] = it->second;
            break;
        }
    }
    // Has to follow the loop above, because it reads the skeleton and mesh indices just written
    // there.
    for (size_t m = 0; m < m_file.models.size(); ++m)
    {
        const SModel& model = m_file.models[m];
        if (!m_modelHasSkeleton[m])
            return Fail(m_modelLines[m], "the Model names no skeleton");
        const SSkeleton& skeleton = m_file.skeletons[model.skeleton];
        // Every bone a mesh binds must exist by name in the skeleton of each model that uses the
        // mesh. Meshes that no model uses are not checked here.
        for (uint32_t meshIndex : model.meshes)
            for (const SBoneBinding& binding : m_file.meshes[meshIndex].bones)
                if (std::none_of(skeleton.bones.begin(), skeleton.bones.end(),
                                 [&](const SBone& bone) { return bone.name == binding.bone; }))
                    return Fail(m_modelLines[m], "mesh '" + m_file.meshes[meshIndex].name + "' uses bone '" +
                                                     binding.bone + "' that skeleton '" + skeleton.name + "' lacks");
    }
    return true;
}

bool CParser::Parse(std::string_view text)
{
    CMemoryTextFileLoader lines;
    lines.Bind(text.size(), text.data());
    bool expectBrace = false;
    CTokenVector tokens;
    for (DWORD i = 0; i < lines.GetLineCount(); ++i)
    {
        m_line = int(i) + 1;
        const int result = lines.SplitLine2(i, &tokens);
        if (result == -2)
            return Fail(m_line, "a quote is not closed");
        // The empty test must come before tokens[0] is read. A comment mark counts only at the
        // start of the first token; further along the line it is an ordinary value.
        if (result != 0 || tokens.empty() || tokens[0].starts_with('#') || tokens[0].starts_with("//"))
            continue;
        // Only the key is lowered, so keywords may be written in any case while names and file
        // names in the other tokens stay as typed.
        std::string key = tokens[0];
        StringToLower(key);
        if (expectBrace)
        {
            // The brace needs a line of its own: 'Group Mesh {' has three tokens and is refused
            // below.
            if (key != "{")
                return Fail(m_line, "'{' expected after 'Group'");
            expectBrace = false;
            continue;
        }
        if (m_group.empty())
        {
            if (key == "scripttype")
                continue;
            if (key != "group" || tokens.size() != 2)
                return Fail(m_line, "'Group' and a kind (Skeleton, Material, Mesh, Model, Animation) expected");
            m_group = tokens[1];
            StringToLower(m_group);
            m_groupLine = m_line;
            if (m_group == "skeleton")
                m_file.skeletons.emplace_back();
            else if (m_group == "material")
                m_file.materials.emplace_back();
            else if (m_group == "mesh")
            {
                // The name list grows with the meshes, and the current material is dropped because
                // its number belongs to the previous mesh's bindings.
                m_file.meshes.emplace_back();
                m_meshMaterialNames.emplace_back();
                m_currentMaterial.reset();
            }
            else if (m_group == "model")
                m_file.models.emplace_back();
            else if (m_group == "animation")
                m_file.animations.emplace_back();
            else
                return Fail(m_line, "unknown group kind '" + tokens[1] + "'");
            expectBrace = true;
            continue;
        }
        if (key == "}")
        {
            if (!EndGroup())
                return false;
            continue;
        }
        // Unknown kinds were refused at the Group line, so animation is the one left for the last
        // branch.
        const bool ok = m_group == "skeleton"   ? SkeletonKey(key, tokens)
                        : m_group == "material" ? MaterialKey(key, tokens)
                        : m_group == "mesh"     ? MeshKey(key, tokens)
                        : m_group == "model"    ? ModelKey(key, tokens)
                                                : AnimationKey(key, tokens);
        if (!ok)
            return false;
    }
    // m_group is set from the Group line to the closing brace, so text that ends in between is
    // reported at the line that opened the group.
    if (expectBrace || !m_group.empty())
        return Fail(m_groupLine, "the group is not closed");
    return Resolve();
}

// Kept outside any object because the log callback receives the message and nothing that could
// lead back to the caller. BuildModelFile calls share it, so they must not overlap. Each message
// replaces the one before.
std::string s_strRuntimeError;
void KeepRuntimeError(const char* c_szMessage)
{
    s_strRuntimeError = c_szMessage;
}
} // namespace

// Empties *pFile first, so records from an earlier call do not mix in. On failure the file holds
// what was read up to the error; on success *pstrError is not touched.
bool ParseModelDescription(std::string_view text, SModelFile* pFile, std::string* pstrError)
{
    *pFile = {};
    CParser parser(*pFile);
    if (parser.Parse(text))
        return true;
    *pstrError = parser.Error();
    return false;
}

// An empty animation name keeps all animations. *pBytes is left alone if the text or the animation
// name fails, but holds the written bytes if the trial read fails.
bool BuildModelFile(std::string_view text, std::vector<uint8_t>* pBytes, std::string* pstrError,
                    std::string_view animation)
{
    SModelFile file;
    if (!ParseModelDescription(text, &file, pstrError))
        return false;
    if (!animation.empty())
    {
        // The comparison is exact, case included, and keeps every animation of that name, should
        // there be more than one.
        std::erase_if(file.animations,
                      [animation](const SAnimation& c_rAnimation) { return c_rAnimation.name != animation; });
        if (file.animations.empty())
        {
            *pstrError = "no animation named '" + std::string(animation) + "'";
            return false;
        }
    }
    // Must come after the parse, which leaves the boxes at zero, and before writing. It needs the
    // resolved model indices to find the skeleton of a mesh.
    ComputeBoneBoxes(file);
    *pBytes = WriteModelFile(file);

    // Cleared first so that a message from an earlier build is not reported for this one; the
    // callback is set just around the read.
    s_strRuntimeError.clear();
    GrannySetLogCallback(KeepRuntimeError);
    granny_file* pRead = GrannyReadEntireFileFromMemory(granny_int32(pBytes->size()), pBytes->data());
    GrannySetLogCallback(nullptr);
    if (!pRead)
    {
        *pstrError = s_strRuntimeError;
        return false;
    }
    // The read was a test only; the caller gets the bytes, not the loaded file.
    GrannyFreeFile(pRead);
    return true;
}
} // namespace modelmaker
