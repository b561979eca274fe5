// SIGINT and SIGTERM end a run early but cleanly: the chips are stopped, the run
// folder removed and the summary written.
#pragma once

void InstallStopSignals();
bool StopSignalled();
