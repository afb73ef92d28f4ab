#pragma once
// Figures per pass of a frame drawn on the backend's context, for the benchmarks: each pass is finished before the
// next begins, so its time is the wall and calling-thread CPU time of its draws from issue to the last pixel, and a
// query counts the fragments its draws shade. Passes finished one at a time cost more than in a running frame; the
// shares are what the figures tell. The interface has no OpenGL types.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::d3d::gl
{
class CPassCounter
{
public:
    struct SFigures
    {
        double wallMs = 0.0;
        double cpuMs = 0.0;
        // Fragment shader invocations where the driver counts them, else samples that passed the depth test.
        uint64_t fragments = 0;
        // How many times the pass began.
        uint64_t runs = 0;
    };

    // Null without a context.
    static std::unique_ptr<CPassCounter> Create(size_t uPasses);
    virtual ~CPassCounter() = default;

    // Finishes what the current pass drew and begins counting uPass; the first call starts counting.
    virtual void Switch(size_t uPass) = 0;
    // Finishes the current pass; the next Switch starts again.
    virtual void Stop() = 0;
    // The sums since the last Take, per pass, and starts them again.
    virtual std::vector<SFigures> Take() = 0;
    // Whether fragments are shader invocations (otherwise samples that passed).
    virtual bool CountsInvocations() const = 0;
};
} // namespace platform::d3d::gl
