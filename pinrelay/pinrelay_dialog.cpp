#include "pinrelay/pinrelay_dialog.h"

namespace tv::pinrelay {

std::optional<platform::NamedMutex> ClaimInstance() {
    auto mutex = platform::NamedMutex::Create(kInstanceMutexName);
    if (!mutex || mutex->AlreadyExisted()) {
        return std::nullopt;
    }
    return mutex;
}

int MessageOffset(PinOutcome outcome) {
    switch (outcome) {
        case PinOutcome::EnterPin:
            return kEnterPinText;
        case PinOutcome::ConnectKey:
            return kConnectKeyText;
        case PinOutcome::GenerateError:
            return kGenerateErrorText;
        case PinOutcome::Generated:
            break;
    }
    return 0;
}

}  // namespace tv::pinrelay
