/*
 * Keeps the process-wide deliverable in an atomic, Interface until SetDeliverable stores another.
 */
#include "base/deliverable.h"

#include <atomic>

namespace deliverable_detail {
std::atomic<Deliverable> current{Deliverable::Interface};
}  // namespace deliverable_detail

void SetDeliverable(Deliverable deliverable) { deliverable_detail::current.store(deliverable); }
