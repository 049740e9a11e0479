#pragma once

namespace tw {

// Fills GameScenarioHooks() with what the built subsystems offer: the "save" state root (the save record in
// memory). Once per process.
void InstallGameScenarioHooks();

} // namespace tw
