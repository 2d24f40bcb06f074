// What the key decoder has ready, taken in order.
#pragma once

#include <vector>

#include "platform/keys/key_decoder.h"

namespace peltra::testing {

inline std::vector<BiosKey> take_decoded_keys(KeyDecoder& decoder) {
    std::vector<BiosKey> keys;
    BiosKey key;
    while (decoder.take(key))
        keys.push_back(key);
    return keys;
}

}  // namespace peltra::testing
