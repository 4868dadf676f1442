// Which deliverable the common code runs in. The common code is compiled once and linked
// into the printer interface DLL, the rendering DLL and the settings API; where their
// behaviour differs, the code asks CurrentDeliverable() instead of being compiled apart.
#pragma once

#include <atomic>

enum class Deliverable { Interface, Rendering, SettingsApi };

// Set once by each deliverable when it is loaded (process attach); Interface until then.
void SetDeliverable(Deliverable deliverable);
// Inline: the modules' hooks ask it on every event.
namespace deliverable_detail {
extern std::atomic<Deliverable> current;
}  // namespace deliverable_detail
inline Deliverable CurrentDeliverable() { return deliverable_detail::current.load(); }

[[nodiscard]] inline bool IsInterfaceBuild() { return CurrentDeliverable() == Deliverable::Interface; }
[[nodiscard]] inline bool IsRenderingBuild() { return CurrentDeliverable() == Deliverable::Rendering; }
[[nodiscard]] inline bool IsSettingsApiBuild() { return CurrentDeliverable() == Deliverable::SettingsApi; }
