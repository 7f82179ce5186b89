// Shows one message box and prints the button that answered it: "answer <id>".
// usage: show_message_box OWNER TYPE CAPTION TEXT (OWNER a window number, 0 for none)

#include <cstdio>
#include <cstdlib>

#include "tv/platform/message_box.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: show_message_box OWNER TYPE CAPTION TEXT\n", stderr);
        return 2;
    }
    const auto owner = tv::platform::WindowFromNumber(std::strtoul(argv[1], nullptr, 10));
    const auto type = unsigned(std::strtoul(argv[2], nullptr, 0));
    std::printf("answer %d\n", tv::platform::ShowMessageBox(owner, argv[4], argv[3], type));
    return 0;
}
