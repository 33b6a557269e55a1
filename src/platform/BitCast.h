#pragma once

#include <type_traits>

namespace ml {

// The bits of one trivially copyable value read as another type of the same size (as
// std::bit_cast, which not every standard library of our builds has).
template <class To, class From>
requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
         std::is_trivially_copyable_v<From>) To BitCast(const From& from)
noexcept {
    return __builtin_bit_cast(To, from);
}

}  // namespace ml
