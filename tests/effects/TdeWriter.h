/*
 * Builds the bytes of an effect mesh file in memory, so that a test can feed a loader exact
 * contents without a stored sample. A test fills meshes with frames and passes them to Write,
 * which puts out a header, then each mesh's two names and its frames in order. Both layouts share
 * the header and the vertex data and differ in the signature, the flag byte and where the counts
 * stand. The lists are not checked against each other, so keeping them consistent is up to the
 * caller.
 */
#pragma once
// Writes effect mesh files (".tde") in either layout, field by field.
#include "platform/Types.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace testsupport
{
struct STdeFrame
{
    BYTE byFlag = 0;
    float fVisibility = 1.0f;
    std::vector<float> positions; // x, y, z per vertex
    // Three per triangle, each an index into the vertices, not into the floats of positions.
    std::vector<DWORD> vertexIndices;
    std::vector<std::pair<float, float>> texture; // u, v per texture vertex
    // Parallel to vertexIndices, one per triangle corner. Its length is not written, so it should
    // match that list.
    std::vector<DWORD> textureIndices;
};

struct STdeMesh
{
    std::string strName = "mesh";
    std::string strTexture = "fire.dds";
    std::vector<STdeFrame> frames;
};

class CTdeWriter
{
public:
    // bSecondLayout: counts per frame with a flag byte; else counts once per sub-mesh, from its first frame.
    std::vector<BYTE> Write(bool bSecondLayout, const std::vector<STdeMesh>& meshes)
    {
        // The buffer is a member, so clearing it lets one writer make several files.
        m_bytes.clear();
        // Both signatures have 10 characters; the eleventh byte is the closing zero.
        Text(bSecondLayout ? "TDEData002" : "EffectData", 11);
        Dword(DWORD(meshes.size()));
        // The header holds one frame count, taken from the first mesh, so each mesh needs that
        // many frames.
        Dword(meshes.empty() ? 0 : DWORD(meshes[0].frames.size()));
        for (const STdeMesh& mesh : meshes)
        {
            Text(mesh.strName, 32);
            Text(mesh.strTexture, 128);
            if (!bSecondLayout)
                Counts(mesh.frames.empty() ? STdeFrame() : mesh.frames[0]);
            for (const STdeFrame& frame : mesh.frames)
            {
                if (bSecondLayout)
                    m_bytes.push_back(frame.byFlag);
                Float(frame.fVisibility);
                if (bSecondLayout)
                    Counts(frame);
                for (float f : frame.positions)
                    Float(f);
                for (DWORD dw : frame.vertexIndices)
                    Dword(dw);
                for (auto [u, v] : frame.texture)
                    Float(u), Float(v);
                for (DWORD dw : frame.textureIndices)
                    Dword(dw);
            }
        }
        return m_bytes;
    }

private:
    void Text(const std::string& text, size_t uField)
    {
        std::string field = text;
        // Pads a short text with zeros and cuts a long one, which then has no closing zero.
        field.resize(uField, '\0');
        m_bytes.insert(m_bytes.end(), field.begin(), field.end());
    }
    void Dword(DWORD dw)
    {
        // Low byte first: 0x01020304 becomes 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(BYTE(dw >> (8 * i)));
    }
    void Float(float f)
    {
        DWORD dw;
        // Copies the bit pattern, so 1.0f is written as 0x3F800000.
        std::memcpy(&dw, &f, 4);
        Dword(dw);
    }
    void Counts(const STdeFrame& frame)
    {
        // Three floats make a vertex: 12 floats give 4.
        Dword(DWORD(frame.positions.size() / 3));
        Dword(DWORD(frame.vertexIndices.size()));
        Dword(DWORD(frame.texture.size()));
    }

    std::vector<BYTE> m_bytes;
};

// A quad of four corners drawn as two triangles (six indices), texture vertex 1 at (0.25, 0.75).
inline STdeFrame QuadFrame(float fVisibility = 1.0f)
{
    STdeFrame frame;
    frame.fVisibility = fVisibility;
    frame.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    frame.vertexIndices = {0, 1, 2, 0, 2, 3};
    frame.texture = {{0.0f, 0.0f}, {0.25f, 0.75f}};
    frame.textureIndices = {0, 1, 1, 0, 1, 0};
    return frame;
}
} // namespace testsupport
