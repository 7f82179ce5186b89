#pragma once

// tvmachine's verbs on a key's memory as the key's own software writes it (Data slots, the
// maximum wrong-PIN count, the credential area) and the reading of its wrong-PIN counter.
// Shared by `key` (port 85) and `client` (a session's remote-desktop client).

#include "machine/key_store.h"
#include "verbs.h"

namespace tv::tvmachine {

// SERIAL (slot N PIN TEXT | max COUNT | credential blank|set)
int ProvisionKey(const machine::KeyStore& store, const Args& args);
// SERIAL: "count\tN\ttime\tT", T the seconds of the last change or "never".
int ShowCounter(const machine::KeyStore& store, const Args& args);

}  // namespace tv::tvmachine
