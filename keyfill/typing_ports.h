#pragma once
// The typing ports every shell shares: real sleeps, program starts through the shell and
// taskkill, code page 932. Each shell adds the keyboard, the hook and the message box.

#include "keyfill/typing_engine.h"

namespace tv {

TypingPorts CommonTypingPorts();

// The shared ports with the desktop's keyboard, keyfillhook and the "pass field" message.
const TypingPorts& SystemTypingPorts();

}  // namespace tv
