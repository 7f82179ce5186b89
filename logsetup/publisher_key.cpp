/*
 * Reports whether the event publisher is installed by trying to open its registry key for reading.
 */
#include "logsetup/publisher_key.h"

#include "tv/platform/registry.h"

namespace tv::logsetup {

int IsPublisherRegistered() {
    return platform::RegistryKey::Open(kPublisherKey, platform::RegistryAccess::Read,
                                       platform::RegistryView::Native)
               ? 1
               : 0;
}

}  // namespace tv::logsetup
