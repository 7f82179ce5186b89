/*
 * Resets the test machine, stores the access code as the KeyAccessCode setting, empties the local
 * key store's folder and plugs in each given key in order.
 */
#include <filesystem>
#include <string>

#include "key_fixture.h"
#include "machine/key_store.h"
#include "tests/support/test_machine.h"

namespace tv::test {

void SetKeys(const standin::SimulatedKey* keys, int count, int32_t accessCode) {
    TestMachine();
    SetSetting("KeyAccessCode", std::to_string(accessCode));
    auto store = machine::KeyStore::Local();
    std::filesystem::remove_all(store.folder());
    for (int i = 0; i < count; ++i) {
        store.plug(keys[i]);
    }
}

}  // namespace tv::test
