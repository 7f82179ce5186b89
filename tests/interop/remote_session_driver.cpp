// Runs the remote token session once against whatever peer serves the session's channel and
// prints each result on a line of its own, for scripts that check the suite against a peer
// written independently of it.

#include <cstdio>

#include "core/remote/remote_token_session.h"

int main() {
    tv::RemoteTokenSession session(tv::ExchangeMutexOwner::Session);
    std::printf("result appLogin %d\n", session.appLogin());

    std::printf("result count %u\n", unsigned(session.getTokenCount(0)));

    tv::TokenInfoRecord info;
    const int infoResult = session.getTokenInfo(0, info);
    std::printf("result info %d %u %u %d\n", infoResult, unsigned(info.serial),
                unsigned(info.index), info.blank);

    uint32_t words[2] = {};
    const int read = session.readFields(info.serial, 4, words, 2);
    std::printf("result read %d %x %x\n", read, unsigned(words[0]), unsigned(words[1]));

    const uint32_t written[2] = {0xCAFE0001u, 0xCAFE0002u};
    std::printf("result write %d\n", session.writeFields(info.serial, 4, written, 2));
    const int reread = session.readFields(info.serial, 4, words, 2);
    std::printf("result reread %d %x %x\n", reread, unsigned(words[0]), unsigned(words[1]));

    uint32_t block[2] = {0x00000000u, 0x0000FFFFu};
    const int deciphered = session.decipherOnKey(info.serial, block, 2);
    std::printf("result decipher %d %x %x\n", deciphered, unsigned(block[0]), unsigned(block[1]));

    std::printf("result release %d\n", session.release());
    return 0;
}
