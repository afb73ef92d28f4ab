/*
 * Measures passes by draining the GL pipeline around each one and reading two clocks and a
 * fragment query. Switch ends the running pass and starts the next, Stop adds the times and queues
 * the query, and Take collects the queued counts and hands over the sums. Query names circulate
 * from active to pending to free and are then reused.
 */
#include "platform/d3d/gl/GLPassCounter.h"

#include "platform/d3d/gl/GLContext.h"

#include <chrono>
#include <ctime>

namespace platform::d3d::gl
{
namespace
{
// CPU time of the calling thread alone; work on a driver's own threads shows up only in the wall
// time.
double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

double WallMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class CGLPassCounter final : public CPassCounter
{
public:
    // The query target depends on m_bInvocations, so that member must stay declared before
    // m_eTarget.
    CGLPassCounter(std::shared_ptr<CGLContext> context, size_t uPasses)
        : m_context(std::move(context)), m_figures(uPasses),
          m_bInvocations(epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query")),
          m_eTarget(m_bInvocations ? GL_FRAGMENT_SHADER_INVOCATIONS_ARB : GL_SAMPLES_PASSED)
    {
    }
    ~CGLPassCounter() override
    {
        if (HasDriverEnded())
            return;
        // A running query is ended and collected first, so that its name reaches the free list and
        // is deleted with the others.
        Stop();
        Collect();
        if (!m_free.empty())
            glDeleteQueries(GLsizei(m_free.size()), m_free.data());
    }

    // An index past the last pass only stops the current one, and nothing is counted until the
    // next valid Switch.
    void Switch(size_t uPass) override
    {
        Stop();
        if (uPass >= m_figures.size())
            return;
        // What came before belongs to no pass.
        glFinish();
        GLuint query = 0;
        if (m_free.empty())
            glGenQueries(1, &query);
        else
        {
            query = m_free.back();
            m_free.pop_back();
        }
        glBeginQuery(m_eTarget, query);
        m_active = {uPass, query, WallMs(), ThreadCpuMs()};
        m_bActive = true;
    }

    void Stop() override
    {
        if (!m_bActive)
            return;
        m_bActive = false;
        glEndQuery(m_eTarget);
        // Waits for the GPU before the clocks are read, so the pass's time includes its last
        // pixel.
        glFinish();
        SFigures& r = m_figures[m_active.pass];
        r.wallMs += WallMs() - m_active.wallStart;
        r.cpuMs += ThreadCpuMs() - m_active.cpuStart;
        ++r.runs;
        m_pending.push_back({m_active.pass, m_active.query});
    }

    // Swaps in zeroed sums of the same length. A pass still running is not included; its figures
    // arrive with the Take after its Stop.
    std::vector<SFigures> Take() override
    {
        Collect();
        std::vector<SFigures> figures(m_figures.size());
        figures.swap(m_figures);
        return figures;
    }

    bool CountsInvocations() const override { return m_bInvocations; }

private:
    struct SActive
    {
        size_t pass;
        GLuint query;
        double wallStart, cpuStart;
    };
    struct SPending
    {
        size_t pass;
        GLuint query;
    };

    void Collect()
    {
        for (const SPending& c_rPending : m_pending)
        {
            GLuint64 count = 0;
            // This read blocks until the result is ready, so it is kept out of the timed stretch
            // between Switch and Stop.
            glGetQueryObjectui64v(c_rPending.query, GL_QUERY_RESULT, &count);
            m_figures[c_rPending.pass].fragments += count;
            m_free.push_back(c_rPending.query);
        }
        m_pending.clear();
    }

    std::shared_ptr<CGLContext> m_context;
    std::vector<SFigures> m_figures;
    bool m_bInvocations;
    GLenum m_eTarget;
    SActive m_active{};
    bool m_bActive = false;
    std::vector<SPending> m_pending;
    std::vector<GLuint> m_free;
};
} // namespace

std::unique_ptr<CPassCounter> CPassCounter::Create(size_t uPasses)
{
    auto context = AcquireContext(EGLTarget::Offscreen);
    if (!context)
        return nullptr;
    return std::make_unique<CGLPassCounter>(std::move(context), uPasses);
}
} // namespace platform::d3d::gl
