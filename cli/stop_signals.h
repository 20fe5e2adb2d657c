#pragma once

// SIGINT (Ctrl-C) and SIGTERM end a run of clustrova-cli as the window's cancel does: the run
// stops at its next check, takes back the layer files it wrote and writes nothing else. Before
// the run has anything of its own on disk a signal ends the program at once. Either way
// standard error gets the one line "interrupted" and the exit status is 128 + the signal
// (130 for SIGINT, 143 for SIGTERM). In a batch every run going on stops so, and pictures not
// yet begun are not begun.

// Installs the handlers; from now on a signal ends the program at once.
void InstallStopSignals();

// From now on a signal only asks the run to stop; StopSignal() tells which one did.
void DeferStopSignals();

// 0, or the signal that asked the run to stop.
int StopSignal();

inline constexpr const char* kInterruptedLine = "interrupted\n";
