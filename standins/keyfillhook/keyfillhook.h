#pragma once

// The keyboard-hook DLL keyfillhook as keyfill imports it. SetHook arms it for one typing job
// and takes the two flags of the window that has the keyboard focus; ReleaseHook disarms it.
// keyfill reads the flags and never writes them.

#if defined(_WIN32) && defined(TV_KEYFILLHOOK_BUILD)
#define TV_KEYFILLHOOK_API __declspec(dllexport)
#elif defined(_WIN32)
#define TV_KEYFILLHOOK_API __declspec(dllimport)
#else
#define TV_KEYFILLHOOK_API
#endif

extern "C" {
TV_KEYFILLHOOK_API int SetHook();
TV_KEYFILLHOOK_API int ReleaseHook();
// 1 while Caps Lock is on.
TV_KEYFILLHOOK_API extern int dll_bCapital;
// 1 when the focused control is a password field.
TV_KEYFILLHOOK_API extern int dll_bPasswordField;
}
