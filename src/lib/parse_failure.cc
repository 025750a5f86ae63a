/*
 * Frees the heap-held context and cause of a parse failure.
 */
#include "parse_failure.h"

namespace datafala {

void FailureDetailsDeleter::operator()(FailureDetails* details) const noexcept { delete details; }

}  // namespace datafala
