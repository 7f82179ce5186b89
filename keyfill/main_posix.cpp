// keyfill on the simulated machine: the program is the same on both backends
// (keyfill_dialog.cpp).

#include "keyfill/keyfill_dialog.h"

int main() {
    return tv::RunKeyfill();
}
