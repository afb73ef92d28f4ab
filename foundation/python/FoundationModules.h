#pragma once
// The script modules of the engine foundation. Each init function registers its module; the launcher's host
// creates it with the others (python::InitializeModules).
bool initpack();
bool initdbg();
bool initprofiler();
