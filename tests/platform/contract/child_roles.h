#pragma once

// Roles this test program plays when a test starts it again as a second process.

namespace tv::contract {

// Exit codes of the roles.
enum ChildExit : int {
    kChildOwned = 10,
    kChildTimedOut = 11,
    kChildFailed = 12,
    kChildCreatedNew = 20,
    kChildAlreadyExisted = 21,
};

// argv after "--child": ROLE NAME.
//   mutex-try NAME      opens NAME and waits 0 ms: owned (released again) or timed out
//   mutex-abandon NAME  creates NAME, owns it and ends without releasing it
//   mutex-create NAME   creates NAME and tells whether it already existed
int RunChild(int argc, char** argv);

}  // namespace tv::contract
