/*
 * Runs one role, given as ROLE NAME, and reports its outcome as a ChildExit code, so a parent test
 * can see how a named mutex behaves from another process.
 */
#include "child_roles.h"

#include <cstdlib>
#include <string>

#include "tv/platform/named_mutex.h"

namespace tv::contract {

using platform::MutexWait;
using platform::NamedMutex;

// Any other argument count fails before the role is looked at.
int RunChild(int argc, char** argv) {
    if (argc != 2) {
        return kChildFailed;
    }
    const std::string role = argv[0];
    const std::string name = argv[1];
    if (role == "mutex-try") {
        auto mutex = NamedMutex::Open(name);
        if (!mutex) {
            return kChildFailed;
        }
        switch (mutex->Wait(0)) {
            case MutexWait::Owned:
                // Released at once, so the parent or a later child can own the mutex again.
                mutex->Release();
                return kChildOwned;
            case MutexWait::TimedOut:
                return kChildTimedOut;
            case MutexWait::Failed:
                break;
        }
        return kChildFailed;
    }
    if (role == "mutex-abandon") {
        auto mutex = NamedMutex::Create(name);
        if (!mutex || mutex->Wait() != MutexWait::Owned) {
            return kChildFailed;
        }
        // Ends like a crash: no release, no clean-up of the process.
        std::_Exit(kChildOwned);
    }
    if (role == "mutex-create") {
        auto mutex = NamedMutex::Create(name);
        if (!mutex) {
            return kChildFailed;
        }
        // AlreadyExisted tells whether Create opened a mutex that another process had made.
        return mutex->AlreadyExisted() ? kChildAlreadyExisted : kChildCreatedNew;
    }
    return kChildFailed;
}

}  // namespace tv::contract
