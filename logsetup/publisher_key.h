#pragma once

namespace tv::logsetup {

// The key the system keeps under HKEY_LOCAL_MACHINE for the installed event publisher of
// Logprov.dll.
constexpr char kPublisherId[] = "{7c1e90b3-5a4d-4e62-9f07-b83a6d25c1e4}";
constexpr char kPublisherKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WINEVT\\Publishers\\"
    "{7c1e90b3-5a4d-4e62-9f07-b83a6d25c1e4}";

// 1 when the publisher key opens for reading, else 0. Asked in the 64-bit view, where
// wevtutil.exe installs it, also from the 32-bit build.
int IsPublisherRegistered();

}  // namespace tv::logsetup
