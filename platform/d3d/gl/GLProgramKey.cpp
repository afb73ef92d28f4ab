#include "platform/d3d/gl/GLProgramKey.h"

#include "platform/d3d/D3D8Types.h"

namespace platform::d3d::gl
{
namespace
{
void DropUnused(uint8_t op, uint8_t (&args)[3])
{
    const bool usesArg0 = op == D3DTOP_MULTIPLYADD || op == D3DTOP_LERP;
    // Operations the program cannot express pass the colour through and read no argument.
    const bool known = op >= D3DTOP_SELECTARG1 && op <= D3DTOP_LERP && op != D3DTOP_PREMODULATE &&
                       op != D3DTOP_BUMPENVMAP && op != D3DTOP_BUMPENVMAPLUMINANCE;
    const bool usesArg1 = known && op != D3DTOP_SELECTARG2;
    const bool usesArg2 = known && op != D3DTOP_SELECTARG1;
    if (!usesArg0)
        args[0] = 0;
    if (!usesArg1)
        args[1] = 0;
    if (!usesArg2)
        args[2] = 0;
}
} // namespace

void DropUnusedArguments(SStageKey& stage)
{
    DropUnused(stage.colorOp, stage.colorArg);
    // A dot product writes every channel; a disabled alpha operation keeps the alpha that reached the stage.
    if (stage.colorOp == D3DTOP_DOTPRODUCT3 || stage.alphaOp == D3DTOP_DISABLE)
    {
        stage.alphaOp = D3DTOP_DISABLE;
        stage.alphaArg[0] = stage.alphaArg[1] = stage.alphaArg[2] = 0;
        return;
    }
    DropUnused(stage.alphaOp, stage.alphaArg);
}
} // namespace platform::d3d::gl
