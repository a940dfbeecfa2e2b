// Text as read from a DOS text file, copied without its line ends: the hot
// loop of a cut, on the processor's vector instructions where it has them.
#ifndef QUORLE_CUT_TEXTIO_JOIN_H_
#define QUORLE_CUT_TEXTIO_JOIN_H_

#include <cstddef>
#include <vector>

namespace quorle_cut {

enum class join_kernel { kScalar, kSse2, kAvx2 };

// Copies data[0, size) without its line ends (in_line_end()) to `to`, which
// has room for `size` bytes apart from `data`; returns the count copied. A CR
// in the last place is copied. Without `kernel`, the fastest there is.
std::size_t copy_joined(const char* data, std::size_t size, char* to);
std::size_t copy_joined(const char* data, std::size_t size, char* to,
                        join_kernel kernel);

// The kernels this processor runs, the fastest last.
std::vector<join_kernel> available_join_kernels();

}  // namespace quorle_cut

#endif  // QUORLE_CUT_TEXTIO_JOIN_H_
