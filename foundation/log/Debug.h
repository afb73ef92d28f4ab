#pragma once
// The loggers every subsystem reports through. Error lines always reach "syserr.txt"; informational lines reach
// "log.txt" only after OpenLogFile(true).
#include "platform/Types.h"

// False, with the reason on the terminal, when "syserr.txt" cannot be made: standard error stays the terminal's.
bool OpenLogFile(bool bUseLogFile = true);
void SetLogLevel(UINT uLevel);

// Stamped in "syserr.txt"; while standard error is the terminal's, the sentence alone goes there.
void TraceError(const char* c_szFormat, ...) __attribute__((format(printf, 1, 2)));
// An error the person at the terminal must see: TraceError's line, and the same on the terminal once standard error
// is "syserr.txt".
void TraceTerminalError(const char* c_szFormat, ...) __attribute__((format(printf, 1, 2)));
// A line for the terminal alone, where the log keeps only its own lines.
void TellTerminal(const char* c_szFormat, ...) __attribute__((format(printf, 1, 2)));
// An error line for whoever reads the log, never for the terminal: TraceError's line once standard error is
// "syserr.txt", nothing while it is the terminal's (before the file opens, or in a folder where it cannot be made).
void TraceLogOnly(const char* c_szFormat, ...) __attribute__((format(printf, 1, 2)));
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
// Whether standard error is "syserr.txt" by now (otherwise it is the terminal's).
bool IsErrorStreamFile();
// Restores the state of a fresh process: log file closed, logging off, level 0, standard error taken for the
// terminal again (the caller puts the stream back). For tests.
void Reset();
} // namespace logging
