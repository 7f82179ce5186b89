#pragma once

// The event-provider DLL Logprov as TvWarden2 imports it: one record per lock (operation 3) or
// log-off (operation 2) with the logon key's serial number and slot number.

#if defined(_WIN32) && defined(TV_LOGPROV_BUILD)
#define TV_LOGPROV_API __declspec(dllexport)
#elif defined(_WIN32)
#define TV_LOGPROV_API __declspec(dllimport)
#else
#define TV_LOGPROV_API
#endif

extern "C" TV_LOGPROV_API int SetTokenOpLog(int operation, int serial, int slot);
