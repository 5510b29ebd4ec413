// Load-module entry and host handshake.
#pragma once

// Main-process entry. On the board the kernel's load-module runtime creates
// lm_alg_main, runs the static initialisers (host-service layer, then the
// scheme registrations) and calls this. Off the board the C++ runtime has
// already run every static initialiser before main, so the sim or test calls
// lm_main() from the thread acting as the module's main process. Returns
// only after the block has been killed (signal 252).
void lm_main();

// Entry of the static process "lm_alg_main".
void lm_alg_main();

// Creates the algorithm object, answers the handshake, then serves signals.
void LmAlgInit();
