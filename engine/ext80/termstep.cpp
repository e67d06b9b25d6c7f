#include "engine/ext80/termstep.h"

namespace meandiff::fp {

// Out of line, as the general operations are: the one pass inlines into every loop of the sums and
// stays small there.
SoftExt productQuotientGeneral(std::int64_t c, SoftExt x, SoftExt r, std::int64_t k) {
    return SoftExt(c) * x * r / SoftExt(k);
}

} // namespace meandiff::fp
