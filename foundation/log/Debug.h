#pragma once
// The loggers every subsystem reports through. Error lines always reach "syserr.txt"; informational lines reach
// "log.txt" only after OpenLogFile(true).
#include "platform/Types.h"

void OpenLogFile(bool bUseLogFile = true);
void SetLogLevel(UINT uLevel);

void TraceError(const char* c_szFormat, ...) __attribute__((format(printf, 1, 2)));
void Tracef(const char* c_szFormat, ...) __attribute__((format(printf, 1, 2)));
void Tracenf(const char* c_szFormat, ...) __attribute__((format(printf, 1, 2)));
void Trace(const char* c_szText);
void Tracen(const char* c_szText);
void TracenWithLevel(UINT uLevel, const char* c_szText);
void TracenfWithLevel(UINT uLevel, const char* c_szFormat, ...) __attribute__((format(printf, 2, 3)));

void LogBox(const char* c_szText, const char* c_szCaption = nullptr, HWND hWnd = nullptr);
void LogBoxf(const char* c_szFormat, ...) __attribute__((format(printf, 1, 2)));

void WriteLog(const char* c_szText);

namespace logging
{
// Restores the state of a fresh process: log file closed, logging off, level 0, standard error taken for the
// terminal again (the caller puts the stream back). For tests.
void Reset();
} // namespace logging
