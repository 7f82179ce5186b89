#pragma once

// Zeroes what held a secret (a setting's text, its half-made bytes) before it is freed, in
// stores the optimiser may not drop. Internal to the platform.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tv::platform::secret {

void Wipe(void* data, size_t size);
// The whole capacity, so bytes left behind a shortened text go too.
void Wipe(std::string& text);
void Wipe(std::vector<uint8_t>& bytes);

}  // namespace tv::platform::secret
