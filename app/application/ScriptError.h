#pragma once
// Failures the scripts see as a RuntimeError of the call that caused them; nothing is set while no script runs.
void SetScriptRuntimeError(const char* c_szText);
