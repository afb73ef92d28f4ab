// A library with nothing of its own, for tests that watch libraries being opened. Built twice, under two names.
namespace
{
[[maybe_unused]] int s_iPresent = 1;
} // namespace
