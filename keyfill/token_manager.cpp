/*
 * Builds and holds the list of USB key tokens for one command, choosing at Open between the keys
 * of this machine and those of a remote-desktop client. Open loads the access code and key-memory
 * settings first, then fills tokens_ through OpenRemote or OpenLocal; each KeyToken is built with
 * a reference to the manager. Release, also run by the destructor, ends the remote session and
 * deletes the tokens.
 */
#include "keyfill/token_manager.h"

#include <algorithm>
#include <cstdio>

#include "core/key/key_access_code.h"
#include "core/key/usb_key_access.h"
#include "tv/platform/message_box.h"
#include "tv/platform/session_self.h"
#include "tv/platform/sessions.h"

namespace tv {

int UseRemoteKeys(bool targetLocalKey) {
    // TargetLocalKey on forces local keys without asking about the session.
    if (targetLocalKey) {
        return 0;
    }
    const auto protocol = platform::SessionClientProtocolType(platform::CurrentSessionId());
    return protocol == platform::kClientProtocolRemoteDesktop ? 1 : 0;
}

TokenManager::TokenManager(bool targetLocalKey, ChannelTimings timings)
    : targetLocalKey_(targetLocalKey), timings_(timings) {}

TokenManager::~TokenManager() {
    Release();
}

int TokenManager::Open() {
    // remote_ is fixed here and later decides whether Release ends the remote session.
    remote_ = UseRemoteKeys(targetLocalKey_);
    keyAccessCode_ = LoadKeyAccessCode();
    settings_ = LoadKeyMemorySettings();
    if (remote_ == 1) {
        OpenRemote();
    } else {
        OpenLocal();
    }
    return Count();
}

void TokenManager::OpenRemote() {
    remoteSession_ = std::make_unique<RemoteTokenSession>(ExchangeMutexOwner::Channel, timings_);
    // A failed login shows a message and prints an error; the list stays empty and Open returns 0.
    if (remoteSession_->appLogin() != 1) {
        platform::ShowMessageBox(nullptr, "appLogin Error", "", platform::kMbOk);
        std::printf("appLogin error\n");
        return;
    }
    // Tokens whose info cannot be read are skipped, so Count may be below the reported count; a
    // count of 0 or below lists nothing.
    const int16_t count = int16_t(remoteSession_->getTokenCount(0));
    for (int16_t index = 0; index < count; ++index) {
        TokenInfoRecord record;
        if (remoteSession_->getTokenInfo(uint16_t(index), record) == 1) {
            tokens_.push_back(std::make_unique<KeyToken>(*this, record));
        }
    }
}

void TokenManager::OpenLocal() {
    // Without a key access code no local key is read and the list stays empty.
    if (!keyAccessCode_) {
        return;
    }
    const UsbKeyAccess keys(*keyAccessCode_);
    keys.init();
    const int16_t count = keys.count();
    std::printf("nCount %d\n", count);
    // Local keys are numbered from 1; a serial of 0 or below is skipped.
    for (int16_t number = 1; number <= count; ++number) {
        const int32_t serial = keys.serial(uint16_t(number));
        if (serial <= 0) {
            continue;
        }
        tokens_.push_back(std::make_unique<KeyToken>(*this, uint16_t(number), uint32_t(serial)));
        KeyToken* token = FindBySerial(uint32_t(serial));
        // A key found blank is removed right after being added, so it does not stay in the list.
        if (token != nullptr && token->blank() == 1) {
            RemoveBySerial(uint32_t(serial));
        }
    }
}

KeyToken* TokenManager::TokenAt(int index) const {
    // The index is checked against Count before the size_t cast, so a negative index never reaches
    // the vector.
    return index >= 0 && index < Count() ? tokens_[size_t(index)].get() : nullptr;
}

KeyToken* TokenManager::FindBySerial(uint32_t serial) const {
    auto found = std::find_if(tokens_.begin(), tokens_.end(),
                              [serial](const auto& token) { return token->serial() == serial; });
    return found != tokens_.end() ? found->get() : nullptr;
}

void TokenManager::RemoveBySerial(uint32_t serial) {
    auto found = std::find_if(tokens_.begin(), tokens_.end(),
                              [serial](const auto& token) { return token->serial() == serial; });
    if (found != tokens_.end()) {
        tokens_.erase(found);
    }
}

int TokenManager::Release() {
    // The session is released only when Open chose remote keys; the reset makes a second Release,
    // as from the destructor, skip this step.
    if (remote_ == 1 && remoteSession_) {
        remoteSession_->release();
        remoteSession_.reset();
    }
    std::printf("tokens release\n");
    std::printf("release token left %d\n", Count());
    // The count printed above is taken before the tokens are deleted.
    tokens_.clear();
    std::printf("Tokens released\n");
    return 0;
}

}  // namespace tv
