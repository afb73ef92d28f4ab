#!/usr/bin/env python3
"""program_faults.py [--runs N] [--no-clean] [breakage number ...]: whether the picture checks catch the game's drawing
broken in its code. Each breakage of the table below is a few exact text replacements in one file of the tree (the
client's drawing, or a demo script that draws a screen), of a kind no fault of the data can make. One copy of the tree
is kept under build/program-faults/tree (a git worktree of HEAD, made once and reused); for each breakage it is put
back to HEAD, the breakage is made, the release client is built there (ccache, JOBS=3 by default), the build is
copied aside and `faults.py <that build> --program` runs the tour and the demo's visit on it; then the copy is put
back. The tree's unbroken build runs first and must pass. Every replacement's text must be found in its file exactly
once, checked before anything is built: a table that no longer matches the code stops here (exit 2), never runs
breakages that are no longer made.

A breakage of code that runs only under some settings (the terrain's software tiling) names them after its
replacements, as faults.py's words ('set SOFTWARE_TILING 1'): its runs are made with them.

Prints one line a breakage, "caught by <check> on <shots>: <the problem>" or "MISSED" (with what else failed, which is
no catch), and exits 0 when the clean build passed and every breakage was caught, 1 when not. --runs is how many
breakages run at once (2 by default: each runs the tour and the visit side by side); builds go one at a time. Given
numbers (1-based, as printed) run those breakages alone, in that order; --no-clean leaves out the unbroken build."""
import os
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import faults

ROOT = Path(__file__).resolve().parents[2]
OUT = ROOT / "build" / "program-faults"
TREE = OUT / "tree"
BUILD = TREE / "build" / "release"
TARGETS = ["vesk", "testserver", "demo_data", "packmaker", "jpegblocks"]
# The tools a run starts: the test server, and the packer and the decoder the checks use.
RUN_TOOLS = ["testserver", "packmaker", "jpegblocks"]

GL_DEVICE = "platform/d3d/gl/GLDevice.cpp"
GL_OBJECTS = "platform/d3d/gl/GLObjects.cpp"

# The character select's script in the demo's packs (its folder is the packs' root, not a path of the machine).
INTRO_SELECT = os.path.join("data", "demo", "packs", "root", "introselect.py")

# The settings that draw the terrain on the path where the CPU transforms its vertices, for the breakages of that path.
SOFTWARE_TILING = "set SOFTWARE_TILING 1"

# The table: (what a person sees, the file, [(text as the file has it, what it becomes)][, the settings of its runs]).
TABLE = [
    ("the depth test off: farther things drawn over nearer ones", GL_DEVICE,
     [("s.depthTest = m_depthStencil && rs[D3DRS_ZENABLE] != D3DZB_FALSE ? GL_TRUE : GL_FALSE;",
       "s.depthTest = m_depthStencil && rs[D3DRS_ZENABLE] == 1234 ? GL_TRUE : GL_FALSE;")]),
    ("the depth test inverted: only what lies behind the nearest drawn", GL_DEVICE,
     [("s.depthFunction = CompareFunction(rs[D3DRS_ZFUNC]);",
       "s.depthFunction = rs[D3DRS_ZFUNC] == D3DCMP_ALWAYS ? GL_ALWAYS : GL_GREATER;")]),
    ("faces culled the wrong way: the ground and the sky, seen from the side kept, culled away", GL_DEVICE,
     [("s.cullFace = rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_FRONT : GL_BACK;",
       "s.cullFace = rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_BACK : GL_FRONT;")]),
    ("the world's field of view half again as wide (45 degrees for 30)", "app/loop/GamePasses.cpp",
     [("    if (!m_isPerformanceTime)\n    {\n        CGraphicBase::SetPerspective(c_fFieldOfView, ",
       "    if (!m_isPerformanceTime)\n    {\n        CGraphicBase::SetPerspective(c_fFieldOfView * 1.5f, ")]),
    ("the world's aspect 1:1 on a 4:3 screen: everything stretched wide", "app/loop/GamePasses.cpp",
     [("    {\n        CGraphicBase::SetPerspective(c_fFieldOfView, m_kWndMgr.GetAspect(), ",
       "    {\n        CGraphicBase::SetPerspective(c_fFieldOfView, m_kWndMgr.GetAspect() * 0.75f, ")]),
    ("the fog off", GL_DEVICE,
     [("    if (rs[D3DRS_FOGENABLE])\n", "    if (rs[D3DRS_FOGENABLE] && rs[D3DRS_FOGENABLE] == 1234)\n")]),
    ("the fog magenta", GL_DEVICE,
     [("ColorToFloats(rs[D3DRS_FOGCOLOR], u.fogColor);", "ColorToFloats(0xffff00ff, u.fogColor);")]),
    ("the sky not drawn", "world/background/PythonBackgroundPasses.cpp",
     [("        m_pkMapOutdoor->RenderSky();", "        (void)m_pkMapOutdoor;")]),
    ("lighting off: ambient only, no light lights anything", GL_DEVICE,
     [("u.misc2[1] = float(count);", "u.misc2[1] = 0.0f * float(count);")]),
    ("the lights' direction flipped: lit from below, the sunny sides dark", GL_DEVICE,
     [("b.direction[0] = direction.x;", "b.direction[0] = -direction.x;"),
      ("b.direction[1] = direction.y;", "b.direction[1] = -direction.y;"),
      ("b.direction[2] = direction.z;", "b.direction[2] = -direction.z;")]),
    ("textures sampled nearest, not linear: blocky texels", GL_OBJECTS,
     [("const bool bLinearMag = mag >= D3DTEXF_LINEAR, bLinearMin = min >= D3DTEXF_LINEAR;",
       "const bool bLinearMag = mag >= 1234, bLinearMin = min >= 1234;")]),
    ("textures sampled three mip levels too small: blurred", GL_OBJECTS,
     [("GL_TEXTURE_MIN_LOD, float(std::min<DWORD>(v[5], 16))", "GL_TEXTURE_MIN_LOD, float(std::min<DWORD>(v[5] + 3, 16))")]),
    ("figures' animation frozen in their first pose", "models/instance/GrannyModelInstance.cpp",
     [("m_fLocalTime += fElapsedTime;", "m_fLocalTime += 0.0f * fElapsedTime;")]),
    ("the names drawn 150 units above their place", "characters/texttail/PythonTextTail.cpp",
     [("pActor->GetHeight() + fAddHeight, c_rColor);", "pActor->GetHeight() + fAddHeight + 150.0f, c_rColor);")]),
    ("every name in the monsters' colour", "characters/instance/InstanceBaseNameColor.cpp",
     [("return GetIndexedNameColor(GetNameColorIndex());",
       "return GetIndexedNameColor(GetNameColorIndex() * 0 + NAMECOLOR_MOB);")]),
    ("the chat's lines cut to their first 8 bytes", "features/chat/PythonChat.cpp",
     [("pLine->Instance.SetValue(chat.data(), chat.size());",
       "pLine->Instance.SetValue(chat.data(), std::min<size_t>(chat.size(), 8));")]),
    ("the chat bubbles cut to their first 8 bytes", "characters/texttail/PythonTextTail.cpp",
     [("__RegisterTextTail(dwVirtualID, c_szChat, pActor,",
       "__RegisterTextTail(dwVirtualID, std::string(c_szChat).substr(0, 8).c_str(), pActor,")]),
    ("the damage digits each one more (1234 shows 2345)", "characters/instance/InstanceBaseDamage.cpp",
     [("int(dwDamage % 10)", "int((dwDamage + 1) % 10)")]),
    ("the interface's colour bars drawn a quarter of their width", "ui/widget/SimpleWidgets.cpp",
     [("void CBar::OnRender()\n{\n    CScreen::SetDiffusePackedColor(m_dwColor);\n"
       "    CScreen::RenderBar2d(float(m_rect.left), float(m_rect.top), float(m_rect.right),",
       "void CBar::OnRender()\n{\n    CScreen::SetDiffusePackedColor(m_dwColor);\n"
       "    CScreen::RenderBar2d(float(m_rect.left), float(m_rect.top), float(m_rect.left + (m_rect.right - m_rect.left) / 4),")]),
    ("buttons not drawn", "ui/widget/Button.cpp",
     [("        m_pcurVisual->Render();\n", "        (void)m_pcurVisual;\n")]),
    ("the select's figure hidden under the background's depth", INTRO_SELECT,
     [("        grp.ClearDepthBuffer()\n", "")]),
    ("the select's slot without its character's name", INTRO_SELECT,
     [('"Slot 0: %s, level %d" % (name, level)', '"Slot 0: %s, level %d" % ("", level)')]),
    ("the figures drawn with the faces turned to the eye culled: their insides shown", "actors/actor/ActorInstanceRender.cpp",
     [("    SetMaterialDiffuse(UnpackColor(m_dwMtrlColor));\n    rState.SaveRenderState(D3DRS_CULLMODE, D3DCULL_NONE);",
       "    SetMaterialDiffuse(UnpackColor(m_dwMtrlColor));\n    rState.SaveRenderState(D3DRS_CULLMODE, D3DCULL_CCW);")]),
    ("a flight's trail drawn 150 units above the path it flew", "actors/flytrace/FlyTrace.cpp",
     [("rSegment.aVertices[v] = {c_av3Positions[v], m_dwColor, D3DXVECTOR2(0.0f, 0.0f)};",
       "rSegment.aVertices[v] = {c_av3Positions[v] + D3DXVECTOR3(0.0f, 0.0f, 150.0f), m_dwColor, "
       "D3DXVECTOR2(0.0f, 0.0f)};")]),
    # No fault of the data makes these: the software tiling draws right, and the hardware path draws otherwise.
    ("with software tiling, the ground's vertices behind the eye taken as in front of it: a streaked sheet of ground "
     "at the wrong heights over the figures", "platform/d3d/gl/GLProgramSource.cpp",
     [("float w = p.w != 0.0 ? 1.0 / p.w : 1.0;", "float w = p.w > 0.0 ? 1.0 / p.w : 1.0;")], SOFTWARE_TILING),
    ("with software tiling, the character shadow on the ground cast from the world's origin: none round the feet",
     "world/terrain/MapOutdoorRenderSoftware.cpp",
     [("D3DXVec3TransformCoord(&c, &p, &c_rkContext.matCharacterShadow);",
       "D3DXVec3TransformCoord(&c, &p, &m_matDynamicShadow);")], SOFTWARE_TILING),
    ("the select's figure of another race than its slot's (the rival's)", INTRO_SELECT,
     [("        chr.SetRace(race)\n", "        chr.SetRace(1)\n")]),
    ("the minimap centred 60 m east of the player", os.path.join("data", "demo", "packs", "root", "game.py"),
     [("        miniMap.Update(x, y)\n", "        miniMap.Update(x + 6000.0, y)\n")]),
    ("the chat board's lines in reverse order: the oldest at the bottom", "features/chat/PythonChat.cpp",
     [("const double dy = double(c_rSet.m_iy) - double(n - k) * double(c_rSet.m_iStep);",
       "const double dy = double(c_rSet.m_iy) - double(k + 1) * double(c_rSet.m_iStep);")]),
    ("the effects' sparks drawn over the world, not added to it: black slabs round every spark",
     "effects/particle/ParticleSystemRender.cpp",
     [("pStateManager->SetRenderState(D3DRS_DESTBLEND, c_rProperty.m_byDestBlendType);",
       "pStateManager->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);")]),
    ("the texts drawn without their outline: light names bare over the light ground and sky",
     "graphics/text/GraphicTextInstance.cpp",
     [("        if (m_isOutline)\n        {\n            static constexpr",
       "        if (m_isOutline && m_dwOutLineColor == 0x12345678u)\n        {\n            static constexpr")]),
    ("the clouds drawn without blending: the upper sky black round them", "world/sky/SkyObject.cpp",
     [("    STATEMANAGER.SaveRenderState(D3DRS_ALPHABLENDENABLE, TRUE);\n"
       "    STATEMANAGER.SaveRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);\n"
       "    STATEMANAGER.SaveRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);",
       "    STATEMANAGER.SaveRenderState(D3DRS_ALPHABLENDENABLE, FALSE);\n"
       "    STATEMANAGER.SaveRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);\n"
       "    STATEMANAGER.SaveRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);")]),
    ("the water drawn without its depth test: the lake over the figures before it", "world/terrain/MapOutdoorWater.cpp",
     [("    STATEMANAGER.SaveRenderState(D3DRS_ZWRITEENABLE, FALSE);\n",
       "    STATEMANAGER.SaveRenderState(D3DRS_ZWRITEENABLE, FALSE);\n"
       "    STATEMANAGER.SaveRenderState(D3DRS_ZENABLE, FALSE);\n"),
      ("    STATEMANAGER.RestoreRenderState(D3DRS_ZWRITEENABLE);\n",
       "    STATEMANAGER.RestoreRenderState(D3DRS_ZWRITEENABLE);\n"
       "    STATEMANAGER.RestoreRenderState(D3DRS_ZENABLE);\n")]),
    ("the water drawn 3 m above its level: the lake off its patches, over their shores",
     "world/terrain/MapOutdoorWater.cpp",
     [("    m_matWorldForCommonUse._43 = fHeight;\n", "    m_matWorldForCommonUse._43 = fHeight + 300.0f;\n")]),
    ("the trees at their farthest level of detail up close: two crossed cards of leaves, no trunk",
     "world/tree/SpeedTreeWrapper.cpp",
     [("    m_pSpeedTree->ComputeLodLevel();\n    m_pSpeedTree->SetLodLevel(1.0f);",
       "    m_pSpeedTree->ComputeLodLevel();\n    m_pSpeedTree->SetLodLevel(0.0f);")]),
    ("the fog magenta through the map's fog colour the ground's drawing and the scene record both read",
     "world/terrain/MapOutdoorRenderTerrain.cpp",
     [("return ChannelToByte(c.a) << 24 | ChannelToByte(c.r) << 16 | ChannelToByte(c.g) << 8 | ChannelToByte(c.b);",
       "return ChannelToByte(c.a) << 24 | 0xFF00FFu;")]),
    ("shadows cast toward the sun: the shadows' light on the other side of the figures", "world/map/MapOutdoor.h",
     [("ms_v3ShadowLightOffset{-2165.0f, -1250.0f, 4330.0f}", "ms_v3ShadowLightOffset{2165.0f, 1250.0f, 4330.0f}")]),
    ("the sky's gradient with its red and blue swapped: an orange sky", "world/sky/SkyObjectQuad.cpp",
     [("        m_aVertex[c_awVertexMap[i]].diffuse = m_aTransition[i].m_dwCurColor;",
       "        const DWORD c = m_aTransition[i].m_dwCurColor;\n"
       "        m_aVertex[c_awVertexMap[i]].diffuse = (c & 0xFF00FF00u) | (c >> 16 & 0xFFu) | (c & 0xFFu) << 16;")]),
    ("the figures' vertices bound to the neighbouring bone: limbs and heads bent about the wrong joints",
     "platform/granny/GrannyMesh.cpp",
     [("const float* m = bWeighted ? pMatrices + size_t(MatrixIndices[bones[k]]) * 16 : pRigid;",
       "const float* m = bWeighted ? pMatrices + size_t(MatrixIndices[bones[k] ^ 1u]) * 16 : pRigid;")]),
    ("the models drawn inside out by their material's culling: the faces turned to the eye culled",
     "models/material/GrannyMaterial.cpp",
     [("    if (m_bTwoSideRender)\n    {\n        m_dwLastCullRenderStateForTwoSideRendering = "
       "STATEMANAGER.GetRenderState(D3DRS_CULLMODE);\n        STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);",
       "    if (m_pfnApplyRenderState)\n    {\n        m_dwLastCullRenderStateForTwoSideRendering = "
       "STATEMANAGER.GetRenderState(D3DRS_CULLMODE);\n        STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);"),
      ("    if (m_bTwoSideRender)\n        STATEMANAGER.SetRenderState(D3DRS_CULLMODE, "
       "m_dwLastCullRenderStateForTwoSideRendering);",
       "    if (m_pfnApplyRenderState)\n        STATEMANAGER.SetRenderState(D3DRS_CULLMODE, "
       "m_dwLastCullRenderStateForTwoSideRendering);")]),
    # What the characters hold and wear, against what the server sent (gear_check.py).
    ("what a character holds hung on its model's root bone, at its feet, not in its hand",
     "actors/actor/ActorInstanceWeapon.cpp",
     [("rActor.AttachModelInstance(int(dwParentPartIndex), c_szBoneName, iPart);",
       "rActor.AttachModelInstance(int(dwParentPartIndex), \"root\", iPart);")]),
    ("what a character holds not drawn: of a figure's parts only its body drawn",
     "models/thing/GraphicThingInstanceQueries.cpp",
     [("    __ForEachPartWithInstance([](CGrannyLODController& rPart) { rPart.Render(); });\n}\n\n"
       "void CGraphicThingInstance::BlendRenderModelInstances()",
       "    int iPart = 0;\n    __ForEachPartWithInstance([&iPart](CGrannyLODController& rPart) { if (iPart++ == 0) "
       "rPart.Render(); });\n}\n\nvoid CGraphicThingInstance::BlendRenderModelInstances()")]),
    ("the other player's figure (race 1) made in the main character's race (0)", "characters/instance/InstanceBase.cpp",
     [("    if (!SetRace(c_rkCreateData.m_dwRace))\n        return false;",
       "    if (!SetRace(c_rkCreateData.m_dwRace == 1 ? 0 : c_rkCreateData.m_dwRace))\n        return false;")]),
    ("the terrain draws one splat layer: each patch of ground all of its first layer's texture",
     "world/terrain/MapOutdoorSplatPass.cpp",
     [("&matSplatAlpha, D3DTADDRESS_CLAMP, D3DTOP_LERP,", "&matSplatAlpha, D3DTADDRESS_CLAMP, D3DTOP_SELECTARG2,")]),
    ("the select's Start label a child of its button placed below it, outside the button", INTRO_SELECT,
     [('self.start_label = demobase.text_line(ui, self.start, 40, 7, "Start", (1.0, 1.0, 1.0))',
       'self.start_label = demobase.text_line(ui, self.start, 40, 37, "Start", (1.0, 1.0, 1.0))')]),
    ("the minimap zoomed out to half the scale the game script sets", "features/minimap/PythonMiniMap.cpp",
     [("    m_fScale = std::clamp(fScale, c_fMinScale, c_fMaxScale);",
       "    m_fScale = std::clamp(fScale * 0.5f, c_fMinScale, c_fMaxScale);")]),
]


def settings_of(entry):
    """The faults.py words of the settings a breakage's runs are made with ("" for none)."""
    return entry[3] if len(entry) > 3 else ""


class TableError(Exception):
    pass


def check_table(tree):
    """Every replacement's text found exactly once in its file of the tree as it is: else a TableError naming it."""
    for number, entry in enumerate(TABLE, 1):
        description, path, edits = entry[:3]
        try:
            text = (tree / path).read_text()
            if settings_of(entry):
                faults.parse(settings_of(entry))
        except OSError as error:
            raise TableError("breakage %d (%s): %s" % (number, description, error))
        except faults.FaultError as error:
            raise TableError("breakage %d (%s): its settings: %s" % (number, description, error))
        for old, new in edits:
            count = text.count(old)
            if count != 1:
                raise TableError("breakage %d (%s): %r is found %d times in %s, not once" %
                                 (number, description, old, count, path))
            if old == new:
                raise TableError("breakage %d (%s): a replacement that changes nothing" % (number, description))


def git(*args, cwd=ROOT):
    return subprocess.run(["git", *args], cwd=cwd, check=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True).stdout


def prepare_tree():
    """The copy of the tree at HEAD: made once, then put back to HEAD for each use (its build folder stays)."""
    head = git("rev-parse", "HEAD").strip()
    if not (TREE / ".git").exists():
        OUT.mkdir(parents=True, exist_ok=True)
        git("worktree", "prune")
        git("worktree", "add", "--detach", str(TREE), head)
    git("checkout", "--force", "--detach", head, cwd=TREE)
    restore()
    if not (BUILD / "build.ninja").exists():
        env = dict(os.environ, CCACHE_BASEDIR=str(TREE), PATH="/usr/bin:" + os.environ.get("PATH", ""))
        subprocess.run(["cmake", "-S", ".", "-B", str(BUILD), "-G", "Ninja", "-DVESK_CCACHE=ON", "-DVESK_WERROR=ON",
                        "-DCMAKE_BUILD_TYPE=Release", "-DVESK_TESTS=OFF",
                        "-DVESK_DEMO_DATA=%s" % (TREE / "data" / "demo")], cwd=TREE, env=env, check=True,
                       stdout=subprocess.DEVNULL)


def restore():
    git("checkout", "--force", "--", ".", cwd=TREE)


def apply(path, edits):
    target = TREE / path
    text = target.read_text()
    for old, new in edits:
        text = text.replace(old, new, 1)
    target.write_text(text)


def build(log):
    """The release client of the tree as it is now; True when it built."""
    env = dict(os.environ, CCACHE_BASEDIR=str(TREE), PATH="/usr/bin:" + os.environ.get("PATH", ""))
    with open(log, "w") as out:
        result = subprocess.run(["cmake", "--build", str(BUILD), "-j", os.environ.get("JOBS", "3"), "--target",
                                 *TARGETS], cwd=TREE, env=env, stdout=out, stderr=subprocess.STDOUT)
    return result.returncode == 0


def snapshot(folder):
    """A build folder of its own for one run: the program, the tools the runs start and the demo's client copied (the
    next breakage builds over the tree's: the server shares the platform's library with the client, and one relinked
    under a starting run cannot be started), and the tree's stage (the checks read the models and pictures there
    while the next breakage's build writes the tree's anew)."""
    copy = folder / "build"
    shutil.rmtree(copy, ignore_errors=True)
    (copy / "app").mkdir(parents=True)
    (copy / "demo").mkdir()
    for program in (BUILD / "app").iterdir():
        if program.is_file() and (program.name == "vesk" or program.suffix == ".so"):
            shutil.copy2(program, copy / "app" / program.name)
    shutil.copytree(BUILD / "demo" / "client", copy / "demo" / "client", symlinks=True)
    shutil.copytree(BUILD / "demo" / "stage", copy / "demo" / "stage", symlinks=True)
    (copy / "tools").mkdir()
    for tool in RUN_TOOLS:
        shutil.copy2(BUILD / "tools" / tool, copy / "tools" / tool)
    return copy


def judge(copy, folder, settings=""):
    """faults.py --program on the copy (its runs made with the settings given): (caught line or None, other lines it
    printed)."""
    result = subprocess.run([sys.executable, str(ROOT / "tools/testserver/faults.py"), str(copy), "--program",
                             "--work", str(folder / "runs")] + ([settings] if settings else []), cwd=ROOT,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    lines = result.stdout.splitlines()
    verdict = next((line for line in lines if line.startswith("program ")), "")
    _, _, said = verdict.partition(": ")
    rest = [line for line in lines if line != verdict]
    return (said if said.startswith("caught by ") else None), rest


def main(argv):
    runs = 2
    clean_first = True
    chosen = []
    args = argv[1:]
    while args:
        word = args.pop(0)
        if word == "--runs" and args:
            runs = max(1, int(args.pop(0)))
        elif word == "--no-clean":
            clean_first = False
        elif word.isdigit() and 1 <= int(word) <= len(TABLE):
            chosen.append(int(word))
        else:
            print(__doc__.strip(), file=sys.stderr)
            return 2
    try:
        check_table(ROOT)
        prepare_tree()
        check_table(TREE)
    except (TableError, subprocess.CalledProcessError, OSError) as error:
        print("program_faults: %s" % error, file=sys.stderr)
        return 2
    entries = [(0, ("nothing broken", None, []))] if clean_first else []
    entries += [(n, TABLE[n - 1]) for n in (chosen or range(1, len(TABLE) + 1))]
    results = {}

    def report(number, description, caught, rest):
        if number == 0:
            line = "clean build: %s" % ("FAILED: %s" % (caught or "see below") if caught or rest else "passed")
        else:
            line = "breakage %d, %s: %s" % (number, description, caught or "MISSED")
        print(line, flush=True)
        for other in (rest if number == 0 or not caught else []):
            print("  " + other.strip(), flush=True)

    def run_one(number, description, copy, folder, settings):
        caught, rest = judge(copy, folder, settings)
        rest = [line for line in rest if line.strip()]
        # The clean build passes when nothing at all was found: its "catch" is its failure.
        results[number] = (caught or rest or None) if number == 0 else caught
        report(number, description, caught, rest)

    with ThreadPoolExecutor(runs) as pool:
        pending = []
        for number, entry in entries:
            description, path, edits = entry[:3]
            folder = OUT / ("%02d" % number)
            folder.mkdir(parents=True, exist_ok=True)
            restore()
            if path:
                apply(path, edits)
            built = build(folder / "build.log")
            copy = snapshot(folder) if built else None
            restore()
            if not built:
                results[number] = "the build failed" if number == 0 else None
                print("breakage %d, %s: the build FAILED (see %s)" % (number, description, folder / "build.log"),
                      flush=True)
                continue
            pending.append(pool.submit(run_one, number, description, copy, folder, settings_of(entry)))
        for future in pending:
            future.result()
    # The tree's build is left as HEAD builds it.
    build(OUT / "restore.log")
    clean = results.get(0) is None  # not run (--no-clean) counts as passed
    caught = sum(1 for number in results if number and results[number])
    total = len(entries) - (1 if clean_first else 0)
    print("program faults: %d of %d caught; the clean build %s" %
          (caught, total, ("passed" if clean else "FAILED") if clean_first else "not run"))
    return 0 if clean and caught == total else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
