#include "widgets/SimulationGuard.h"

namespace pelmora {
namespace {
bool running = false;
}  // namespace
bool AnySimulationRunning() { return running; }
void SetSimulationRunning(bool value) { running = value; }
}  // namespace pelmora
