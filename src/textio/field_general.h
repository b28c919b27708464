#pragma once

// The general forms of field reading and number conversion. ReadField and
// ParseNumberText take a fast path for the common shapes of a field and of a
// number and fall back on these for everything else; both must give exactly
// what these give, which the tests check by comparing the two on every input.

#include <cstddef>
#include <string_view>

#include "textio/field_reader.h"

namespace textio {

// ReadField one byte at a time: the same results, positions and errors.
void ReadFieldByteByByte(InputBytes& data, std::size_t& position, FieldTarget target,
                         RawField& field);

// ParseNumberText through a cleaned copy of the number form, converted by the
// short decimal rule or else by the C library: the same values and errors.
long double ParseNumberTextInGeneral(std::string_view text);

}  // namespace textio
