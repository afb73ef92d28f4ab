// GLSL for a fixed-function key: transform (or the pre-transformed screen position), lighting, fog and texture
// coordinates in the vertex stage; the texture stage cascade, specular, fog and alpha test in the fragment stage.
#include "platform/d3d/D3D8Types.h"
#include "platform/d3d/gl/GLProgramKey.h"

#include <string>

namespace platform::d3d::gl
{
namespace
{
// Must match SUniformBlock member for member. Under std140 a mat4 takes 64 bytes and a vec4 takes
// 16, so blocks made of these alone have no padding and the C++ struct has the same offsets. The
// literal 8s stand for MAX_STAGES and MAX_LIGHTS and have to change with them. Both shaders
// include this same text, because linking demands identical declarations of a shared block.
const char* const c_block = R"(
struct Light { vec4 diffuse; vec4 specular; vec4 ambient; vec4 position; vec4 direction; vec4 attenuation; vec4 spot; };
layout(std140) uniform FF {
    mat4 worldView;
    mat4 worldViewProjection;
    mat4 normalMatrix;
    mat4 textureMatrix[8];
    vec4 viewport;
    vec4 materialDiffuse;
    vec4 materialAmbient;
    vec4 materialSpecular;
    vec4 materialEmissive;
    vec4 globalAmbient;
    vec4 misc;
    vec4 fogColor;
    vec4 textureFactor;
    vec4 misc2;
    Light lights[8];
} ff;
)";

std::string N(int i)
{
    return std::to_string(i);
}

// Returns GLSL text, not a number; d is itself an expression and is pasted in. Callers turn a fog
// kind into the mode by subtracting the first kind of its group and adding 1, so FOG_TABLE_LINEAR
// becomes 3 and takes the default branch. The result is not clamped here; both callers wrap it in
// clamp. With start 10, end 50 and d 20, linear fog gives 30 / 40 = 0.75, the share of the
// unfogged colour that remains.
std::string FogFactor(int mode, const std::string& d)
{
    // Linear: (end - d) / (end - start); exp: e^-(d density); exp2: e^-(d density)^2.
    switch (mode)
    {
    case 1:
        return "exp(-(" + d + ") * ff.misc.w)";
    case 2:
        return "exp(-((" + d + ") * ff.misc.w) * ((" + d + ") * ff.misc.w))";
    default:
        // The lower bound avoids a division by zero when start equals end: nearer distances then
        // give a huge value that clamps to 1, and farther ones clamp to 0.
        return "(ff.misc.z - (" + d + ")) / max(ff.misc.z - ff.misc.y, 1e-20)";
    }
}

// Sources 1 and 2 name vertex attributes that VertexShader declares only when key.diffuse or
// key.specular is set, so the key must not pick a source its vertices lack.
std::string MaterialColor(int source, const char* material)
{
    if (source == 1)
        return "a_diffuse";
    if (source == 2)
        return "a_specular";
    return std::string("ff.") + material;
}

std::string VertexShader(const SProgramKey& key)
{
    std::string s = "#version 330 core\n";
    s += c_block;
    // The attribute locations are fixed numbers: 0 position, 1 normal, 2 diffuse, 3 specular, 5
    // and up for texture sets. Whoever sets up the vertex arrays has to use the same ones.
    s += key.rhw ? "layout(location = 0) in vec4 a_position;\n" : "layout(location = 0) in vec3 a_position;\n";
    if (key.normal)
        s += "layout(location = 1) in vec3 a_normal;\n";
    if (key.diffuse)
        s += "layout(location = 2) in vec4 a_diffuse;\n";
    if (key.specular)
        s += "layout(location = 3) in vec4 a_specular;\n";
    // OpenGL fills attribute components that the vertex data lacks, so the declared width may
    // exceed the stored one. The coordinate code further down picks just the components that
    // texSize names.
    for (int i = 0; i < key.texSets; ++i)
        s += "layout(location = " + N(5 + i) + ") in vec" + (key.texSize[i] == 1 ? std::string("2") : "4") + " a_tex" +
             N(i) + ";\n";
    // The qualifier has to be the same on the fragment shader's inputs, which FragmentShader
    // ensures by testing the same key field. Only the two colours are flat; fog, depth and texture
    // coordinates stay interpolated.
    const char* flat = key.flat ? "flat " : "";
    s += std::string(flat) + "out vec4 v_diffuse;\n" + flat + "out vec4 v_specular;\n";
    s += "out float v_fog;\nout float v_eyeDepth;\n";
    for (int i = 0; i < key.stageCount; ++i)
        if (key.stages[i].hasTexture)
            s += "out vec4 v_tex" + N(i) + ";\n";

    // The one place where Direct3D's conventions become OpenGL's: rows are stored top first, so y turns over
    // (clockwise front faces stay front faces with OpenGL's counter-clockwise default); depth 0..1 becomes -1..1;
    // pixel centres sit on whole coordinates in Direct3D and half way in OpenGL, so everything moves half a pixel.
    // A pre-transformed vertex goes back to the clip-space point it was divided from, w = 1 / rhw: one behind the eye
    // (rhw below 0) stays behind it and is clipped away, where a w of 1 would put it in front and stretch its
    // triangles across the screen. A rhw of 0 stands for no point: w 1.
    s += R"(
vec4 D3DClipToGL(vec4 c) {
    return vec4(c.x + c.w / ff.viewport.z, -c.y + c.w / ff.viewport.w, 2.0 * c.z - c.w, c.w);
}
vec4 ScreenToGL(vec4 p) {
    float w = p.w != 0.0 ? 1.0 / p.w : 1.0;
    vec2 ndc = 2.0 * (p.xy + 0.5 - ff.viewport.xy) / ff.viewport.zw - 1.0;
    return vec4(ndc * w, (2.0 * p.z - 1.0) * w, w);
}
)";
    s += "void main() {\n";
    s += key.diffuse ? "    vec4 diffuse = a_diffuse;\n" : "    vec4 diffuse = vec4(1.0);\n";
    s += key.specular ? "    vec4 specular = a_specular;\n" : "    vec4 specular = vec4(0.0);\n";
    // Given values up front because generated texture coordinates may name both variables even
    // when the vertex is pre-transformed or has no normal.
    s += "    vec3 eyeNormal = vec3(0.0);\n    vec4 eye = vec4(0.0, 0.0, 0.0, 1.0);\n";
    if (key.rhw)
    {
        // Example with a 640 x 480 viewport at 0, 0: the point (319.5, 239.5, 0.5) with rhw 0.5
        // gives w = 2 and ndc 0, 0, so the position is (0, 0, 0, 2), the centre of the view.
        s += "    gl_Position = ScreenToGL(a_position);\n";
        s += "    v_eyeDepth = gl_Position.w;\n";
    }
    else
    {
        s += "    eye = ff.worldView * vec4(a_position, 1.0);\n";
        // The shift of c.w / width is 1 / width after the perspective divide. Clip space spans 2
        // across the width, so that is half a pixel.
        s += "    gl_Position = D3DClipToGL(ff.worldViewProjection * vec4(a_position, 1.0));\n";
        s += "    v_eyeDepth = gl_Position.w;\n";
        if (key.normal)
        {
            // The matrix is a mat4 in the block so that the C++ side needs no padded mat3 columns;
            // only its upper 3 x 3 part counts.
            s += "    eyeNormal = mat3(ff.normalMatrix) * a_normal;\n";
            // A zero normal is left alone, since normalising it would divide by zero. It simply
            // receives no diffuse or specular light.
            if (key.normalize)
                s += "    if (dot(eyeNormal, eyeNormal) > 0.0) eyeNormal = normalize(eyeNormal);\n";
        }
        // Lighting replaces the colours taken from the vertex above. It sits in the branch without
        // rhw, so pre-transformed vertices keep their own colours whatever key.lighting says.
        if (key.lighting)
        {
            s += "    vec4 mDiffuse = " + MaterialColor(key.diffuseSource, "materialDiffuse") + ";\n";
            s += "    vec4 mAmbient = " + MaterialColor(key.ambientSource, "materialAmbient") + ";\n";
            s += "    vec4 mSpecular = " + MaterialColor(key.specularSource, "materialSpecular") + ";\n";
            s += "    vec4 mEmissive = " + MaterialColor(key.emissiveSource, "materialEmissive") + ";\n";
            // In camera space the viewer is at the origin, so -eye points to it. Without a local
            // viewer one direction serves all vertices: back along the +z axis the camera looks
            // down.
            s += std::string("    vec3 toViewer = ") +
                 (key.localViewer ? "normalize(-eye.xyz)" : "vec3(0.0, 0.0, -1.0)") + ";\n";
            // The light count is a uniform, so changing it needs no new program. A point or spot
            // light beyond its range is skipped entirely, and an attenuation sum of 0 counts as
            // factor 1. Between the two cone angles the spot factor falls off: with cosines 0.9
            // and 0.7, falloff 1 and rho 0.8 it is 0.1 / 0.2 = 0.5. Specular needs a surface that
            // faces the light and a power above 0, which also keeps pow away from 0 to the power
            // 0.
            s += R"(    vec3 ambient = vec3(0.0), lit = vec3(0.0), shine = vec3(0.0);
    int count = int(ff.misc2.y);
    for (int i = 0; i < 8; ++i) {
        if (i >= count) break;
        Light light = ff.lights[i];
        vec3 toLight;
        float attenuation = 1.0;
        if (light.position.w == 3.0) {
            toLight = -light.direction.xyz;
        } else {
            vec3 v = light.position.xyz - eye.xyz;
            float d = length(v);
            if (d > light.attenuation.w) continue;
            toLight = d > 0.0 ? v / d : vec3(0.0, 0.0, -1.0);
            float a = light.attenuation.x + light.attenuation.y * d + light.attenuation.z * d * d;
            attenuation = a > 0.0 ? 1.0 / a : 1.0;
            if (light.position.w == 2.0) {
                float rho = dot(-toLight, light.direction.xyz);
                if (rho <= light.spot.z) attenuation = 0.0;
                else if (rho <= light.spot.y)
                    attenuation *= pow((rho - light.spot.z) / max(light.spot.y - light.spot.z, 1e-20), light.spot.x);
            }
        }
        ambient += attenuation * light.ambient.rgb;
        float nDotL = max(dot(eyeNormal, toLight), 0.0);
        lit += attenuation * nDotL * light.diffuse.rgb;
        if (nDotL > 0.0 && ff.misc.x > 0.0) {
            float nDotH = max(dot(eyeNormal, normalize(toLight + toViewer)), 0.0);
            shine += attenuation * pow(nDotH, ff.misc.x) * light.specular.rgb;
        }
    }
    diffuse = clamp(vec4(mEmissive.rgb + mAmbient.rgb * (ff.globalAmbient.rgb + ambient) + mDiffuse.rgb * lit,
                         mDiffuse.a), 0.0, 1.0);
)";
            // The vertex's own specular alpha survives lighting, because FOG_SPECULAR_ALPHA reads
            // it afterwards as the fog factor.
            s += std::string("    specular = clamp(vec4(mSpecular.rgb * shine, ") +
                 (key.specular ? "a_specular.a" : "mSpecular.a") + "), 0.0, 1.0);\n";
        }
    }
    s += "    v_diffuse = diffuse;\n    v_specular = specular;\n";
    switch (key.fog)
    {
    case FOG_SPECULAR_ALPHA:
        s += "    v_fog = specular.a;\n";
        break;
    case FOG_VERTEX_EXP:
    case FOG_VERTEX_EXP2:
    case FOG_VERTEX_LINEAR:
    {
        // For a vertex at (3, 0, 4) in camera space, range fog measures 5 and plain fog 4.
        const std::string d = key.rangeFog ? "length(eye.xyz)" : "abs(eye.z)";
        s += "    v_fog = clamp(" + FogFactor(key.fog - FOG_VERTEX_EXP + 1, d) + ", 0.0, 1.0);\n";
        break;
    }
    // Table fog lands here too: its factor is worked out per pixel in the fragment shader, but
    // v_fog is declared in every program and still gets a value.
    default:
        s += "    v_fog = 1.0;\n";
        break;
    }
    for (int i = 0; i < key.stageCount; ++i)
    {
        const SStageKey& st = key.stages[i];
        if (!st.hasTexture)
            continue;
        std::string in;
        // A generated vector takes precedence over texCoordSet. All three kinds are in camera
        // space.
        switch (st.texGen)
        {
        case 1:
            in = "vec4(eyeNormal, 1.0)";
            break;
        case 2:
            in = "vec4(eye.xyz, 1.0)";
            break;
        case 3:
            in = "vec4(reflect(normalize(eye.xyz), eyeNormal), 1.0)";
            break;
        default:
            // A set number past the declared ones, such as 8 for none, must not name an attribute
            // that does not exist. It gets the constant that a two-component coordinate of 0, 0
            // would expand to.
            if (st.texCoordSet < key.texSets)
            {
                // Missing components: the first one after the given ones is 1, the rest 0.
                const int size = key.texSize[st.texCoordSet];
                const std::string a = "a_tex" + N(st.texCoordSet);
                if (size == 1)
                    in = "vec4(" + a + ".x, 1.0, 0.0, 0.0)";
                else if (size == 2)
                    in = "vec4(" + a + ".xy, 1.0, 0.0)";
                else if (size == 3)
                    in = "vec4(" + a + ".xyz, 1.0)";
                else
                    in = a;
            }
            else
            {
                in = "vec4(0.0, 0.0, 1.0, 0.0)";
            }
        }
        // Here the count only switches the matrix on. A 2D coordinate arrives as (u, v, 1, 0), so
        // the third row of the D3D matrix is its translation: u = 0.25 with _31 = 0.1 in an
        // otherwise identity matrix becomes 0.35.
        if (st.transformCount)
            s += "    v_tex" + N(i) + " = ff.textureMatrix[" + N(i) + "] * " + in + ";\n";
        else
            s += "    v_tex" + N(i) + " = " + in + ";\n";
    }
    s += "}\n";
    return s;
}

// One texture argument as a vec4.
std::string Arg(uint8_t arg, int stage)
{
    std::string base;
    // D3DTA_DIFFUSE is 0, so an argument cleared by DropUnusedArguments turns into a read of
    // v_diffuse, which every program declares.
    switch (arg & D3DTA_SELECTMASK)
    {
    case D3DTA_DIFFUSE:
        base = "v_diffuse";
        break;
    case D3DTA_CURRENT:
        // Stage 0 has no earlier result, so its current colour is the diffuse colour.
        base = stage == 0 ? "v_diffuse" : "current";
        break;
    case D3DTA_TEXTURE:
        base = "tex";
        break;
    case D3DTA_TFACTOR:
        base = "ff.textureFactor";
        break;
    case D3DTA_SPECULAR:
        base = "v_specular";
        break;
    case D3DTA_TEMP:
        base = "temp";
        break;
    default:
        base = "vec4(1.0)";
        break;
    }
    // The two modifiers can be combined: an alpha of 0.25 with both set gives 0.75 in every
    // channel.
    if (arg & D3DTA_ALPHAREPLICATE)
        base = "vec4(" + base + ".a)";
    if (arg & D3DTA_COMPLEMENT)
        base = "(vec4(1.0) - " + base + ")";
    return base;
}

// The operation on arguments a0, a1, a2 (vec4 names), for the channels c (".rgb" or ".a").
std::string Operation(uint8_t op, const std::string& c, int stage)
{
    // The names refer to shader variables that FragmentShader assigns just before it uses this
    // expression. The result may leave 0..1; the caller clamps it.
    const std::string a0 = "a0" + c, a1 = "a1" + c, a2 = "a2" + c;
    const std::string current = stage == 0 ? "v_diffuse" : "current";
    switch (op)
    {
    case D3DTOP_SELECTARG1:
        return a1;
    case D3DTOP_SELECTARG2:
        return a2;
    case D3DTOP_MODULATE:
        return a1 + " * " + a2;
    case D3DTOP_MODULATE2X:
        return "2.0 * " + a1 + " * " + a2;
    case D3DTOP_MODULATE4X:
        return "4.0 * " + a1 + " * " + a2;
    case D3DTOP_ADD:
        return a1 + " + " + a2;
    case D3DTOP_ADDSIGNED:
        return a1 + " + " + a2 + " - 0.5";
    case D3DTOP_ADDSIGNED2X:
        // For example 0.75 and 0.5 give 2 * 0.75 = 1.5, which the caller's clamp cuts to 1.
        return "2.0 * (" + a1 + " + " + a2 + " - 0.5)";
    case D3DTOP_SUBTRACT:
        return a1 + " - " + a2;
    case D3DTOP_ADDSMOOTH:
        // Equal to 1 - (1 - a1)(1 - a2), so two inputs of 0.5 give 0.75 and the sum never passes
        // 1.
        return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    case D3DTOP_BLENDDIFFUSEALPHA:
        // GLSL's mix takes the value for weight 0 first, hence a2 before a1: an alpha of 0.25
        // gives a quarter of a1 and three quarters of a2.
        return "mix(" + a2 + ", " + a1 + ", v_diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA:
        return "mix(" + a2 + ", " + a1 + ", tex.a)";
    case D3DTOP_BLENDFACTORALPHA:
        return "mix(" + a2 + ", " + a1 + ", ff.textureFactor.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM:
        // The first argument is already multiplied by its alpha, so only a2 is weighted.
        return a1 + " + " + a2 + " * (1.0 - tex.a)";
    case D3DTOP_BLENDCURRENTALPHA:
        return "mix(" + a2 + ", " + a1 + ", " + current + ".a)";
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
        // This operation and the next three mix alpha into colour, so they spell out both channels
        // instead of using c. In the alpha channel they pass a1 through.
        return c == ".a" ? "a1.a" : "a1.rgb + a1.a * a2.rgb";
    case D3DTOP_MODULATECOLOR_ADDALPHA:
        return c == ".a" ? "a1.a" : "a1.rgb * a2.rgb + vec3(a1.a)";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
        return c == ".a" ? "a1.a" : "(1.0 - a1.a) * a2.rgb + a1.rgb";
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
        return c == ".a" ? "a1.a" : "(vec3(1.0) - a1.rgb) * a2.rgb + vec3(a1.a)";
    case D3DTOP_DOTPRODUCT3:
    {
        // Each input packs -1..1 into 0..1, and the 4 undoes both scalings at once: (0.5, 0.5, 1)
        // with itself gives 4 * 0.25 = 1.
        const std::string dot = "4.0 * dot(a1.rgb - 0.5, a2.rgb - 0.5)";
        return c == ".a" ? dot : "vec3(" + dot + ")";
    }
    case D3DTOP_MULTIPLYADD:
        return a0 + " + " + a1 + " * " + a2;
    case D3DTOP_LERP:
        return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default:
        // What the program cannot express (bump mapping, premodulation) keeps the colour that reached the stage.
        return current + c;
    }
}

// The text refers to a and r, which FragmentShader declares right before the test. Equality is
// usable on these floats because a has been rounded to a whole number.
const char* Compare(uint8_t func)
{
    switch (func)
    {
    case D3DCMP_NEVER:
        return "false";
    case D3DCMP_LESS:
        return "a < r";
    case D3DCMP_EQUAL:
        return "a == r";
    case D3DCMP_LESSEQUAL:
        return "a <= r";
    case D3DCMP_GREATER:
        return "a > r";
    case D3DCMP_NOTEQUAL:
        return "a != r";
    case D3DCMP_GREATEREQUAL:
        return "a >= r";
    default:
        return "true";
    }
}

std::string FragmentShader(const SProgramKey& key)
{
    std::string s = "#version 330 core\n";
    s += c_block;
    const char* flat = key.flat ? "flat " : "";
    s += std::string(flat) + "in vec4 v_diffuse;\n" + flat + "in vec4 v_specular;\n";
    s += "in float v_fog;\nin float v_eyeDepth;\nout vec4 o_color;\n";
    for (int i = 0; i < key.stageCount; ++i)
    {
        // The names must stay u_texture plus the stage number, since CGLPrograms::Build looks them
        // up to assign texture units. The inputs follow the same condition as the vertex shader's
        // outputs, so each has its counterpart.
        if (key.stages[i].hasTexture)
            s += "in vec4 v_tex" + N(i) + ";\nuniform sampler2D u_texture" + N(i) + ";\n";
    }
    // Starting from the diffuse colour means that a key with no stages draws plain vertex colours.
    s += "void main() {\n    vec4 current = v_diffuse;\n    vec4 temp = vec4(0.0);\n    vec4 tex;\n";
    s += "    vec4 a0, a1, a2;\n";
    for (int i = 0; i < key.stageCount; ++i)
    {
        const SStageKey& st = key.stages[i];
        s += "    // stage " + N(i) + "\n";
        // A stage without a texture reads white, so modulating by it changes nothing. Projection
        // divides by the last component: with a count of 3 that is z, so (2, 4, 2) samples at (1,
        // 2); otherwise the vec4 form divides by w.
        if (!st.hasTexture)
            s += "    tex = vec4(1.0);\n";
        else if (st.projected)
            s += "    tex = textureProj(u_texture" + N(i) + ", v_tex" + N(i) + (st.transformCount == 3 ? ".xyz" : "") +
                 ");\n";
        else
            s += "    tex = texture(u_texture" + N(i) + ", v_tex" + N(i) + ".xy);\n";
        // Colour and alpha go to variables of their own, because the alpha operation may still
        // read current as it was before this stage.
        s += "    vec3 color" + N(i) + ";\n    float alpha" + N(i) + ";\n";
        s += "    a0 = " + Arg(st.colorArg[0], i) + "; a1 = " + Arg(st.colorArg[1], i) +
             "; a2 = " + Arg(st.colorArg[2], i) + ";\n";
        // Clamping at each stage matters for the next one: MODULATE2X of 0.8 and 0.8 is 1.28 and
        // goes on as 1.
        s += "    color" + N(i) + " = clamp(" + Operation(st.colorOp, ".rgb", i) + ", 0.0, 1.0);\n";
        // Tested before the disabled case, because DropUnusedArguments marks the alpha operation
        // of a dot product as disabled.
        if (st.colorOp == D3DTOP_DOTPRODUCT3)
        {
            // The dot product goes to every channel, alpha included.
            s += "    alpha" + N(i) + " = color" + N(i) + ".r;\n";
        }
        else if (st.alphaOp == D3DTOP_DISABLE)
        {
            s += "    alpha" + N(i) + " = " + (i == 0 ? "v_diffuse" : "current") + ".a;\n";
        }
        else
        {
            s += "    a0 = " + Arg(st.alphaArg[0], i) + "; a1 = " + Arg(st.alphaArg[1], i) +
                 "; a2 = " + Arg(st.alphaArg[2], i) + ";\n";
            s += "    alpha" + N(i) + " = clamp(" + Operation(st.alphaOp, ".a", i) + ", 0.0, 1.0);\n";
        }
        // A stage that writes temp leaves current untouched, so the next stage still sees the
        // earlier colour there.
        s += std::string("    ") + (st.resultToTemp ? "temp" : "current") + " = vec4(color" + N(i) + ", alpha" + N(i) +
             ");\n";
    }
    // Added after the stages and before fog, so highlights fade into the fog with the rest.
    if (key.specularEnable)
        s += "    current.rgb = clamp(current.rgb + v_specular.rgb, 0.0, 1.0);\n";
    // Relies on the table kinds coming last in EFogKind.
    if (key.fog >= FOG_TABLE_EXP)
    {
        // Choosing the depth by a uniform lets both kinds of table fog share one program.
        s += "    float depth = ff.misc2.z > 0.0 ? v_eyeDepth : gl_FragCoord.z;\n";
        s += "    float fog = clamp(" + FogFactor(key.fog - FOG_TABLE_EXP + 1, "depth") + ", 0.0, 1.0);\n";
        // Fog changes the colour only; alpha reaches the alpha test and blending as the stages
        // left it.
        s += "    current.rgb = mix(ff.fogColor.rgb, current.rgb, fog);\n";
    }
    else if (key.fog != FOG_OFF)
    {
        s += "    current.rgb = mix(ff.fogColor.rgb, current.rgb, clamp(v_fog, 0.0, 1.0));\n";
    }
    // A test that passes everything is left out, because a discard in the shader can cost the GPU
    // its early depth test.
    if (key.alphaFunc && key.alphaFunc != D3DCMP_ALWAYS)
    {
        // Direct3D compares the 8-bit alpha with the 8-bit reference.
        s += "    float a = floor(current.a * 255.0 + 0.5);\n    float r = ff.misc2.x;\n";
        // An alpha of 0.5 becomes floor(128.0) = 128, so it passes GREATEREQUAL against a
        // reference of 128 and fails against 129.
        s += std::string("    if (!(") + Compare(key.alphaFunc) + ")) discard;\n";
    }
    s += "    o_color = current;\n}\n";
    return s;
}
} // namespace

// The result depends on the key alone, which is what allows CGLPrograms to cache programs by the
// key's bytes.
SProgramSource GenerateProgram(const SProgramKey& key)
{
    return {VertexShader(key), FragmentShader(key)};
}
} // namespace platform::d3d::gl
