// Joining lines: text as read from a DOS text file, copied without its line
// ends (LF or CR LF). The hot loop of a cut, so it uses the processor's
// vector instructions where it has them.
#ifndef QUORLE_CUT_TEXTIO_JOIN_H_
#define QUORLE_CUT_TEXTIO_JOIN_H_

#include <cstddef>
#include <vector>

namespace quorle_cut {

// The ways of doing it, all giving the same bytes.
enum class join_kernel { kScalar, kSse2, kAvx2 };

// Copies data[0, size) to `to` without its line ends (in_line_end() of
// line_end.h) and returns the count copied; `to` has room for `size` bytes
// and does not overlap `data`. A CR in the last place is copied: it is a line
// end only with the LF after it.
// Uses the fastest kernel this processor runs.
std::size_t copy_joined(const char* data, std::size_t size, char* to);
std::size_t copy_joined(const char* data, std::size_t size, char* to,
                        join_kernel kernel);

// The kernels this processor runs, the fastest last.
std::vector<join_kernel> available_join_kernels();

}  // namespace quorle_cut

#endif  // QUORLE_CUT_TEXTIO_JOIN_H_
